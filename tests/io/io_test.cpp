// Input and output streams, the handler registries, the file-name
// constructors and the external-entity loader.
#include <gtest/gtest.h>

#include <ostrel/error.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "compress_support.hpp"
#include "io/io.hpp"
#include "text/buf.hpp"

using namespace ostrel::test;

namespace {

// Swallows generic error text. The handler needs no context, so it can be installed with a null
// one, both by Reports and around the allocation sweep further down.
void silent(void *, const char *, ...) {}

// Collects the structured reports raised while it lives.
struct Reports {
    struct Item {
        int domain, code, level;
        std::string message, extra1;
    };
    std::vector<Item> items;
    // The object registers itself as the handler's context, so it must stay at one address while
    // it lives. The destructor sets the handlers back to null rather than to their former values,
    // so two overlapping instances would leave the outer one deaf once the inner one ends.
    Reports() {
        xmlSetStructuredErrorFunc(this, &Reports::sink);
        xmlSetGenericErrorFunc(nullptr, silent);
    }
    ~Reports() {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
    // Copies the fields into strings, so an item stays readable after the library reuses its error
    // record. A null message or extra1 becomes an empty string, because building a std::string
    // from a null pointer is undefined.
    static void sink(void *self, xmlErrorPtr e) {
        static_cast<Reports *>(self)->items.push_back(
            {e->domain, e->code, e->level, e->message ? e->message : "", e->extra1 ? e->extra1 : ""});
    }
    // With the default empty text, find() returns 0 for every message, so has(code) tests the code
    // alone. Reports are searched in any position, not just the last.
    bool has(int code, const std::string &text = "") const {
        for (const auto &i : items)
            if (i.code == code && i.message.find(text) != std::string::npos) return true;
        return false;
    }
};

// Sizes each step by the lead byte and does not validate: the input must be well-formed and free
// of four-byte sequences, since no surrogate pairs are written. The result begins with the byte
// order mark FF FE, which callers strip with substr(2) where it is unwanted.
std::string utf16le(const std::string &utf8) {
    // The sample holds only BMP characters of one to three bytes.
    std::string out = "\xff\xfe";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c < 0xE0) {
            // For C3 A9 this gives 0x03 << 6 = 0xC0, or'ed with 0x29, so 0xE9. Masking with 0x3F
            // also drops the sign bits a plain char may bring along.
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            // For E2 82 AC the parts are 0x2000, 0x80 and 0x2C, together 0x20AC, which goes out
            // below as AC 20.
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        }
        // Low byte first, which is what makes the output little-endian.
        out.push_back(static_cast<char>(cp & 0xff));
        out.push_back(static_cast<char>(cp >> 8));
    }
    return out;
}

// Reads a stream to its end; the decoded text, or "<error>" when a read
// failed.
std::string drain(xmlParserInputBufferPtr in, int len = 4000) {
    // A null stream yields a marker of its own, so a failed open shows up as a text mismatch
    // instead of a crash. The caller keeps ownership and still has to free the stream.
    if (!in) return "<no stream>";
    int n = 0;
    // Nothing is consumed between calls, so the buffer gathers the whole text. A stream with no
    // read callback skips the loop: n stays 0 and whatever the buffer already holds is returned.
    while (in->readCallback && (n = xmlParserInputBufferGrow(in, len)) > 0) {
    }
    if (n < 0) return "<error>";
    return std::string(reinterpret_cast<const char *>(xmlBufContent(in->buffer)), xmlBufUse(in->buffer));
}

// A caller's read callback over a string, at most `step` bytes a call.
struct StringSource {
    std::string data;
    size_t pos = 0;
    int step;
    int calls = 0;
    bool closed = false;
    static int read(void *ctx, char *buf, int len) {
        auto *s = static_cast<StringSource *>(ctx);
        s->calls++;
        // The smallest of the room offered, the step and what is left. With "<a/>", step 100 and
        // len 10, the first call returns 4 and the next 0, which is the end-of-input signal. A
        // position past the end would wrap the unsigned subtraction and defeat the limit.
        size_t n = std::min({static_cast<size_t>(len), static_cast<size_t>(s->step), s->data.size() - s->pos});
        std::memcpy(buf, s->data.data() + s->pos, n);
        s->pos += n;
        return static_cast<int>(n);
    }
    // Records the call and frees nothing, because the sources passed with it live on the test's
    // stack.
    static int close(void *ctx) {
        static_cast<StringSource *>(ctx)->closed = true;
        return 0;
    }
};

// A caller's write callback that takes at most `step` bytes a call.
struct StringSink {
    std::string data;
    // Large enough that a sink left at the default takes every write whole.
    int step = 1 << 30;
    int calls = 0;
    // Returns the count accepted, which may be less than len; the stream has to offer the rest
    // again. A step of 0 accepts nothing, which the stream is expected to treat as a failure.
    static int write(void *ctx, const char *buf, int len) {
        auto *s = static_cast<StringSink *>(ctx);
        s->calls++;
        int n = std::min(len, s->step);
        s->data.append(buf, static_cast<size_t>(n));
        return n;
    }
};

const std::string kDoc = sampleDocument();

}  // namespace

// Builds one table of ways to open the same bytes and runs it twice, as UTF-8 and as UTF-16LE,
// comparing the decoded buffer with a single expected text each time.
TEST(InputStreams, EverySourceDecodesToTheSameText) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UTF-16LE with a byte order mark" : "UTF-8");
        const std::string bytes = wide ? utf16le(kDoc) : kDoc;
        // The mark is decoded like any other character and not dropped: FF FE is U+FEFF, which in
        // UTF-8 is EF BB BF.
        const std::string expected = wide ? "\xef\xbb\xbf" + kDoc : kDoc;
        const xmlCharEncoding enc = wide ? XML_CHAR_ENCODING_UTF16LE : XML_CHAR_ENCODING_NONE;
        TempFile plain(bytes), gz(gzipMember(bytes)), xz(xzStream(bytes)), lz(lzmaAlone(bytes));

        struct Source {
            const char *what;
            std::function<xmlParserInputBufferPtr()> open;
            int compressed;  // after reading; -2: not checked
        };
        // The first source can deliver a mebibyte per call, the second a single byte. In the wide
        // run the latter splits each two-byte unit over two reads, so the decoder has to keep an
        // odd byte until its partner arrives.
        StringSource cb{bytes, 0, 1 << 20}, one{bytes, 0, 1};
        FILE *stream = std::fopen(plain.c_str(), "rb");
        int fd = open(plain.c_str(), O_RDONLY);
        // The openers capture by reference and run later, in the loop below, so the files, handles
        // and sources declared above must outlive the table.
        std::vector<Source> sources = {
            {"pushed from memory",
             [&] {
                 xmlParserInputBufferPtr in = xmlAllocParserInputBuffer(enc);
                 EXPECT_GE(xmlParserInputBufferPush(in, static_cast<int>(bytes.size()), bytes.data()), 0);
                 return in;
             },
             -2},
            {"descriptor", [&] { return xmlParserInputBufferCreateFd(fd, enc); }, -1},
            {"FILE handle", [&] { return xmlParserInputBufferCreateFile(stream, enc); }, -1},
            {"file name", [&] { return xmlParserInputBufferCreateFilename(plain.c_str(), enc); }, 0},
            {"gzip file", [&] { return xmlParserInputBufferCreateFilename(gz.c_str(), enc); }, 1},
            {"xz file", [&] { return xmlParserInputBufferCreateFilename(xz.c_str(), enc); }, 1},
            {"lzma file", [&] { return xmlParserInputBufferCreateFilename(lz.c_str(), enc); }, 1},
            {"callback",
             [&] { return xmlParserInputBufferCreateIO(StringSource::read, StringSource::close, &cb, enc); },
             -1},
            {"one-byte callback",
             [&] { return xmlParserInputBufferCreateIO(StringSource::read, nullptr, &one, enc); }, -1},
        };
        if (!wide) {
            // Memory streams hold the bytes as given; decoding them is the
            // parser's switch of encoding.
            sources.push_back({"memory", [&] {
                                   return xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), enc);
                               }, -1});
            sources.push_back({"static memory", [&] {
                                   return xmlParserInputBufferCreateStatic(bytes.data(), static_cast<int>(bytes.size()), enc);
                               }, -1});
        }
        for (const auto &s : sources) {
            SCOPED_TRACE(s.what);
            xmlParserInputBufferPtr in = s.open();
            ASSERT_NE(in, nullptr);
            std::string got = drain(in);
            // Compared inside EXPECT_TRUE so that a mismatch prints two sizes instead of two whole
            // documents.
            EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
            if (s.compressed != -2) {
                EXPECT_EQ(in->compressed, s.compressed);
            }
            xmlFreeParserInputBuffer(in);
        }
        // Valid only after the loop: freeing the stream is what runs the close callback and closes
        // the descriptor.
        EXPECT_TRUE(cb.closed);
        // At one byte a call, reading everything takes no fewer calls than there are bytes.
        EXPECT_GE(one.calls, static_cast<int>(bytes.size()));
        // The FILE handle is only flushed by the stream; the descriptor is closed.
        EXPECT_EQ(std::fclose(stream), 0);
        // A result of -1 shows the descriptor was already closed when its stream was freed, while
        // the fclose above still succeeded.
        EXPECT_EQ(close(fd), -1);
    }
}

TEST(InputStreams, EndOfInputIsStickyAndMemoryIsTerminated) {
    StringSource src{"<a/>", 0, 100};
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateIO(StringSource::read, nullptr, &src,
                                                              XML_CHAR_ENCODING_NONE);
    EXPECT_EQ(xmlParserInputBufferGrow(in, 10), 4);
    // The source returns 0 here, and that ends the stream for good. The count taken next proves
    // that further grows and reads answer 0 without calling the source again.
    EXPECT_EQ(xmlParserInputBufferGrow(in, 10), 0);
    int calls = src.calls;
    EXPECT_EQ(xmlParserInputBufferGrow(in, 10), 0);
    EXPECT_EQ(xmlParserInputBufferRead(in, 10), 0);
    EXPECT_EQ(src.calls, calls);
    xmlFreeParserInputBuffer(in);

    // The static constructor copies: the text ends in a zero byte even when
    // the caller's bytes do not, and it no longer depends on them.
    char mem[4] = {'<', 'b', '/', '>'};
    in = xmlParserInputBufferCreateStatic(mem, 4, XML_CHAR_ENCODING_NONE);
    ASSERT_NE(in, nullptr);
    // Changed after creation, so the check below passes only if the stream works on its own copy.
    mem[1] = 'X';
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlBufContent(in->buffer)), "<b/>");
    // Reading counts newly fetched bytes, so a memory stream answers 0 although its four bytes sit
    // in the buffer.
    EXPECT_EQ(xmlParserInputBufferRead(in, 100), 0);
    xmlFreeParserInputBuffer(in);

    // Null data, a negative size, a negative descriptor and a missing read callback each yield no
    // stream, and calls on a null stream return -1.
    EXPECT_EQ(xmlParserInputBufferCreateMem(nullptr, 1, XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlParserInputBufferCreateMem("a", -1, XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlParserInputBufferCreateFd(-1, XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlParserInputBufferCreateIO(nullptr, nullptr, nullptr, XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlParserInputBufferGrow(nullptr, 10), -1);
    EXPECT_EQ(xmlParserInputBufferPush(nullptr, 1, "a"), -1);
}

TEST(InputStreams, DecodingAndReadFailuresAreStreamErrors) {
    Reports reports;
    // A high surrogate followed by a letter is not UTF-16.
    xmlParserInputBufferPtr in = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_UTF16LE);
    // The bytes 00 D8 61 00 are the units D800 and 0061. The literal is split because the letter a
    // is a hex digit and would otherwise extend the \xd8 escape. The length is explicit because
    // the data contains zero bytes.
    EXPECT_EQ(xmlParserInputBufferPush(in, 4, "\x00\xd8" "a\x00"), -1);
    EXPECT_EQ(in->error, 1544);
    EXPECT_TRUE(reports.has(1544, "encoder error"));
    // These two bytes are a valid unit on their own; they are refused because the earlier error
    // stays with the stream.
    EXPECT_EQ(xmlParserInputBufferPush(in, 2, "a\0"), -1);
    xmlFreeParserInputBuffer(in);

    // A failed read stays failed: it never turns into a quiet end of input.
    in = xmlParserInputBufferCreateIO([](void *, char *, int) { return -1; }, nullptr, nullptr,
                                      XML_CHAR_ENCODING_NONE);
    EXPECT_EQ(xmlParserInputBufferGrow(in, 10), -1);
    EXPECT_EQ(xmlParserInputBufferGrow(in, 10), -1);
    xmlFreeParserInputBuffer(in);

    // A truncated gzip file and a corrupt xz member through the layer.
    std::string gz = gzipMember(kDoc), xz = xzStream(kDoc);
    // Damages a byte in the middle and leaves the start of the file as it was, so the failure
    // comes while reading and not while opening. Cutting the gzip file in half below keeps its
    // start in the same way.
    xz[xz.size() / 2] ^= 0x55;
    for (const std::string &content : {gz.substr(0, gz.size() / 2), xz}) {
        TempFile f(content);
        reports.items.clear();
        in = xmlParserInputBufferCreateFilename(f.c_str(), XML_CHAR_ENCODING_NONE);
        // Any text decoded before the damage does not count: one failed read makes the whole
        // result an error.
        EXPECT_EQ(drain(in), "<error>");
        EXPECT_TRUE(reports.has(1500, "xzread()"));
        EXPECT_TRUE(reports.has(1500, f.path()));
        xmlFreeParserInputBuffer(in);
    }

    // A directory opens but cannot be read.
    reports.items.clear();
    in = xmlParserInputBufferCreateFilename("/tmp", XML_CHAR_ENCODING_NONE);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(drain(in), "<error>");
    EXPECT_TRUE(reports.has(1517, "Is a directory"));
    xmlFreeParserInputBuffer(in);
}

TEST(InputStreams, FileNamesAndUrls) {
    // The name contains a space so that its plain and escaped forms differ. The suffix is six
    // characters long, which is what the next line cuts off before appending the %20 form.
    TempFile f("<doc/>", " a.xml");
    std::string escaped = f.path().substr(0, f.path().size() - 6) + "%20a.xml";
    // All five spellings must reach the same file: plain or escaped, bare or as a file URL, with
    // an empty host or localhost.
    for (const std::string &name : {f.path(), "file://" + f.path(), "file://localhost" + f.path(),
                                    "file://" + escaped, escaped}) {
        SCOPED_TRACE(name);
        xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename(name.c_str(), XML_CHAR_ENCODING_NONE);
        EXPECT_EQ(drain(in), "<doc/>");
        xmlFreeParserInputBuffer(in);
        void *fp = xmlFileOpen(name.c_str());
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(xmlFileClose(fp), 0);
    }
    EXPECT_EQ(xmlParserInputBufferCreateFilename("/nonexistent/x.xml", XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlParserInputBufferCreateFilename(nullptr, XML_CHAR_ENCODING_NONE), nullptr);

    // The result is 0 for a null or missing name, 1 for a file and 2 for a directory.
    EXPECT_EQ(xmlCheckFilename(nullptr), 0);
    EXPECT_EQ(xmlCheckFilename("/nonexistent"), 0);
    EXPECT_EQ(xmlCheckFilename("/tmp"), 2);
    EXPECT_EQ(xmlCheckFilename(f.c_str()), 1);

    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A name without a slash yields the working directory, and a file in the root keeps the slash
    // instead of giving an empty string. The result is allocated, so each one is released with
    // xmlFree.
    struct {
        const char *name, *dir;
    } dirs[] = {{"/a/b.xml", "/a"}, {"/b.xml", "/"}, {"b.xml", cwd}, {"x/y/z", "x/y"}};
    for (const auto &d : dirs) {
        char *got = xmlParserGetDirectory(d.name);
        EXPECT_STREQ(got, d.dir);
        xmlFree(got);
    }
    EXPECT_EQ(xmlParserGetDirectory(nullptr), nullptr);
    // The scheme is matched without regard to case, and https does not count as http.
    EXPECT_EQ(xmlIOHTTPMatch("HTTP://x/"), 1);
    EXPECT_EQ(xmlIOHTTPMatch("https://x/"), 0);
}

TEST(OutputStreams, EncodesWithCharacterReferences) {
    xmlCharEncodingHandlerPtr latin1 = xmlFindCharEncodingHandler("ISO-8859-1");
    ASSERT_NE(latin1, nullptr);
    // U+00E9 exists in Latin-1 and becomes the single byte E9. U+20AC does not, so it is written
    // as a decimal reference: 0x20AC is 8364.
    const std::string text = "<p>caf\xc3\xa9 \xe2\x82\xac 5</p>";
    const std::string expected = "<p>caf\xe9 &#8364; 5</p>";

    xmlBufferPtr mem = xmlBufferCreate();
    xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(mem, latin1);
    EXPECT_GE(xmlOutputBufferWriteString(out, text.c_str()), 0);
    EXPECT_GT(xmlOutputBufferClose(out), 0);
    // Read after closing, since closing pushes pending text through the encoder. The memory buffer
    // remains the caller's and survives the stream.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(xmlBufferContent(mem))), expected);
    xmlBufferFree(mem);

    TempFile f("");
    out = xmlOutputBufferCreateFilename(f.c_str(), latin1, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_GE(xmlOutputBufferWriteString(out, text.c_str()), 0);
    // Closing returns the bytes that reached the file after encoding: 21 here, although the UTF-8
    // text has 18.
    EXPECT_EQ(xmlOutputBufferClose(out), static_cast<int>(expected.size()));
    EXPECT_EQ(readAll(f.path()), expected);

    // Escaped writing, into a stream that keeps its output.
    out = xmlAllocOutputBuffer(nullptr);
    EXPECT_GT(xmlOutputBufferWriteEscape(out, reinterpret_cast<const xmlChar *>("a<b & c>\r"), nullptr), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)), "a&lt;b &amp; c&gt;&#13;");
    // The 9 input characters grow to 23: three escapes of 4, 5 and 4 bytes, the 5-byte reference
    // for the carriage return, and 5 characters copied as they are.
    EXPECT_EQ(xmlOutputBufferGetSize(out), 23u);
    xmlOutputBufferClose(out);
}

TEST(OutputStreams, PendingOutputShortWritesAndFailures) {
    // Small writes stay pending until 4000 bytes are waiting or a flush.
    StringSink sink;
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(StringSink::write, nullptr, &sink, nullptr);
    EXPECT_EQ(xmlOutputBufferWrite(out, 10, "0123456789"), 10);
    EXPECT_EQ(sink.calls, 0);
    std::string big(5000, 'x');
    EXPECT_GT(xmlOutputBufferWrite(out, static_cast<int>(big.size()), big.data()), 0);
    // The 10 waiting bytes and the 5000 new ones exceed the limit together, so all 5010 leave in
    // order.
    EXPECT_EQ(sink.data.size(), 5010u);
    EXPECT_EQ(xmlOutputBufferWrite(out, 3, "end"), 3);
    // A flush returns what it wrote itself, here 3, while closing returns the total over the
    // stream's life, 5010 + 3.
    EXPECT_EQ(xmlOutputBufferFlush(out), 3);
    EXPECT_EQ(xmlOutputBufferClose(out), 5013);

    // A write function that takes a few bytes at a time still gets it all.
    StringSink trickle;
    // An odd step makes calls end in the middle of two-byte units, so the stream must resume at
    // the exact byte where the sink stopped.
    trickle.step = 7;
    xmlCharEncodingHandlerPtr utf16 = xmlFindCharEncodingHandler("UTF-16LE");
    out = xmlOutputBufferCreateIO(StringSink::write, nullptr, &trickle, utf16);
    const std::string text = kDoc + kDoc;  // several chunks of 16000
    EXPECT_GT(xmlOutputBufferWrite(out, static_cast<int>(text.size()), text.data()), 0);
    // utf16le() puts a two-byte mark in front that the UTF-16LE encoder does not write, so it is
    // taken off for both the size and the content.
    EXPECT_EQ(xmlOutputBufferClose(out), static_cast<int>(utf16le(text).size() - 2));
    EXPECT_TRUE(trickle.data == utf16le(text).substr(2));

    // A write function that takes nothing fails the stream, on flush and
    // on write alike.
    Reports reports;
    StringSink stuck;
    stuck.step = 0;
    out = xmlOutputBufferCreateIO(StringSink::write, nullptr, &stuck, nullptr);
    // Succeeds because five bytes merely wait in the buffer; the sink is first asked on the flush.
    EXPECT_EQ(xmlOutputBufferWrite(out, 5, "hello"), 5);
    EXPECT_EQ(xmlOutputBufferFlush(out), -1);
    EXPECT_TRUE(reports.has(1545, "flush error"));
    // The failed flush marks the stream, so even a write small enough to wait is refused, and
    // closing reports the failure again.
    EXPECT_EQ(xmlOutputBufferWrite(out, 1, "x"), -1);
    EXPECT_EQ(xmlOutputBufferClose(out), -1);

    out = xmlOutputBufferCreateIO(StringSink::write, nullptr, &stuck, nullptr);
    // At 5000 bytes the write has to call the sink itself, so the failure appears at once and
    // under the write code, 1546, not the flush code 1545.
    EXPECT_EQ(xmlOutputBufferWrite(out, static_cast<int>(big.size()), big.data()), -1);
    EXPECT_TRUE(reports.has(1546, "write error"));
    EXPECT_EQ(xmlOutputBufferClose(out), -1);

    EXPECT_EQ(xmlOutputBufferWrite(nullptr, 1, "x"), -1);
    EXPECT_EQ(xmlOutputBufferWriteString(nullptr, "x"), -1);
    EXPECT_EQ(xmlOutputBufferCreateIO(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xmlOutputBufferCreateFd(-1, nullptr), nullptr);
}

TEST(OutputStreams, GzipFileReadsBack) {
    TempFile f("", ".gz");
    // The last argument is the compression level; the other file test passes 0 and gets its bytes
    // stored as they are.
    xmlOutputBufferPtr out = xmlOutputBufferCreateFilename(f.c_str(), nullptr, 6);
    ASSERT_NE(out, nullptr);
    EXPECT_GT(xmlOutputBufferWrite(out, static_cast<int>(kDoc.size()), kDoc.data()), 0);
    EXPECT_GE(xmlOutputBufferClose(out), 0);
    std::string raw = readAll(f.path());
    ASSERT_GE(raw.size(), 2u);
    // 1F 8B is the gzip signature. It is checked on the raw file because the library's own reader
    // unpacks transparently and would not show whether compression took place.
    EXPECT_EQ(raw.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(raw.size(), kDoc.size());

    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename(f.c_str(), XML_CHAR_ENCODING_NONE);
    EXPECT_TRUE(drain(in) == kDoc);
    EXPECT_EQ(in->compressed, 1);
    xmlFreeParserInputBuffer(in);
}

TEST(OutputStreams, UnwritablePathRaisesTheErrnoCode) {
    Reports reports;
    EXPECT_EQ(xmlOutputBufferCreateFilename("/nonexistent/dir/out.xml", nullptr, 0), nullptr);
    EXPECT_TRUE(reports.has(1524, "No such file or directory"));
    EXPECT_EQ(reports.items.back().domain, XML_DOMAIN_IO);
    EXPECT_EQ(reports.items.back().extra1, "/nonexistent/dir/out.xml");
}

TEST(Registries, NewestFirstFifteenAtMostAndCleanup) {
    // The registry is shared state, so the test empties it first; the indices expected below
    // depend on that.
    xmlCleanupInputCallbacks();
    EXPECT_EQ(xmlPopInputCallbacks(), -1);
    // Static, because the callbacks must be plain function pointers: a lambda converts to one only
    // without captures, and a static can be used without capturing it.
    static std::string seen;
    auto match = [](const char *name) { return std::strncmp(name, "mine:", 5) == 0 ? 1 : 0; };
    auto open = [](const char *name) -> void * {
        seen = name;
        // Ownership goes to the stream, whose close callback deletes the source when the stream is
        // freed.
        return new StringSource{"<mine/>", 0, 100};
    };
    auto close = [](void *ctx) {
        delete static_cast<StringSource *>(ctx);
        return 0;
    };
    xmlRegisterDefaultInputCallbacks();
    // The defaults take slots 0 to 3, so the first handler of our own gets index 4.
    EXPECT_EQ(xmlRegisterInputCallbacks(match, open, StringSource::read, close), 4);
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename("mine:x", XML_CHAR_ENCODING_NONE);
    EXPECT_EQ(drain(in), "<mine/>");
    EXPECT_EQ(seen, "mine:x");
    xmlFreeParserInputBuffer(in);
    // Fills slots 5 to 14, which makes fifteen handlers; the next registration is refused with -1.
    // Popping returns the index it frees, so the loop below counts from 14 down to 4.
    for (int i = 5; i < 15; ++i) EXPECT_EQ(xmlRegisterInputCallbacks(match, open, StringSource::read, close), i);
    EXPECT_EQ(xmlRegisterInputCallbacks(match, open, StringSource::read, close), -1);
    for (int i = 14; i >= 4; --i) EXPECT_EQ(xmlPopInputCallbacks(), i);

    // A table set up by registration gets no defaults later.
    xmlCleanupInputCallbacks();
    EXPECT_EQ(xmlRegisterInputCallbacks(match, open, StringSource::read, close), 0);
    xmlRegisterDefaultInputCallbacks();
    // Index 0 proves that our handler was alone in the table and that the request for defaults
    // added nothing.
    EXPECT_EQ(xmlPopInputCallbacks(), 0);
    // Puts the defaults back, since later tests open files by name through this registry.
    xmlCleanupInputCallbacks();
    xmlRegisterDefaultInputCallbacks();

    xmlCleanupOutputCallbacks();
    xmlRegisterHTTPPostCallbacks();
    // Popping returns the freed index, so 2 means that slots 0 to 2 were filled by the one call on
    // an empty table.
    EXPECT_EQ(xmlPopOutputCallbacks(), 2);
    xmlCleanupOutputCallbacks();
    xmlRegisterDefaultOutputCallbacks();
}

TEST(Registries, PerThreadConstructors) {
    static int calls;
    calls = 0;
    auto mine = [](const char *, int) -> xmlParserInputBufferPtr {
        ++calls;
        return nullptr;
    };
    // The setter returns the constructor that was in force. It is never null, even before anything
    // was set, so it can be called directly further down.
    xmlParserInputBufferCreateFilenameFunc old = xmlParserInputBufferCreateFilenameDefault(mine);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(xmlParserInputBufferCreateFilename("x", XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(calls, 1);
    // Passing null brings back the built-in constructor and returns the replaced one.
    EXPECT_EQ(xmlParserInputBufferCreateFilenameDefault(nullptr), mine);
    TempFile f("<x/>");
    xmlParserInputBufferPtr in = old(f.c_str(), XML_CHAR_ENCODING_NONE);
    EXPECT_EQ(drain(in), "<x/>");
    xmlFreeParserInputBuffer(in);

    xmlOutputBufferCreateFilenameFunc oldOut = xmlOutputBufferCreateFilenameDefault(nullptr);
    EXPECT_EQ(oldOut, &__xmlOutputBufferCreateFilename);
}

TEST(Loader, NoNetworkLoaderRefusesHttpAndLoadsFiles) {
    Reports reports;
    // Value-initialised on the stack, so every field starts at zero. No parser teardown runs for
    // it, so whatever the loaders store in it has to be released by hand at the end of the test.
    xmlParserCtxt ctxt{};
    EXPECT_EQ(xmlNoNetExternalEntityLoader("http://example.org/a.dtd", nullptr, &ctxt), nullptr);
    EXPECT_TRUE(reports.has(1543, "Attempt to load network entity http://example.org/a.dtd"));
    EXPECT_EQ(xmlNoNetExternalEntityLoader("FTP://example.org/a.dtd", nullptr, &ctxt), nullptr);

    // The default loader refuses the network too once the context says so.
    reports.items.clear();
    ctxt.options = ostrel::io::kParseNoNet;
    EXPECT_EQ(xmlLoadExternalEntity("http://example.org/b.dtd", nullptr, &ctxt), nullptr);
    EXPECT_TRUE(reports.has(1543, "http://example.org/b.dtd"));
    // The flag must survive the call, or a later entity loaded through the same context could
    // reach the network.
    EXPECT_EQ(ctxt.options, ostrel::io::kParseNoNet);

    TempFile f("<!ELEMENT a EMPTY>");
    xmlParserInputPtr input = xmlNoNetExternalEntityLoader(f.c_str(), nullptr, &ctxt);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->filename, f.c_str());
    EXPECT_EQ(drain(input->buffer), "<!ELEMENT a EMPTY>");
    ostrel::seam::freeInputStream(input);
    xmlResetError(&ctxt.lastError);
    // The parser's file input records the first directory on the context.
    xmlFree(const_cast<char *>(ctxt.baseDirectory));
}

TEST(Loader, MissingFileIsALoaderError) {
    Reports reports;
    xmlParserCtxt ctxt{};
    EXPECT_EQ(xmlLoadExternalEntity("/nonexistent/x.dtd", nullptr, &ctxt), nullptr);
    ASSERT_FALSE(reports.items.empty());
    // A reference into the vector, good until the next report is stored, since growth may move the
    // items. The checks after the next load call back() afresh for that reason.
    const auto &e = reports.items.back();
    EXPECT_EQ(e.domain, XML_DOMAIN_IO);
    EXPECT_EQ(e.code, 1549);
    EXPECT_EQ(e.level, XML_LEVEL_WARNING);
    EXPECT_EQ(e.message, "failed to load external entity \"/nonexistent/x.dtd\"\n");

    // Validation raises the same failure from a warning to an error. With no URL given, the
    // message falls back to the public identifier.
    ctxt.validate = 1;
    EXPECT_EQ(xmlLoadExternalEntity(nullptr, "-//X//Y", &ctxt), nullptr);
    EXPECT_EQ(reports.items.back().level, XML_LEVEL_ERROR);
    EXPECT_EQ(reports.items.back().message, "failed to load external entity \"-//X//Y\"\n");

    // A stopped parser reports nothing more.
    reports.items.clear();
    ctxt.saxDisabled = 1;
    ctxt.state = XML_PARSER_EOF;
    __xmlLoaderErr(&ctxt, "x %s\n", "y");
    EXPECT_TRUE(reports.items.empty());

    xmlExternalEntityLoader old = xmlGetExternalEntityLoader();
    static std::string gotUrl;
    // Stands in for the default loader to record the name it is handed. Returning null makes the
    // load itself yield null. The setting outlasts the test unless undone, hence the old loader is
    // put back below.
    xmlSetExternalEntityLoader([](const char *url, const char *, xmlParserCtxtPtr) -> xmlParserInputPtr {
        gotUrl = url ? url : "(null)";
        return nullptr;
    });
    // A name that is no local file reaches the loader in canonical form;
    // an existing file as given.
    const char *name = "/nonexistent/a b.dtd";
    xmlChar *canonic = xmlCanonicPath(reinterpret_cast<const xmlChar *>(name));
    EXPECT_EQ(xmlLoadExternalEntity(name, nullptr, nullptr), nullptr);
    EXPECT_EQ(gotUrl, reinterpret_cast<const char *>(canonic));
    xmlFree(canonic);
    // This name also contains a space, but the file exists, so it must arrive unchanged.
    TempFile f("x", " b.dtd");
    EXPECT_EQ(xmlLoadExternalEntity(f.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(gotUrl, f.path());
    xmlSetExternalEntityLoader(old);
    xmlResetError(&ctxt.lastError);
    EXPECT_EQ(xmlGetExternalEntityLoader(), old);
}

TEST(IoErrors, ErrnoCodesAndTexts) {
    Reports reports;
    struct {
        int err, code;
        const char *text;
    } cases[] = {{ENOENT, 1524, "No such file or directory"}, {EACCES, 1501, "Permission denied"},
                 {EAFNOSUPPORT, 1556, "unknown address family"}, {12345, 1500, "Unknown IO error"}};
    for (const auto &c : cases) {
        // Set directly before the call, because a code of 0 asks for the code to be derived from
        // errno. The value 12345 has no mapping and ends in the general code 1500.
        errno = c.err;
        __xmlIOErr(XML_DOMAIN_IO, 0, "/some/path");
        ASSERT_FALSE(reports.items.empty());
        EXPECT_EQ(reports.items.back().code, c.code);
        EXPECT_EQ(reports.items.back().message, c.text);
        EXPECT_EQ(reports.items.back().extra1, "/some/path");
    }
    size_t n = reports.items.size();
    errno = 0;
    // With both the code and errno at 0 there is nothing to report, so the count must not move. An
    // explicit code, as in the next call, is reported regardless.
    __xmlIOErr(XML_DOMAIN_IO, 0, "x");
    EXPECT_EQ(reports.items.size(), n);
    __xmlIOErr(XML_DOMAIN_IO, 1543, "http://h/");
    EXPECT_EQ(reports.items.back().message, "Attempt to load network entity http://h/");
}

TEST(IoAllocation, CreationReadingAndWritingFailCleanly) {
    TempFile gz(gzipMember(kDoc));
    const std::string wide = utf16le(kDoc);
    xmlCharEncodingHandlerPtr latin1 = xmlFindCharEncodingHandler("ISO-8859-1");
    const std::string text = "<p>caf\xc3\xa9 \xe2\x82\xac</p>";
    // Each body must survive a failure at any allocation: it returns early on null, releases all
    // it obtained, and checks results only in runs where no failure was hit.
    std::vector<std::pair<const char *, std::function<void(AllocFailHooks &)>>> bodies = {
        {"memory stream",
         [&](AllocFailHooks &) {
             xmlParserInputBufferPtr in =
                 xmlParserInputBufferCreateMem(kDoc.data(), static_cast<int>(kDoc.size()), XML_CHAR_ENCODING_NONE);
             xmlFreeParserInputBuffer(in);
         }},
        {"decoding push",
         [&](AllocFailHooks &h) {
             xmlParserInputBufferPtr in = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_UTF16LE);
             if (!in) return;
             int n = xmlParserInputBufferPush(in, static_cast<int>(wide.size()), wide.data());
             if (!h.hitFailure()) {
                EXPECT_GT(n, 0);
            }
             xmlFreeParserInputBuffer(in);
         }},
        {"gzip file read",
         [&](AllocFailHooks &h) {
             xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename(gz.c_str(), XML_CHAR_ENCODING_NONE);
             if (!in) return;
             std::string got = drain(in);
             if (!h.hitFailure()) {
                EXPECT_TRUE(got == kDoc);
            }
             xmlFreeParserInputBuffer(in);
         }},
        {"encoded write",
         [&](AllocFailHooks &h) {
             xmlBufferPtr mem = xmlBufferCreate();
             if (!mem) return;
             xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(mem, latin1);
             if (out) {
                 // Results are ignored on purpose: after a failed write, the following calls and
                 // the close still run, so a stream in its error state has to accept them and
                 // release its memory.
                 xmlOutputBufferWriteString(out, text.c_str());
                 xmlOutputBufferWriteEscape(out, reinterpret_cast<const xmlChar *>("a<b"), nullptr);
                 int r = xmlOutputBufferClose(out);
                 if (!h.hitFailure()) {
                EXPECT_GT(r, 0);
            }
             }
             xmlBufferFree(mem);
         }},
    };
    xmlSetGenericErrorFunc(nullptr, silent);
    for (auto &b : bodies) {
        SCOPED_TRACE(b.first);
        AllocFailHooks hooks;
        // The sweep passes a growing n, and each run arms a failure at that allocation before
        // running the body, so the failure point moves through the whole body.
        SweepResult r = allocFailSweep([&](size_t n) {
            hooks.failAt(n);
            b.second(hooks);
        });
        EXPECT_GT(r.runs, 0u);
        EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
        // Code 2 is the out-of-memory error, so the failures must have been reported as such.
        EXPECT_EQ(r.lastErrorCode, 2);
    }
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

namespace {
// Global because the handler is registered with a null context and has nowhere else to count.
int gNoMemory = 0;
void countNoMemory(void *, xmlErrorPtr e) {
    if (e->code == 2) ++gNoMemory;
}
}  // namespace

// A stream that cannot be created is reported once, whichever allocation
// failed.
TEST(InputBufferAlloc, OneReportPerFailure) {
    xmlSetStructuredErrorFunc(nullptr, countNoMemory);
    for (size_t n = 1; n <= 3; ++n) {
        gNoMemory = 0;
        xmlParserInputBufferPtr b;
        {
            // The inner scope ends the hooks before the expectations run, so those work with
            // normal allocation.
            ostrel::test::AllocFailHooks hooks;
            hooks.failAt(n);
            b = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_UTF16LE);
            // When n exceeds the number of allocations the call makes, nothing fails: the stream
            // is real, gets freed, and the loop ends early.
            if (!hooks.hitFailure()) {
                xmlFreeParserInputBuffer(b);
                break;
            }
        }
        EXPECT_EQ(b, nullptr) << n;
        // Exactly one: a failure in a nested allocation must not be reported again by the function
        // that called it.
        EXPECT_EQ(gNoMemory, 1) << n;
        xmlFreeParserInputBuffer(b);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}
