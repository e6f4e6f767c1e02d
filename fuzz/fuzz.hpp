// Shared pieces of the libFuzzer harnesses: one-time library set-up, a
// reader that cuts the fuzzer's bytes into the arguments a harness needs,
// counting allocation hooks that can fail one chosen allocation, and the
// check macro that turns a broken promise into a crash libFuzzer reports.
//
// Every harness starts its input with one control byte.  When its three top
// bits are all set, the next two bytes name the allocation (1 to 65536,
// counted from the start of the run) that fails; the low five bits are the
// harness's own options either way.  Every run must end with no library
// block live.
#pragma once

#include <ostrel/catalog.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__,       \
                         __LINE__, #cond);                                      \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

namespace ostrel::fuzz {

// Cuts the input into numbers and strings; reads past the end give zeros
// and empty strings, so a harness never has to test what is left.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    unsigned u16() {
        unsigned lo = byte();
        return lo | (static_cast<unsigned>(byte()) << 8);
    }
    // The bytes up to the next NUL (consumed) or the end.
    std::string str() {
        const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(p_, 0, left()));
        const uint8_t *stop = nul ? nul : end_;
        std::string s(reinterpret_cast<const char *>(p_), static_cast<size_t>(stop - p_));
        p_ = nul ? nul + 1 : end_;
        return s;
    }
    // Everything left, NULs included.
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(p_), left());
        p_ = end_;
        return s;
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

// Allocation hooks that count live blocks and fail the chosen allocation.
// Each block carries a header with its size so that realloc can be counted.
class Alloc {
public:
    static void install();
    static void arm(size_t failAt) {
        count_ = 0;
        failAt_ = failAt;
        hit_ = false;
        live_ = 0;
    }
    static bool hit() { return hit_; }
    static long live() { return live_; }

private:
    static bool shouldFail() { return ++count_ == failAt_ && (hit_ = true); }
    static void *mallocHook(size_t n);
    static void *reallocHook(void *p, size_t n);
    static void freeHook(void *p);
    static char *strdupHook(const char *s);

    static inline size_t count_ = 0;
    static inline size_t failAt_ = 0;
    static inline bool hit_ = false;
    static inline long live_ = 0;
};

inline void *Alloc::mallocHook(size_t n) {
    if (shouldFail())
        return nullptr;
    void *p = std::malloc(n ? n : 1);
    if (p)
        live_++;
    return p;
}

inline void *Alloc::reallocHook(void *p, size_t n) {
    if (shouldFail())
        return nullptr;
    void *q = std::realloc(p, n ? n : 1);
    if (q && !p)
        live_++;
    return q;
}

inline void Alloc::freeHook(void *p) {
    if (p) {
        live_--;
        std::free(p);
    }
}

inline char *Alloc::strdupHook(const char *s) {
    size_t n = std::strlen(s) + 1;
    char *d = static_cast<char *>(mallocHook(n));
    if (d)
        std::memcpy(d, s, n);
    return d;
}

inline void Alloc::install() {
    xmlGcMemSetup(freeHook, mallocHook, mallocHook, reallocHook, strdupHook);
}

static void quietErrors(void *, xmlErrorPtr) {}
static void quietGeneric(void *, const char *, ...) {}

// One-time set-up: library initialized with the counting hooks in place and
// diagnostics swallowed (they would only slow the fuzzer down).
inline void initOnce() {
    static bool done = [] {
        Alloc::install();
        // No system catalog: the machine's catalog files must not decide
        // what an input resolves to.
        setenv("XML_CATALOG_FILES", "", 1);
        xmlInitParser();
        xmlSetStructuredErrorFunc(nullptr, quietErrors);
        // Messages printed straight to the generic channel too.
        xmlSetGenericErrorFunc(nullptr, quietGeneric);
        return true;
    }();
    (void)done;
}

// An input stream over a string that hands out at most `piece` bytes per
// read, for the I/O callback entry points.
struct Pieces {
    const std::string *doc;
    size_t pos, piece;
    static int read(void *ctx, char *buf, int len) {
        auto *p = static_cast<Pieces *>(ctx);
        size_t n = std::min({static_cast<size_t>(len), p->piece, p->doc->size() - p->pos});
        std::memcpy(buf, p->doc->data() + p->pos, n);
        p->pos += n;
        return static_cast<int>(n);
    }
};

// Reads the control byte and arms the hooks.  Returns the harness options.
inline unsigned begin(Reader &in) {
    initOnce();
    unsigned ctl = in.byte();
    size_t failAt = 0;
    if ((ctl & 0xE0) == 0xE0)
        failAt = in.u16() + 1;
    Alloc::arm(failAt);
    return ctl & 0x1F;
}

// Ends a run: the thread's last error is released (its strings are the
// library's, not the harness's) and the catalogs read during the run are
// dropped; then nothing the run allocated through the hooks may be left
// live, whether or not an allocation was made to fail.
inline void end() {
    xmlResetLastError();
    // Catalog files an input named (a document's catalog PI, a DTD looked
    // up through the default catalog) stay cached until cleanup.
    xmlCatalogCleanup();
    FUZZ_CHECK(Alloc::live() == 0);
}

inline const xmlChar *X(const std::string &s) {
    return reinterpret_cast<const xmlChar *>(s.c_str());
}

}  // namespace ostrel::fuzz
