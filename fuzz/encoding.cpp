// Character encodings: every built-in handler's conversion functions in
// both directions, called directly with tight output room and through the
// xmlBuffer drivers; detection and name lookup on the same bytes.
//
// Input: control byte, one byte choosing the handler, then the text.
// Option bit 1: encode (the text is taken as UTF-8) instead of decode; bits
// 2-16: the output room, 1 to 16 bytes, for the chunked direct calls.
//
// Promises checked: a conversion function never writes past the room it is
// given nor reports more than it consumed; converting in small pieces gives
// a prefix of the one-shot conversion; a decoder's output is well-formed
// UTF-8; decoding then encoding gives back the bytes decoded.
#include "fuzz.hpp"

#include <ostrel/buffer.h>
#include <ostrel/encoding.h>

#include <array>
#include <vector>

using namespace ostrel::fuzz;

namespace {

constexpr std::array<const char *, 41> kHandlers = {
    "UTF-8",        "UTF-16LE",     "UTF-16BE",     "UTF-16",       "ISO-8859-1",   "ASCII",
    "US-ASCII",     "HTML",         "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
    "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",
    "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "WINDOWS-1250", "WINDOWS-1251",
    "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257",
    "WINDOWS-1258", "KOI8-R",       "KOI8-U",       "MACINTOSH",    "SHIFT_JIS",    "EUC-JP",
    "GBK",          "GB18030",      "BIG5",         "EUC-KR",       "ISO-2022-JP"};
// From here on the multi-byte encodings: a few byte sequences share one
// character (and ISO-2022-JP may switch sets differently), so decoding then
// encoding gives back the text, not always the same bytes.
constexpr size_t kFirstMultiByte = 34;
// The stateful one: encoding in pieces returns to ASCII at each piece's end.
constexpr size_t kStateful = 40;

using Convert = int (*)(unsigned char *, int *, const unsigned char *, int *);

struct Result {
    std::string out;
    size_t consumed = 0;
};

// One call with room for everything any converter can produce.
Result oneShot(Convert f, const std::string &text) {
    int inlen = static_cast<int>(text.size());
    int outlen = inlen * 4 + 16;
    std::vector<unsigned char> out(static_cast<size_t>(outlen));
    int r = f(out.data(), &outlen, reinterpret_cast<const unsigned char *>(text.data()), &inlen);
    Result res;
    if (r < 0 && r != -2 && r != -3 && r != -1)
        FUZZ_CHECK(!"unknown result");
    FUZZ_CHECK(outlen >= 0 && inlen >= 0 && static_cast<size_t>(inlen) <= text.size());
    res.out.assign(reinterpret_cast<char *>(out.data()), static_cast<size_t>(outlen));
    res.consumed = static_cast<size_t>(inlen);
    return res;
}

// Repeated calls, each with exactly `room` bytes of heap so that a write
// past the room is an AddressSanitizer report.
Result chunked(Convert f, const std::string &text, int room) {
    Result res;
    for (;;) {
        int inlen = static_cast<int>(text.size() - res.consumed);
        int outlen = room;
        auto *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(room)));
        int r = f(out, &outlen,
                  reinterpret_cast<const unsigned char *>(text.data()) + res.consumed, &inlen);
        FUZZ_CHECK(outlen >= 0 && outlen <= room);
        FUZZ_CHECK(inlen >= 0 && res.consumed + static_cast<size_t>(inlen) <= text.size());
        res.out.append(reinterpret_cast<char *>(out), static_cast<size_t>(outlen));
        std::free(out);
        res.consumed += static_cast<size_t>(inlen);
        if (r < 0 || (inlen == 0 && outlen == 0) || res.consumed == text.size())
            return res;
    }
}

// Structural UTF-8: leads and continuation bytes in the right places.
bool wellFormed(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

std::string content(const xmlBuffer *b) {
    return std::string(reinterpret_cast<const char *>(xmlBufferContent(b)),
                       static_cast<size_t>(xmlBufferLength(b)));
}

xmlBufferPtr bufferOf(const std::string &s) {
    xmlBufferPtr b = xmlBufferCreate();
    if (b && !s.empty() && xmlBufferAdd(b, X(s), static_cast<int>(s.size())) != 0) {
        xmlBufferFree(b);
        return nullptr;
    }
    return b;
}

// The xmlBuffer drivers: decode all, check the UTF-8, encode it back.
void drivers(xmlCharEncodingHandler *h, bool plainCopy, bool sameBytes, const std::string &text,
             bool encode) {
    xmlBufferPtr in = bufferOf(text), out = xmlBufferCreate();
    if (in && out) {
        int r = encode ? xmlCharEncOutFunc(h, out, in) : xmlCharEncInFunc(h, out, in);
        FUZZ_CHECK(r >= -4);
        size_t consumed = text.size() - static_cast<size_t>(xmlBufferLength(in));
        if (!encode && h->input && h->output && !Alloc::hit()) {
            std::string utf8 = content(out);
            if (!plainCopy)
                FUZZ_CHECK(wellFormed(utf8));
            xmlBufferPtr back = xmlBufferCreate();
            xmlBufferPtr again = bufferOf(utf8);
            if (back && again) {
                xmlCharEncOutFunc(h, back, again);
                if (!Alloc::hit() && sameBytes)
                    FUZZ_CHECK(content(back) == text.substr(0, consumed));
                if (!Alloc::hit() && !sameBytes) {
                    // The re-encoded bytes decode to the same text.
                    xmlBufferPtr text2 = xmlBufferCreate();
                    xmlBufferPtr raw2 = bufferOf(content(back));
                    if (text2 && raw2) {
                        xmlCharEncInFunc(h, text2, raw2);
                        if (!Alloc::hit() && xmlBufferLength(raw2) == 0)
                            FUZZ_CHECK(content(text2) == utf8);
                    }
                    xmlBufferFree(text2);
                    xmlBufferFree(raw2);
                }
            }
            xmlBufferFree(back);
            xmlBufferFree(again);
        }
        if (encode)
            xmlCharEncOutFunc(h, out, nullptr);  // the prologue
    }
    xmlBufferFree(in);
    xmlBufferFree(out);

    in = bufferOf(text);
    out = xmlBufferCreate();
    if (in && out)
        xmlCharEncFirstLineInt(h, out, in, static_cast<int>(text.size() % 200) - 8);
    xmlBufferFree(in);
    xmlBufferFree(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    size_t which = in.byte() % kHandlers.size();
    const char *name = kHandlers[which];
    std::string text = in.rest();
    bool encode = opts & 1;
    int room = static_cast<int>(opts >> 1) + 1;

    xmlCharEncodingHandler *h = xmlFindCharEncodingHandler(name);
    FUZZ_CHECK(h != nullptr);
    bool plainCopy = std::strcmp(name, "UTF-8") == 0;

    if (Convert f = encode ? h->output : h->input) {
        Result whole = oneShot(f, text);
        Result pieces = chunked(f, text, room);
        if (!(encode && which == kStateful)) {
            FUZZ_CHECK(pieces.out.size() <= whole.out.size());
            FUZZ_CHECK(whole.out.compare(0, pieces.out.size(), pieces.out) == 0);
        }
        if (!encode && !plainCopy)
            FUZZ_CHECK(wellFormed(whole.out));
    }
    drivers(h, plainCopy, which < kFirstMultiByte, text, encode);

    xmlDetectCharEncoding(reinterpret_cast<const unsigned char *>(text.data()),
                          static_cast<int>(text.size()));
    std::string asName = text.substr(0, text.find('\0'));
    xmlParseCharEncoding(asName.c_str());
    xmlFindCharEncodingHandler(asName.c_str());
    xmlGetEncodingAlias(asName.c_str());

    end();
    return 0;
}
