// Text placed so that it ends exactly where readable memory ends: a page
// followed by a page that faults on access.  A lookup that reads one byte
// past what it was given crashes the test.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace ostrel::test {

class PageEdge {
public:
    PageEdge() : page_(size_t(sysconf(_SC_PAGESIZE))) {
        void *m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        base_ = m == MAP_FAILED ? nullptr : static_cast<unsigned char *>(m);
        if (base_) mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~PageEdge() {
        if (base_) munmap(base_, 2 * page_);
    }
    PageEdge(const PageEdge &) = delete;
    PageEdge &operator=(const PageEdge &) = delete;

    bool ok() const { return base_ != nullptr; }
    // The bytes of s, the last one at the end of the readable page.
    const unsigned char *bytesAtEnd(const std::string &s) {
        unsigned char *p = base_ + page_ - s.size();
        std::memcpy(p, s.data(), s.size());
        return p;
    }
    // s and its terminator, the terminator at the end of the readable page.
    const unsigned char *stringAtEnd(const std::string &s) {
        return bytesAtEnd(std::string(s).append(1, '\0'));
    }

    // A text of n letters that differ from their neighbours.
    static std::string letters(size_t n, size_t step) {
        std::string t(n, 'a');
        for (size_t i = 0; i < n; ++i) t[i] = char('a' + (i * step) % 26);
        return t;
    }

private:
    size_t page_;
    unsigned char *base_ = nullptr;
};

}  // namespace ostrel::test
