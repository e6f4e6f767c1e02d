// xmlByteConsumed: the position in the input's own bytes, with and without
// a decoder, read from inside the parse.
#include <ostrel/encoding.h>
#include <ostrel/parser.h>
#include <ostrel/sax2.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Probe {
    long atB = -2;
    long atEnd = -2;
};

void onStart(void *ctx, const xmlChar *localname, const xmlChar *, const xmlChar *, int, const xmlChar **, int,
             int, const xmlChar **) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (localname[0] == 'b') static_cast<Probe *>(ctxt->appPrivate)->atB = xmlByteConsumed(ctxt);
}

void onEnd(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<Probe *>(ctxt->appPrivate)->atEnd = xmlByteConsumed(ctxt);
}

Probe probe(const std::string &bytes) {
    Probe p;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlSAXVersion(ctxt->saxHandler, 2);
    ctxt->saxHandler->startElementNs = onStart;
    ctxt->saxHandler->endDocument = onEnd;
    ctxt->appPrivate = &p;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), int(bytes.size()), "c.xml", nullptr, 0);
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return p;
}

std::string utf16le(const std::string &ascii) {
    std::string s = "\xFF\xFE";
    for (char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

TEST(ByteConsumed, CountsInTheInputsOwnBytes) {
    EXPECT_EQ(xmlByteConsumed(nullptr), -1);
    xmlParserCtxtPtr idle = xmlNewParserCtxt();
    EXPECT_EQ(xmlByteConsumed(idle), -1);  // no input yet
    xmlFreeParserCtxt(idle);

    // Without a decoder: the UTF-8 offset itself.
    const std::string plain = "<a>x\xC3\xA9<b/>tail</a>";
    Probe u = probe(plain);
    EXPECT_GT(u.atB, 0);
    EXPECT_LT(u.atB, long(plain.size()));
    EXPECT_EQ(u.atEnd, long(plain.size()));

    // ISO-8859-1 holds the é in one byte: every later position is one less.
    const std::string latinDecl = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    Probe l = probe(latinDecl + "<a>x\xE9<b/>tail</a>");
    EXPECT_EQ(l.atB, u.atB - 1 + long(latinDecl.size()));
    EXPECT_EQ(l.atEnd, long(latinDecl.size() + plain.size() - 1));

    // UTF-16: two bytes a character, after the byte order mark.
    const std::string ascii = "<a>xy<b/>tail</a>";
    Probe a = probe(ascii);
    Probe w = probe(utf16le(ascii));
    EXPECT_EQ(w.atB, 2 + 2 * a.atB);
    EXPECT_EQ(w.atEnd, long(2 + 2 * ascii.size()));
}

}  // namespace
