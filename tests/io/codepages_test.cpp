// The code pages and East Asian encodings beyond the registry: every mapped
// character round-trips, names in common use find them, real samples
// decode, documents declaring them parse (whole and in chunks), and output
// through them re-parses.
#include <ostrel/encoding.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include "io/encoding.hpp"
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string utf8Of(uint32_t cp) {
    xmlChar b[4];
    int n = ostrel::encodeUtf8(b, cp);
    return std::string(reinterpret_cast<char *>(b), static_cast<size_t>(n));
}

// Runs one converter over the whole input; the result code, and the
// output in *res when every byte was consumed.
int convert(xmlCharEncodingInputFunc f, const std::string &in, std::string *res) {
    unsigned char out[64];
    int outlen = sizeof out;
    int inlen = static_cast<int>(in.size());
    int r = f(out, &outlen, reinterpret_cast<const unsigned char *>(in.data()), &inlen);
    if (r < 0) return r;
    if (inlen != static_cast<int>(in.size())) return -100;
    res->assign(reinterpret_cast<char *>(out), static_cast<size_t>(outlen));
    return r;
}

// The handler a document declaring `name` gets.
xmlCharEncodingHandlerPtr handler(const char *name) {
    xmlCharEncodingHandlerPtr h = ostrel::enc::findDeclaredEncoding(name);
    EXPECT_NE(h, nullptr) << name;
    return h;
}

struct Coverage {
    const char *name;
    uint32_t last;     // highest code point tried
    long characters;   // characters of the source tables that map both ways
};

// Every code point the encoding maps encodes, decodes back to itself, and
// the number of them equals the source tables' count; every byte sequence
// that decodes encodes back to a sequence that decodes to the same
// character.
TEST(Codepages, EveryMappedCharacterRoundTrips) {
    const Coverage table[] = {
        {"WINDOWS-1250", 0xFFFF, 123 - 0}, {"WINDOWS-1251", 0xFFFF, 127}, {"WINDOWS-1252", 0xFFFF, 123},
        {"WINDOWS-1253", 0xFFFF, 111}, {"WINDOWS-1254", 0xFFFF, 121}, {"WINDOWS-1255", 0xFFFF, 105},
        {"WINDOWS-1256", 0xFFFF, 128}, {"WINDOWS-1257", 0xFFFF, 116}, {"WINDOWS-1258", 0xFFFF, 119},
        {"KOI8-R", 0xFFFF, 128}, {"KOI8-U", 0xFFFF, 128}, {"MACINTOSH", 0xFFFF, 128},
        {"SHIFT_JIS", 0xFFFF, 6942}, {"EUC-JP", 0xFFFF, 13008}, {"GBK", 0xFFFF, 21791},
        {"BIG5", 0xFFFF, 13706}, {"EUC-KR", 0xFFFF, 8225}, {"GB18030", 0x10FFFF, 1111936},
    };
    for (const Coverage &c : table) {
        SCOPED_TRACE(c.name);
        xmlCharEncodingHandlerPtr h = handler(c.name);
        ASSERT_NE(h, nullptr);
        long mapped = 0;
        for (uint32_t cp = 0x80; cp <= c.last; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000) continue;
            std::string u = utf8Of(cp), enc, back;
            if (convert(h->output, u, &enc) < 0) continue;
            ASSERT_GT(convert(h->input, enc, &back), 0) << std::hex << cp;
            ASSERT_EQ(back, u) << std::hex << cp;
            ++mapped;
        }
        EXPECT_EQ(mapped, c.characters);
        // Byte sequences: every one- and two-byte form.
        for (unsigned a = 0x80; a < 0x100; ++a) {
            for (unsigned b = 0; b < (a == 0x80 ? 1u : 0x100u); ++b) {
                std::string seq(1, static_cast<char>(a)), u, enc, back;
                if (b) seq += static_cast<char>(b);
                if (convert(h->input, seq, &u) <= 0) continue;
                ASSERT_GT(convert(h->output, u, &enc), 0);
                ASSERT_GT(convert(h->input, enc, &back), 0);
                ASSERT_EQ(back, u);
            }
        }
    }
}

struct Sample {
    const char *name;
    const char *bytes;
    const char *utf8;
};

// Each encoding under a common name, decoding a sample produced by an
// independent converter.
const Sample kSamples[] = {
    {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x41\xB6\xC0\xB6\xC5", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x81\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85"},
    {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA1\xA2\x8E\xB6\x8E\xC0\x8E\xB6\x8E\xC5\xA1\xA2\x8F\xB0\xA1", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x81\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85\xE3\x80\x81\xE4\xB8\x82"},
    {"ISO-2022-JP", "\x1B\x24\x42\x46\x7C\x4B\x5C\x38\x6C\x1B\x28\x42\x20\x61\x6E\x64\x20\x41\x53\x43\x49\x49\x20\x1B\x24\x42\x25\x46\x25\x2D\x25\x39\x25\x48\x1B\x28\x42", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\x20\x61\x6E\x64\x20\x41\x53\x43\x49\x49\x20\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
    {"GB2312", "\xD6\xD0\xCE\xC4\xCE\xC4\xB1\xBE", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC"},
    {"GBK", "\xD6\xD0\xCE\xC4\xCE\xC4\xB1\xBE\xA3\xAC\xB7\xB1\xF3\x77", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC\xEF\xBC\x8C\xE7\xB9\x81\xE9\xAB\x94"},
    {"GB18030", "\xD6\xD0\xCE\xC4\x20\xA8\xA6\x20\x94\x39\xFC\x36", "\xE4\xB8\xAD\xE6\x96\x87\x20\xC3\xA9\x20\xF0\x9F\x98\x80"},
    {"Big5", "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"},
    {"EUC-KR", "\xC7\xD1\xB1\xB9\xBE\xEE\x20\xC5\xD8\xBD\xBA\xC6\xAE", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\x20\xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8"},
    {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4\x2C\x20\xCD\xC9\xD2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x2C\x20\xD0\xBC\xD0\xB8\xD1\x80"},
    {"KOI8-U", "\xF0\xD2\xC9\xD7\xA6\xD4\x2C\x20\xAD\xC1\xCE\xCF\xCB", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82\x2C\x20\xD2\x91\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xBA"},
    {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"windows-1252", "\x63\x61\x66\xE9\x20\x93\x71\x75\x6F\x74\x65\x64\x94\x20\x80", "\x63\x61\x66\xC3\xA9\x20\xE2\x80\x9C\x71\x75\x6F\x74\x65\x64\xE2\x80\x9D\x20\xE2\x82\xAC"},
    {"windows-1250", "\x50\xF8\xED\x6C\x69\x9A\x20\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD", "\x50\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1\x20\xC5\xBE\x6C\x75\xC5\xA5\x6F\x75\xC4\x8D\x6B\xC3\xBD"},
    {"windows-1253", "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
    {"windows-1254", "\x54\xFC\x72\x6B\xE7\x65\x20\xF0\xFD\xFE", "\x54\xC3\xBC\x72\x6B\xC3\xA7\x65\x20\xC4\x9F\xC4\xB1\xC5\x9F"},
    {"windows-1255", "\xF2\xE1\xF8\xE9\xFA", "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA"},
    {"windows-1256", "\xC7\xE1\xDA\xD1\xC8\xED\xC9", "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9"},
    {"windows-1257", "\x4C\x69\x65\x74\x75\x76\x69\xF8\x20\xE0\xE8\xE6", "\x4C\x69\x65\x74\x75\x76\x69\xC5\xB3\x20\xC4\x85\xC4\x8D\xC4\x99"},
    {"windows-1258", "\x54\x69\xEA\xEC\x6E\x67", "\x54\x69\xC3\xAA\xCC\x81\x6E\x67"},
    {"macintosh", "\x63\x61\x66\x8E\x20\xC4", "\x63\x61\x66\xC3\xA9\x20\xC6\x92"},
    {"latin1", "\x63\x61\x66\xE9", "\x63\x61\x66\xC3\xA9"},
};

TEST(Codepages, SamplesDecode) {
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.name);
        xmlCharEncodingHandlerPtr h = handler(s.name);
        ASSERT_NE(h, nullptr);
        std::string out;
        ASSERT_GT(convert(h->input, s.bytes, &out), 0);
        EXPECT_EQ(out, s.utf8);
    }
}

TEST(Codepages, NamesInCommonUse) {
    const struct {
        const char *asked, *found;
    } names[] = {
        {"cp1252", "WINDOWS-1252"},
        {"Windows-1251", "WINDOWS-1251"}, {"koi8-r", "KOI8-R"},  {"x-mac-roman", "MACINTOSH"},
        {"Shift_JIS", "SHIFT_JIS"}, {"sjis", "SHIFT_JIS"},       {"euc-jp", "EUC-JP"},
        {"iso-2022-jp", "ISO-2022-JP"}, {"gb2312", "GBK"},       {"GB18030", "GB18030"},
        {"big5", "BIG5"},          {"euc-kr", "EUC-KR"},
    };
    for (const auto &n : names) {
        xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(n.asked);
        ASSERT_NE(h, nullptr) << n.asked;
        EXPECT_STREQ(h->name, n.found) << n.asked;
    }
    EXPECT_EQ(xmlFindCharEncodingHandler("windows-9999"), nullptr);
    // Other names of the registry's handlers serve declarations only; the
    // public lookup answers them through the alias table.
    EXPECT_EQ(xmlFindCharEncodingHandler("latin1"), nullptr);
    EXPECT_STREQ(handler("latin1")->name, "ISO-8859-1");
    EXPECT_STREQ(handler("Latin-9")->name, "ISO-8859-15");
    EXPECT_EQ(ostrel::enc::findDeclaredEncoding("latin99"), nullptr);
    // The enumeration reaches the Japanese converters too.
    ASSERT_NE(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_SHIFT_JIS), nullptr);
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EUC_JP)->name, "EUC-JP");
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_2022_JP)->name, "ISO-2022-JP");
}

int copyIn(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    int n = std::min(*outlen, *inlen);
    std::memcpy(out, in, static_cast<size_t>(n));
    *outlen = *inlen = n;
    return n;
}

// A handler an application registers under one of these names wins over
// the built-in converter.
TEST(Codepages, ApplicationHandlerWins) {
    xmlCharEncodingHandlerPtr mine = xmlNewCharEncodingHandler("KOI8-U", copyIn, copyIn);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(xmlFindCharEncodingHandler("koi8-u"), mine);
    xmlCleanupCharEncodingHandlers();
    xmlInitCharEncodingHandlers();
    EXPECT_NE(xmlFindCharEncodingHandler("koi8-u"), nullptr);
    EXPECT_NE(xmlFindCharEncodingHandler("koi8-u")->input, copyIn);
}

std::string rootText(xmlDocPtr doc) {
    xmlChar *t = xmlNodeGetContent(xmlDocGetRootElement(doc));
    std::string s = t ? reinterpret_cast<char *>(t) : "";
    xmlFree(t);
    return s;
}

std::string declared(const Sample &s) {
    return std::string("<?xml version='1.0' encoding='") + s.name + "'?>\n<t>" + s.bytes + "</t>\n";
}

// Documents declaring each encoding parse from memory and in chunks of
// every size from 1 to 7 bytes (a chunk then ends inside nearly every
// multi-byte sequence and escape), and saving through the encoding
// re-parses to the same text.
TEST(Codepages, DocumentsParseWholeAndInChunks) {
    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.name);
        std::string doc = declared(s);
        xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "s.xml", nullptr, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(rootText(d), s.utf8);

        xmlChar *saved = nullptr;
        int len = 0;
        xmlDocDumpMemoryEnc(d, &saved, &len, handler(s.name)->name);
        ASSERT_NE(saved, nullptr);
        xmlDocPtr again = xmlReadMemory(reinterpret_cast<char *>(saved), len, "s.xml", nullptr, 0);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(rootText(again), s.utf8);
        xmlFreeDoc(again);
        xmlFree(saved);
        xmlFreeDoc(d);

        for (size_t chunk = 1; chunk <= 7; ++chunk) {
            xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "s.xml");
            ASSERT_NE(ctxt, nullptr);
            for (size_t i = 0; i < doc.size(); i += chunk)
                xmlParseChunk(ctxt, doc.data() + i, static_cast<int>(std::min(chunk, doc.size() - i)), 0);
            xmlParseChunk(ctxt, nullptr, 0, 1);
            EXPECT_TRUE(ctxt->wellFormed) << chunk;
            if (ctxt->document) {
                EXPECT_EQ(rootText(ctxt->document), s.utf8) << chunk;
                xmlFreeDoc(ctxt->document);
            }
            xmlFreeParserCtxt(ctxt);
        }
    }
}

// Text no encoding here can hold goes out as character references.
TEST(Codepages, UnmappableOutputBecomesReferences) {
    const char doc[] = "<t>\xE2\x82\xAC \xF0\x9F\x98\x80</t>";  // U+20AC, U+1F600
    xmlDocPtr d = xmlReadMemory(doc, sizeof doc - 1, "u.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    for (const char *enc : {"KOI8-R", "SHIFT_JIS", "ISO-2022-JP", "EUC-KR"}) {
        xmlChar *saved = nullptr;
        int len = 0;
        xmlDocDumpMemoryEnc(d, &saved, &len, enc);
        ASSERT_NE(saved, nullptr) << enc;
        std::string out(reinterpret_cast<char *>(saved), static_cast<size_t>(len));
        EXPECT_NE(out.find("&#128512;"), std::string::npos) << enc << out;
        xmlFree(saved);
    }
    xmlFreeDoc(d);
}

// Bytes an encoding does not define are refused, not skipped.
TEST(Codepages, UndefinedBytesAreErrors) {
    const struct {
        const char *name;
        const char *bytes;
    } bad[] = {
        {"WINDOWS-1252", "\x81"}, {"SHIFT_JIS", "\x85\x40"}, {"EUC-KR", "\xA1\x20"},
        {"GB18030", "\x81\x30\x20\x30"}, {"ISO-2022-JP", "\x1B$B\x22\x2F\x1B(B"}, {"ISO-2022-JP", "\x1B(Z"},
    };
    for (const auto &b : bad) {
        std::string doc = std::string("<?xml version='1.0' encoding='") + b.name + "'?><t>" + b.bytes + "</t>";
        xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "b.xml", nullptr,
                                    XML_PARSE_NO_ERRORS);
        EXPECT_EQ(d, nullptr) << b.name;
        xmlFreeDoc(d);
    }
}

}  // namespace
