// Internal pieces shared by the URI modules: byte classes, the two-pass
// text builder, and the parser entry that tells syntax errors from memory
// failures.
#pragma once

#include <ostrel/uri.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"

namespace ostrel::uri {

// A set of bytes, built at compile time.
struct ByteSet {
    uint64_t w[4] = {0, 0, 0, 0};

    constexpr bool has(unsigned char c) const { return (w[c >> 6] >> (c & 63)) & 1u; }
    constexpr ByteSet with(unsigned char c) const {
        ByteSet r = *this;
        r.w[c >> 6] |= uint64_t(1) << (c & 63);
        return r;
    }
    constexpr ByteSet with(const char *s) const {
        ByteSet r = *this;
        for (; *s; ++s) r = r.with(static_cast<unsigned char>(*s));
        return r;
    }
    constexpr ByteSet with(unsigned char lo, unsigned char hi) const {
        ByteSet r = *this;
        for (unsigned c = lo; c <= hi; ++c) r = r.with(static_cast<unsigned char>(c));
        return r;
    }
    constexpr ByteSet operator|(const ByteSet &o) const {
        ByteSet r;
        for (int i = 0; i < 4; ++i) r.w[i] = w[i] | o.w[i];
        return r;
    }
    constexpr ByteSet without(unsigned char c) const {
        ByteSet r = *this;
        r.w[c >> 6] &= ~(uint64_t(1) << (c & 63));
        return r;
    }
};

inline constexpr ByteSet kAlpha = ByteSet{}.with('a', 'z').with('A', 'Z');
inline constexpr ByteSet kDigit = ByteSet{}.with('0', '9');
inline constexpr ByteSet kAlnum = kAlpha | kDigit;
inline constexpr ByteSet kHex = kDigit.with('a', 'f').with('A', 'F');
inline constexpr ByteSet kUnreserved = kAlnum.with("-._~");
inline constexpr ByteSet kSubDelims = ByteSet{}.with("!$&'()*+,;=");
// What a registered name may hold, and a bracketed IP literal besides.
inline constexpr ByteSet kHostChars = kUnreserved | kSubDelims;
inline constexpr ByteSet kHostLiteralChars = kHostChars.with("[]:");

// Bytes xmlURIEscapeStr always leaves alone.
inline constexpr ByteSet kEscapeStrKeep = kAlnum.with("@-_.!~*'()");

inline bool isPctEncoded(const char *p) {
    // Short-circuit keeps the reads inside the terminated string.
    return p[0] == '%' && kHex.has(static_cast<unsigned char>(p[1])) &&
           kHex.has(static_cast<unsigned char>(p[2]));
}

// Raises an allocation failure in the URI domain; `what` names the action.
void memoryError(const char *what);

// Builds a text in two passes over the same emitter: the first measures,
// the second fills one block of exactly the right size.
class TextBuilder {
public:
    explicit TextBuilder(char *out = nullptr) : out_(out) {}

    size_t size() const { return len_; }

    void bytes(const char *s, size_t n) {
        if (out_) std::memcpy(out_ + len_, s, n);
        len_ += n;
    }
    void text(const char *s) { bytes(s, std::strlen(s)); }
    void byte(char c) {
        if (out_) out_[len_] = c;
        ++len_;
    }
    void number(int n);
    // Writes s with each byte outside keep as '%' and two upper-case hex
    // digits; with keepEscapes, a well-formed escape passes unchanged.
    void escaped(const char *s, const ByteSet &keep, bool keepEscapes = false);

private:
    char *out_;
    size_t len_ = 0;
};

// Runs emit(TextBuilder&) twice and returns the text in a new block.  A text
// longer than limit - 1 bytes, or a failed allocation, raises `what` as a
// memory failure in the URI domain and gives NULL.
template <typename Emit>
xmlChar *buildText(Emit &&emit, const char *what, size_t limit = SIZE_MAX,
                   const char *limitWhat = nullptr) {
    TextBuilder measure;
    emit(measure);
    size_t len = measure.size();
    if (len >= limit) {
        memoryError(limitWhat ? limitWhat : what);
        return nullptr;
    }
    auto *buf = static_cast<xmlChar *>(xmlMallocAtomic(len + 1));
    if (!buf) {
        memoryError(what);
        return nullptr;
    }
    TextBuilder fill(reinterpret_cast<char *>(buf));
    emit(fill);
    buf[len] = 0;
    return buf;
}

// Writes the URI text of a record into b (the body of xmlSaveUri).
void writeUri(TextBuilder &b, const xmlURI &uri);
// Writes a host so that its bytes keep their meaning when read back.
void writeHost(TextBuilder &b, const char *server, bool keepEscapes);
// Writes a query as written, escaping only what a query may not hold.
void writeRawQuery(TextBuilder &b, const char *rawQuery);
// The kept set of queries and fragments in written URIs.
extern const ByteSet kQueryKeep;

enum class Status { Ok, Syntax, NoMemory };

// Parses str into a new record with the given flags; *out is NULL unless
// the result is Ok.
Status parse(const char *str, int flags, xmlURI **out);

// Releases the strings of a record and zeroes it, keeping its flags.
void clear(xmlURI &uri);

}  // namespace ostrel::uri
