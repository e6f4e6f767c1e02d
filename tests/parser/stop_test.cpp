// Stopping the parser from inside each callback: the grammar still holds
// pointers into the input window when the callback returns, so the stop must
// not release it early.  Run under AddressSanitizer, a premature release
// shows up as a use after free.
#include <gtest/gtest.h>
#include <ostrel/parser.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <string>

namespace {

xmlParserCtxtPtr ctx(void *p) { return static_cast<xmlParserCtxtPtr>(p); }

// Each stopper calls the tree builder first so the document under
// construction stays consistent, then stops.
void sStartDocument(void *c) {
    xmlSAX2StartDocument(c);
    xmlStopParser(ctx(c));
}
void sEndDocument(void *c) {
    xmlSAX2EndDocument(c);
    xmlStopParser(ctx(c));
}
void sInternalSubset(void *c, const xmlChar *n, const xmlChar *e, const xmlChar *s) {
    xmlSAX2InternalSubset(c, n, e, s);
    xmlStopParser(ctx(c));
}
void sStartElementNs(void *c, const xmlChar *l, const xmlChar *p, const xmlChar *u, int nn,
                     const xmlChar **ns, int na, int nd, const xmlChar **a) {
    xmlSAX2StartElementNs(c, l, p, u, nn, ns, na, nd, a);
    xmlStopParser(ctx(c));
}
void sEndElementNs(void *c, const xmlChar *l, const xmlChar *p, const xmlChar *u) {
    xmlSAX2EndElementNs(c, l, p, u);
    xmlStopParser(ctx(c));
}
void sCharacters(void *c, const xmlChar *s, int n) {
    xmlSAX2Characters(c, s, n);
    xmlStopParser(ctx(c));
}
void sCdata(void *c, const xmlChar *s, int n) {
    xmlSAX2CDataBlock(c, s, n);
    xmlStopParser(ctx(c));
}
void sComment(void *c, const xmlChar *s) {
    xmlSAX2Comment(c, s);
    xmlStopParser(ctx(c));
}
void sPI(void *c, const xmlChar *t, const xmlChar *d) {
    xmlSAX2ProcessingInstruction(c, t, d);
    xmlStopParser(ctx(c));
}

struct Slot {
    const char *name;
    void (*install)(xmlSAXHandler *h);
};

const Slot kSlots[] = {
    {"startDocument", [](xmlSAXHandler *h) { h->startDocument = sStartDocument; }},
    {"endDocument", [](xmlSAXHandler *h) { h->endDocument = sEndDocument; }},
    {"internalSubset", [](xmlSAXHandler *h) { h->internalSubset = sInternalSubset; }},
    {"startElementNs", [](xmlSAXHandler *h) { h->startElementNs = sStartElementNs; }},
    {"endElementNs", [](xmlSAXHandler *h) { h->endElementNs = sEndElementNs; }},
    {"characters", [](xmlSAXHandler *h) { h->characters = sCharacters; }},
    {"cdataBlock", [](xmlSAXHandler *h) { h->cdataBlock = sCdata; }},
    {"comment", [](xmlSAXHandler *h) { h->comment = sComment; }},
    {"processingInstruction", [](xmlSAXHandler *h) { h->processingInstruction = sPI; }},
};

TEST(StopParser, FromEveryCallbackLeavesNoDanglingWindow) {
    // Long runs make the window grow and shrink around the callbacks.
    std::string doc = "<?xml version='1.0'?>\n<!DOCTYPE r>\n<!--" + std::string(3000, 'c') +
                      "-->\n<r a='1' b='&amp;'>" + std::string(5000, 't') + "<![CDATA[" +
                      std::string(3000, 'd') + "]]><?pi " + std::string(3000, 'p') +
                      "?><e x='y'/>tail</r>\n";
    for (const Slot &slot : kSlots) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        ASSERT_NE(ctxt, nullptr);
        xmlSAXVersion(ctxt->saxHandler, 2);
        slot.install(ctxt->saxHandler);
        xmlDocPtr d = xmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()),
                                        "stop.xml", nullptr, 0);
        // A stopped parse is not a complete document; whatever was built is
        // released either with the result or with the context.
        if (d) xmlFreeDoc(d);
        EXPECT_EQ(ctxt->state, XML_PARSER_EOF) << slot.name;
        if (ctxt->document) {
            xmlFreeDoc(ctxt->document);
            ctxt->document = nullptr;
        }
        xmlFreeParserCtxt(ctxt);
    }
}

}  // namespace
