// The compressed-file reader: format detection, concatenated members,
// headers that outrun the input area, and every way a stream can be
// broken, reported as an error rather than as a short read.
#include <gtest/gtest.h>

#include <ostrel/runtime.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "compress_support.hpp"
#include "io/xzlib.hpp"

using namespace ostrel::test;

namespace {

// What one complete pass over a file gave. The -2 differs from the values the tests expect of the
// reader (-1, 0 and 1), so a result that was never filled in stands out.
struct ReadResult {
    std::string data;
    int last = 0;          // the result that ended reading: 0 or -1
    int compressed = -2;   // __ostrel2_xzcompressed after the first read
    std::string message;   // the reader's error text
};

// Puts content in a temporary file and reads it in pieces of chunk bytes until a read returns 0 or
// less. Data delivered before an error is kept, so tests can check both the text and the failure
// that followed it.
ReadResult readThrough(const std::string &content, unsigned chunk) {
    TempFile f(content);
    ReadResult r;
    xzFile x = __ostrel2_xzopen(f.c_str(), "rb");
    EXPECT_NE(x, nullptr);
    if (!x) return r;
    // The format is not known until something has been read, and -1 stands for that.
    EXPECT_EQ(__ostrel2_xzcompressed(x), -1);
    std::vector<char> buf(chunk);
    bool first = true;
    for (;;) {
        int n = __ostrel2_xzread(x, buf.data(), chunk);
        if (first) r.compressed = __ostrel2_xzcompressed(x);
        first = false;
        if (n <= 0) {
            r.last = n;
            break;
        }
        r.data.append(buf.data(), static_cast<size_t>(n));
    }
    // The text is copied while the reader is open, since x must not be used after the close.
    if (const char *m = ostrel::xz::lastError(x, nullptr, nullptr)) r.message = m;
    __ostrel2_xzclose(x);
    return r;
}

}  // namespace

TEST(Compressed, EveryFormatReadsBackWhole) {
    const std::string doc = sampleDocument();
    // With 1500 bytes of extra field and 3000 of name, the header alone spans several fills of the
    // input area, so skipping a field has to continue across refills.
    GzipOptions longHeader;
    longHeader.name = std::string(3000, 'n');  // far beyond the 1024-byte input area
    longHeader.comment = "a comment";
    longHeader.extra = std::string(1500, 'x');
    longHeader.headerCrc = true;
    // The halves go into separate members or streams, and the reader must join them without a
    // seam.
    const std::string half = doc.substr(0, doc.size() / 2), rest = doc.substr(doc.size() / 2);
    struct Case {
        const char *what;
        std::string content;
        int compressed;
    } cases[] = {
        {"plain", doc, 0},
        {"gzip", gzipMember(doc), 1},
        {"gzip with long header fields", gzipMember(doc, longHeader), 1},
        {"two gzip members", gzipMember(half) + gzipMember(rest), 1},
        {"gzip, empty member, tiny member", gzipMember(half) + gzipMember("") + gzipMember(rest), 1},
        {"xz", xzStream(doc), 1},
        {"lzma alone", lzmaAlone(doc), 1},
        {"gzip then xz", gzipMember(half) + xzStream(rest), 1},
    };
    for (const auto &c : cases) {
        // A chunk of 1 makes the reader resume after each byte, while 65536 exceeds the whole
        // document, so one request may cross the boundary between members.
        for (unsigned chunk : {1u, 100u, 4096u, 65536u}) {
            SCOPED_TRACE(std::string(c.what) + " in chunks of " + std::to_string(chunk));
            ReadResult r = readThrough(c.content, chunk);
            EXPECT_EQ(r.last, 0) << r.message;
            // Comparing inside EXPECT_TRUE keeps a failure short: it prints the two sizes, not two
            // documents.
            EXPECT_TRUE(r.data == doc) << r.data.size() << " of " << doc.size() << " bytes";
            EXPECT_EQ(r.compressed, c.compressed);
        }
    }
}

TEST(Compressed, ShortAndOddPlainFilesPassUnchanged) {
    // The odd ones begin like a compressed file but never complete a signature: one byte of gzip's
    // two, a right first byte with a wrong second, and five of the six bytes of xz.
    struct Case {
        std::string content;
    } cases[] = {{""}, {"\x1f"}, {"\x1f\x1f"}, {"<a/>"}, {std::string("\xfd\x37\x7a\x58\x5a", 5)}};
    for (const auto &c : cases) {
        ReadResult r = readThrough(c.content, 64);
        EXPECT_EQ(r.last, 0);
        EXPECT_EQ(r.data, c.content);
    }
}

TEST(Compressed, LzmaHeaderWithAZeroDictionaryIsNotTakenForLzma) {
    // The stream is valid until its dictionary size is zeroed. The format has no magic number, so
    // detection depends on header values being plausible, and this file must come back byte for
    // byte as plain text.
    std::string alone = lzmaAlone("<doc/>");
    alone[1] = alone[2] = alone[3] = alone[4] = 0;  // dictionary size 0
    ReadResult r = readThrough(alone, 4096);
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.compressed, 0);
    EXPECT_TRUE(r.data == alone);
}

TEST(Compressed, BrokenStreamsAreErrorsNotShortReads) {
    const std::string doc = sampleDocument();
    const std::string gz = gzipMember(doc), xz = xzStream(doc);
    // Takes its string by value, so gz and xz stay intact for the other cases. XOR with a nonzero
    // constant is sure to change the byte.
    auto flipped = [](std::string s, size_t at) {
        s[at] = static_cast<char>(s[at] ^ 0x55);
        return s;
    };
    auto cut = [](const std::string &s, size_t drop) { return s.substr(0, s.size() - drop); };
    // The last eight bytes of a gzip member are CRC and length, four each. Flipping size() - 8
    // therefore damages the CRC, flipping size() - 1 the length, and cutting three bytes leaves
    // five of the eight. In these cases the data is complete, so it is delivered before the error.
    struct Case {
        const char *what;
        std::string content;
        const char *text;
        bool dataFirst;  // the whole document is delivered before the error
    } cases[] = {
        {"method 9", std::string("\x1f\x8b\x09\0\0\0\0\0\0\x03xxxxxxxx", 18),
         "unknown compression method", false},
        {"flags 0x20", std::string("\x1f\x8b\x08\x20\0\0\0\0\0\x03xxxxxxxx", 18),
         "unknown header flags set", false},
        {"gzip CRC", flipped(gz, gz.size() - 8), "incorrect data check", true},
        {"gzip length", flipped(gz, gz.size() - 1), "incorrect length check", true},
        {"gzip trailer cut", cut(gz, 3), "unexpected end of file", true},
        {"gzip data cut", cut(gz, gz.size() / 2), "unexpected end of file", false},
        {"gzip header cut", gz.substr(0, 6), "unexpected end of file", false},
        {"gzip then plain bytes", gz + "junk", "trailing garbage", true},
        {"xz then bytes", xz + "junk", "trailing garbage", true},
        {"xz member corrupt", flipped(xz, xz.size() / 2), "", false},
        {"xz cut", cut(xz, xz.size() / 3), "unexpected end of file", false},
        {"gzip data corrupt", flipped(gz, 40), "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = readThrough(c.content, 4096);
        EXPECT_EQ(r.last, -1);
        EXPECT_FALSE(r.message.empty());
        EXPECT_NE(r.message.find(c.text), std::string::npos) << r.message;
        if (c.dataFirst) {
            EXPECT_TRUE(r.data == doc) << r.data.size() << " of " << doc.size() << " bytes";
        }
    }
}

TEST(Compressed, ErrorsAreStickyAndArgumentsChecked) {
    // The length of 18 keeps the NUL bytes of the literal. The third byte is 9 where gzip has 8
    // for deflate, so the header is refused.
    TempFile f(std::string("\x1f\x8b\x09\0\0\0\0\0\0\x03xxxxxxxx", 18));
    xzFile x = __ostrel2_xzopen(f.c_str(), "rb");
    ASSERT_NE(x, nullptr);
    char buf[16];
    // A request for nothing returns 0 even on this broken file; the error only appears once bytes
    // are asked for.
    EXPECT_EQ(__ostrel2_xzread(x, buf, 0), 0);
    EXPECT_EQ(__ostrel2_xzread(x, buf, sizeof buf), -1);
    EXPECT_EQ(__ostrel2_xzread(x, buf, sizeof buf), -1);
    EXPECT_EQ(__ostrel2_xzclose(x), 0);

    x = __ostrel2_xzopen(f.c_str(), "rb");
    // 0x80000000 is one more than the largest int, so the count could not be returned. The refusal
    // must come before buf is written, as it holds just 16 bytes.
    EXPECT_EQ(__ostrel2_xzread(x, buf, 0x80000000u), -1);
    int code = 0;
    EXPECT_NE(std::string(ostrel::xz::lastError(x, &code, nullptr)).find("does not fit in int"),
              std::string::npos);
    EXPECT_EQ(code, 10);
    __ostrel2_xzclose(x);

    EXPECT_EQ(__ostrel2_xzopen("/nonexistent/x.gz", "rb"), nullptr);
    EXPECT_EQ(__ostrel2_xzdopen(-1, "rb"), nullptr);
    EXPECT_EQ(__ostrel2_xzread(nullptr, buf, 1), -1);
    EXPECT_EQ(__ostrel2_xzclose(nullptr), 9);
    EXPECT_EQ(__ostrel2_xzcompressed(nullptr), -1);
}

TEST(Compressed, DescriptorReaderNamesTheDescriptor) {
    // The stray byte after the member must not spoil the three good ones: the first read returns
    // them and the second reports the garbage.
    TempFile f(gzipMember("abc") + "z");
    int fd = open(f.c_str(), O_RDONLY);
    xzFile x = __ostrel2_xzdopen(fd, "rb");
    ASSERT_NE(x, nullptr);
    char buf[16];
    EXPECT_EQ(__ostrel2_xzread(x, buf, sizeof buf), 3);
    EXPECT_EQ(__ostrel2_xzread(x, buf, sizeof buf), -1);
    // There is no path to name here, so the message begins with the descriptor number in its
    // place.
    EXPECT_EQ(std::string(ostrel::xz::lastError(x, nullptr, nullptr)),
              "<fd:" + std::to_string(fd) + ">: trailing garbage");
    EXPECT_EQ(__ostrel2_xzclose(x), 0);
}

TEST(Compressed, AllocationFailuresFailCleanly) {
    const std::string doc = sampleDocument();
    // Plain text is swept too, so the path without a decoder is covered along with the three
    // compressed formats.
    for (const std::string &content : {gzipMember(doc), xzStream(doc), lzmaAlone(doc), doc}) {
        TempFile f(content);
        AllocFailHooks hooks;
        SweepResult r = allocFailSweep([&](size_t n) {
            hooks.failAt(n);
            xzFile x = __ostrel2_xzopen(f.c_str(), "rb");
            // Failing to open is an accepted outcome of a run; there is nothing to close then.
            if (!x) return;
            std::string got;
            // The buffer is far smaller than the document, so a run makes many read calls.
            char buf[700];
            int k;
            while ((k = __ostrel2_xzread(x, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(k));
            // The text is compared only when no failure was hit. A run that did hit one is judged
            // by its error code and by the leak count.
            if (k == 0 && !hooks.hitFailure()) {
                EXPECT_TRUE(got == doc);
            }
            if (k < 0) {
                int code = 0;
                ostrel::xz::lastError(x, &code, nullptr);
                EXPECT_EQ(code, 5);
            }
            __ostrel2_xzclose(x);
        });
        // More than one run shows that the sweep really went on, without which a leak count of 0
        // would prove little.
        EXPECT_GT(r.runs, 1u);
        EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    }
}
