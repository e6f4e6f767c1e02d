// Conversion throughput of the built-in converters over a few megabytes of
// mixed text (mostly ASCII words with accented Latin letters, the shape of
// a typical European document), measured in input bytes per second.
#include <ostrel/encoding.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// 4194304, counted in code points by mixedText but in UTF-8 bytes by eastAsianUtf8.
constexpr size_t kTextChars = 4 << 20;

// Appends one code point in one to three bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// There is no four-byte form, so cp must be below 0x10000, which holds for the ranges used here.
void putUtf8(std::string &s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Deterministic mixed text as code points: words of 2-9 letters, about
// one letter in twelve accented, markup-like punctuation now and then.
// The euro sign appears so that ISO-8859-15 output has a non-Latin-1 case.
std::u32string mixedText() {
    static const char32_t accents[] = {0xE9, 0xE8, 0xE0, 0xFC, 0xF6, 0xE7, 0xF1, 0xC9, 0x20AC};
    std::u32string t;
    t.reserve(kTextChars);
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each run converts the same text.
    // Unsigned overflow wraps by definition, and the result comes from bits 16 to 30 because the
    // low bits of such a generator repeat after short periods.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // The size is tested only between words, so the text can run up to 9 characters over: 4194303
    // plus a 9-letter word and its separator gives 4194313.
    while (t.size() < kTextChars) {
        unsigned len = 2 + next() % 8;
        for (unsigned i = 0; i < len; ++i) {
            unsigned r = next();
            t += (r % 12 == 0) ? accents[r % 9] : static_cast<char32_t>('a' + r % 26);
        }
        unsigned p = next() % 16;
        t += p == 0 ? U'<' : p == 1 ? U'>' : p == 2 ? U'\n' : U' ';
    }
    return t;
}

const std::u32string &text() {
    static const std::u32string t = mixedText();
    return t;
}

std::string asUtf8() {
    std::string s;
    for (char32_t c : text()) putUtf8(s, c);
    return s;
}

// Writes one 16-bit unit per character, low byte first, so 0x20AC becomes AC 20. No surrogate
// pairs are made, which is enough while the text stays below 0x10000.
std::string asUtf16le() {
    std::string s;
    for (char32_t c : text()) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

std::string asLatin1() {
    std::string s;
    // 0xA4 is the euro sign in ISO-8859-15, and this text is also used as input for that encoding.
    // A plain cast would cut 0x20AC down to 0xAC, a different character.
    for (char32_t c : text()) s += static_cast<char>(c == 0x20AC ? 0xA4 : c);
    return s;
}

// Text in an East Asian script: runs of kana, ideographs (or hangul)
// between ASCII markup, as UTF-8.
std::string eastAsianUtf8(bool hangul) {
    std::string s;
    uint32_t seed = 4321;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    while (s.size() < kTextChars) {
        s += "<p>";
        for (unsigned i = 0, n = 4 + next() % 20; i < n; ++i) {
            unsigned r = next();
            // Hangul comes from U+AC00 to U+ADFF. Otherwise two draws in three give an ideograph
            // from U+4E00 to U+50FF and the third a kana from U+3041 to U+3090. All of these take
            // three bytes in UTF-8.
            uint32_t cp = hangul ? 0xAC00 + r % 0x200 : (r % 3 ? 0x4E00 + r % 0x300 : 0x3041 + r % 0x50);
            putUtf8(s, cp);
        }
        s += "</p>\n";
    }
    return s;
}

// The UTF-8 text in encoding `name`, leaving out what it cannot hold.
std::string encodedAs(const char *name, const std::string &utf8) {
    // `name` must be an encoding whose handler has an output function, as the function is called
    // directly.
    xmlCharEncodingOutputFunc fn = xmlFindCharEncodingHandler(name)->output;
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    size_t left = utf8.size();
    unsigned char buf[4096];
    while (left) {
        // Both lengths go in as limits and come back as the bytes read and written. Input left
        // unread, such as a character cut at the 1024-byte edge, is offered again on the next
        // turn.
        int inlen = static_cast<int>(left < 1024 ? left : 1024);
        int outlen = sizeof buf;
        int ret = fn(buf, &outlen, p, &inlen);
        out.append(reinterpret_cast<char *>(buf), static_cast<size_t>(outlen));
        // An error with nothing read means the character at p is the one refused. Its lead byte
        // and the continuation bytes after it are stepped over, so E4 B8 80 moves p by 3; without
        // this the loop would retry it forever.
        if (ret < 0 && inlen == 0) {
            inlen = 1;
            while (inlen < static_cast<int>(left) && (p[inlen] & 0xC0) == 0x80) ++inlen;
        }
        p += inlen;
        left -= static_cast<size_t>(inlen);
    }
    return out;
}

// Converts the whole input in 64 KiB chunks, as the stream drivers do.
void run(benchmark::State &state, xmlCharEncodingInputFunc fn, const std::string &in) {
    // Four times the chunk size, which leaves room for growth: 65536 ASCII bytes become 131072 in
    // UTF-16. Each call overwrites the buffer, since only the speed matters.
    std::string out(256 << 10, '\0');
    for (auto _ : state) {
        const auto *p = reinterpret_cast<const unsigned char *>(in.data());
        size_t left = in.size();
        while (left) {
            int inlen = static_cast<int>(left < (64 << 10) ? left : (64 << 10));
            int outlen = static_cast<int>(out.size());
            int ret = fn(reinterpret_cast<unsigned char *>(out.data()), &outlen, p, &inlen);
            // Nothing was read, so repeating the call with the same bytes would never end.
            if (inlen == 0) {
                // A refused character: skip it as the drivers would after
                // writing a reference.
                if (ret != -2) break;
                inlen = 1;
                while (inlen < static_cast<int>(left) && (p[inlen] & 0xC0) == 0x80) ++inlen;
            }
            p += inlen;
            left -= static_cast<size_t>(inlen);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Utf16leToUtf8(benchmark::State &state) {
    // Static because the library may call a benchmark function several times while it settles the
    // iteration count; the input is built once, outside the timed loop.
    static const std::string in = asUtf16le();
    run(state, xmlFindCharEncodingHandler("UTF-16LE")->input, in);
}
BENCHMARK(BM_Utf16leToUtf8);

void BM_Latin1ToUtf8(benchmark::State &state) {
    static const std::string in = asLatin1();
    run(state, isolat1ToUTF8, in);
}
BENCHMARK(BM_Latin1ToUtf8);

void BM_Utf8ToIso8859_15(benchmark::State &state) {
    static const std::string in = asUtf8();
    run(state, xmlFindCharEncodingHandler("ISO-8859-15")->output, in);
}
BENCHMARK(BM_Utf8ToIso8859_15);

void BM_Utf8ToUtf16le(benchmark::State &state) {
    static const std::string in = asUtf8();
    run(state, xmlFindCharEncodingHandler("UTF-16LE")->output, in);
}
BENCHMARK(BM_Utf8ToUtf16le);

void BM_Iso8859_15ToUtf8(benchmark::State &state) {
    // The accented letters have the same byte values in ISO-8859-15 as in Latin-1, so the Latin-1
    // text serves here too.
    static const std::string in = asLatin1();
    run(state, xmlFindCharEncodingHandler("ISO-8859-15")->input, in);
}
BENCHMARK(BM_Iso8859_15ToUtf8);

// The UTF-8 source is cached per script, index 0 for kana and ideographs and 1 for hangul, and
// shared between encodings. The encoded input depends on the name, so it is made again on each
// call, before timing starts.
void decodeEastAsian(benchmark::State &state, const char *name, bool hangul) {
    static std::string utf8[2];
    if (utf8[hangul].empty()) utf8[hangul] = eastAsianUtf8(hangul);
    const std::string in = encodedAs(name, utf8[hangul]);
    run(state, xmlFindCharEncodingHandler(name)->input, in);
}

// The encodings given false start from the same source text, but encodedAs drops what each cannot
// hold, so input sizes can differ; compare bytes per second, not times.
void BM_ShiftJisToUtf8(benchmark::State &state) { decodeEastAsian(state, "SHIFT_JIS", false); }
BENCHMARK(BM_ShiftJisToUtf8);
void BM_EucJpToUtf8(benchmark::State &state) { decodeEastAsian(state, "EUC-JP", false); }
BENCHMARK(BM_EucJpToUtf8);
void BM_Iso2022JpToUtf8(benchmark::State &state) { decodeEastAsian(state, "ISO-2022-JP", false); }
BENCHMARK(BM_Iso2022JpToUtf8);
void BM_GbkToUtf8(benchmark::State &state) { decodeEastAsian(state, "GBK", false); }
BENCHMARK(BM_GbkToUtf8);
void BM_Gb18030ToUtf8(benchmark::State &state) { decodeEastAsian(state, "GB18030", false); }
BENCHMARK(BM_Gb18030ToUtf8);
void BM_Big5ToUtf8(benchmark::State &state) { decodeEastAsian(state, "BIG5", false); }
BENCHMARK(BM_Big5ToUtf8);
void BM_EucKrToUtf8(benchmark::State &state) { decodeEastAsian(state, "EUC-KR", true); }
BENCHMARK(BM_EucKrToUtf8);

void BM_Windows1252ToUtf8(benchmark::State &state) {
    static const std::string in = encodedAs("WINDOWS-1252", asUtf8());
    run(state, xmlFindCharEncodingHandler("WINDOWS-1252")->input, in);
}
BENCHMARK(BM_Windows1252ToUtf8);

void BM_Utf8ToShiftJis(benchmark::State &state) {
    // This text is not filtered through encodedAs, so ideographs missing from Shift_JIS reach the
    // converter, and the figure includes the cost of refusing and skipping them in run.
    static const std::string in = eastAsianUtf8(false);
    run(state, xmlFindCharEncodingHandler("SHIFT_JIS")->output, in);
}
BENCHMARK(BM_Utf8ToShiftJis);

}  // namespace
