// Small internal building blocks over the allocation hooks.  The library
// never uses allocating standard containers: callers replace xmlMalloc and
// friends at run time, and every byte must come from the hooks read at the
// moment of the call.
#pragma once

#include <ostrel/runtime.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace ostrel {

// Allocates n objects of T (uninitialized) through xmlMalloc, with overflow
// checking.  Returns nullptr on failure.
template <typename T>
inline T *allocArray(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) return nullptr;
    return static_cast<T *>(xmlMalloc(n * sizeof(T) != 0 ? n * sizeof(T) : 1));
}

// Allocates and value-initializes one T through xmlMalloc.
template <typename T>
inline T *allocZeroed() {
    void *p = xmlMalloc(sizeof(T));
    if (p) std::memset(p, 0, sizeof(T));
    return static_cast<T *>(p);
}

// Growable array of trivially copyable elements.  push() reports failure
// instead of throwing; the storage comes from the hooks.
template <typename T>
class Vec {
    static_assert(std::is_trivially_copyable_v<T>, "Vec holds plain data only");

public:
    Vec() = default;
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;
    Vec(Vec &&o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    Vec &operator=(Vec &&o) noexcept {
        if (this != &o) {
            reset();
            data_ = o.data_;
            size_ = o.size_;
            cap_ = o.cap_;
            o.data_ = nullptr;
            o.size_ = o.cap_ = 0;
        }
        return *this;
    }
    ~Vec() { reset(); }

    [[nodiscard]] bool reserve(size_t n) {
        if (n <= cap_) return true;
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
        void *p = xmlRealloc(data_, n * sizeof(T));
        if (!p) return false;
        data_ = static_cast<T *>(p);
        cap_ = n;
        return true;
    }
    [[nodiscard]] bool push(const T &v) {
        if (size_ == cap_ && !reserve(cap_ ? cap_ * 2 : 8)) return false;
        data_[size_++] = v;
        return true;
    }
    [[nodiscard]] bool resize(size_t n) {
        if (!reserve(n)) return false;
        if (n > size_) std::memset(static_cast<void *>(data_ + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
        return true;
    }
    void pop() {
        if (size_) --size_;
    }
    void clear() { size_ = 0; }
    void reset() {
        if (data_) xmlFree(data_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }
    // Hands the storage to the caller, who frees it with xmlFree.
    T *release() {
        T *p = data_;
        data_ = nullptr;
        size_ = cap_ = 0;
        return p;
    }

    T &operator[](size_t i) { return data_[i]; }
    const T &operator[](size_t i) const { return data_[i]; }
    T &back() { return data_[size_ - 1]; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

private:
    T *data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// Owning pointer released by a free function (xmlFree by default).
template <typename T, auto FreeFn = nullptr>
class Owned {
public:
    Owned() = default;
    explicit Owned(T *p) : p_(p) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Owned(Owned &&o) noexcept : p_(o.release()) {}
    Owned &operator=(Owned &&o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~Owned() { reset(); }

    void reset(T *p = nullptr) {
        if (p_) {
            if constexpr (std::is_same_v<decltype(FreeFn), std::nullptr_t>)
                xmlFree(const_cast<std::remove_const_t<T> *>(p_));
            else
                FreeFn(p_);
        }
        p_ = p;
    }
    T *release() {
        T *p = p_;
        p_ = nullptr;
        return p;
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_ = nullptr;
};

// Runs a callable when the scope ends unless dismissed.
template <typename F>
class ScopeGuard {
public:
    explicit ScopeGuard(F f) : f_(std::move(f)) {}
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;
    ~ScopeGuard() {
        if (active_) f_();
    }
    void dismiss() { active_ = false; }

private:
    F f_;
    bool active_ = true;
};
template <typename F>
ScopeGuard(F) -> ScopeGuard<F>;

// Duplicates len bytes of s (not necessarily terminated) into a new
// zero-terminated block from xmlMallocAtomic.  nullptr on failure.
inline xmlChar *dupBytes(const void *s, size_t len) {
    if (len == std::numeric_limits<size_t>::max()) return nullptr;
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(len + 1));
    if (!p) return nullptr;
    if (len) std::memcpy(p, s, len);
    p[len] = 0;
    return p;
}

inline xmlChar *dupStr(const xmlChar *s) {
    if (!s) return nullptr;
    return dupBytes(s, std::strlen(reinterpret_cast<const char *>(s)));
}

inline char *dupCStr(const char *s) {
    if (!s) return nullptr;
    return reinterpret_cast<char *>(dupBytes(s, std::strlen(s)));
}

}  // namespace ostrel
