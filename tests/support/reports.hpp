// Collects the structured errors raised while it lives.
#pragma once

#include <ostrel/error.h>

#include <string>
#include <vector>

namespace ostrel::test {

// The object registers its own address as the handler's context, so it cannot be copied. The
// destructor clears the handler instead of restoring an earlier one, so instances should not be
// nested.
struct Reports {
    struct Item {
        int domain, code, level;
        std::string message, extra1;
    };
    std::vector<Item> items;
    int onlyDomain;

    // onlyDomain >= 0 keeps the reports of that domain alone.
    explicit Reports(int onlyDomain = -1) : onlyDomain(onlyDomain) {
        xmlSetStructuredErrorFunc(this, sink);
    }
    ~Reports() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    Reports(const Reports &) = delete;
    Reports &operator=(const Reports &) = delete;

    static void sink(void *self, xmlErrorPtr e) {
        auto *r = static_cast<Reports *>(self);
        if (r->onlyDomain >= 0 && e->domain != r->onlyDomain) return;
        // Strings are copied because the library reuses its error record; a null one is stored as
        // "".
        r->items.push_back({e->domain, e->code, static_cast<int>(e->level),
                            e->message ? e->message : "", e->extra1 ? e->extra1 : ""});
    }
    // Returns the first match. The pointer leads into items, so a later report or clear() can
    // invalidate it.
    const Item *find(int code) const {
        for (const Item &i : items)
            if (i.code == code) return &i;
        return nullptr;
    }
    bool has(int code) const { return find(code) != nullptr; }
    // Compares the whole message, not a part of it.
    bool has(int code, const std::string &text) const {
        for (const Item &i : items)
            if (i.code == code && i.message == text) return true;
        return false;
    }
    int count(int code) const {
        int n = 0;
        for (const Item &i : items) n += i.code == code;
        return n;
    }
    // An absent code and an empty message both give ""; use has() to tell them apart.
    std::string text(int code) const {
        const Item *i = find(code);
        return i ? i->message : "";
    }
    std::string dump() const {
        std::string s;
        for (const Item &i : items) s += std::to_string(i.code) + ": " + i.message;
        return s;
    }
    void clear() { items.clear(); }
};

}  // namespace ostrel::test
