// The push parser against the memory parse: a document pushed in chunks of
// any size, or cut in two at any byte, gives the same SAX events (with
// their line and column), the same errors and the same tree.
#include <gtest/gtest.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <string>
#include <vector>

namespace {

// The events of one parse, one line each.  Adjacent text events are
// joined: how a run of text is cut into callbacks is not part of the
// contract, its bytes and order are.
struct Log {
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<std::string> lines;

    static std::string str(const xmlChar *s) {
        return s ? reinterpret_cast<const char *>(s) : "(null)";
    }
    std::string where() const {
        return "@" + std::to_string(ctxt->input->line) + ":" + std::to_string(ctxt->input->column);
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
    void text(char kind, const xmlChar *s, int len) {
        std::string t(reinterpret_cast<const char *>(s), static_cast<size_t>(len));
        if (!lines.empty() && lines.back()[0] == kind)
            lines.back() += t;
        else
            lines.push_back(std::string(1, kind) + t);
    }
    std::string joined() const {
        std::string all;
        for (const std::string &l : lines) all += l + "\n";
        return all;
    }
};

// The reports of the broken documents go to the log, not to stderr.
void ignore(void *, const char *, ...) {}
struct Quiet {
    Quiet() { xmlSetGenericErrorFunc(nullptr, ignore); }
    ~Quiet() { xmlSetGenericErrorFunc(nullptr, nullptr); }
};

Log *of(void *ctx) { return static_cast<Log *>(ctx); }

// Logs the events; the declarations also go to the default handlers (on
// the parser context) so that entities and attribute defaults take effect.
xmlSAXHandler loggingHandler() {
    xmlSAXHandler h{};
    h.initialized = XML_SAX2_MAGIC;
    h.startDocument = [](void *c) {
        of(c)->add("startDocument");
        xmlSAX2StartDocument(of(c)->ctxt);
    };
    h.endDocument = [](void *c) {
        of(c)->add("endDocument");
        xmlSAX2EndDocument(of(c)->ctxt);
    };
    h.internalSubset = [](void *c, const xmlChar *name, const xmlChar *pub, const xmlChar *sys) {
        of(c)->add("subset " + Log::str(name) + " " + Log::str(pub) + " " + Log::str(sys));
        xmlSAX2InternalSubset(of(c)->ctxt, name, pub, sys);
    };
    h.externalSubset = [](void *c, const xmlChar *name, const xmlChar *, const xmlChar *) {
        of(c)->add("externalSubset " + Log::str(name));
    };
    h.entityDecl = [](void *c, const xmlChar *name, int type, const xmlChar *pub,
                      const xmlChar *sys, xmlChar *content) {
        of(c)->add("entity " + Log::str(name) + " " + std::to_string(type) + " " +
                   Log::str(content));
        xmlSAX2EntityDecl(of(c)->ctxt, name, type, pub, sys, content);
    };
    h.getEntity = [](void *c, const xmlChar *name) {
        return xmlSAX2GetEntity(of(c)->ctxt, name);
    };
    h.getParameterEntity = [](void *c, const xmlChar *name) {
        return xmlSAX2GetParameterEntity(of(c)->ctxt, name);
    };
    h.attributeDecl = [](void *c, const xmlChar *elem, const xmlChar *name, int type, int def,
                         const xmlChar *value, xmlEnumerationPtr tree) {
        of(c)->add("attlist " + Log::str(elem) + " " + Log::str(name) + " " +
                   std::to_string(type) + " " + std::to_string(def) + " " + Log::str(value));
        xmlSAX2AttributeDecl(of(c)->ctxt, elem, name, type, def, value, tree);
    };
    h.elementDecl = [](void *c, const xmlChar *name, int type, xmlElementContentPtr content) {
        of(c)->add("element " + Log::str(name) + " " + std::to_string(type));
        xmlSAX2ElementDecl(of(c)->ctxt, name, type, content);
    };
    h.startElementNs = [](void *c, const xmlChar *local, const xmlChar *prefix,
                          const xmlChar *uri, int nbNs, const xmlChar **ns, int nbAttrs,
                          int nbDefaulted, const xmlChar **attrs) {
        Log *l = of(c);
        std::string s = "<" + Log::str(prefix) + ":" + Log::str(local) + " {" + Log::str(uri) +
                        "} defaulted=" + std::to_string(nbDefaulted);
        for (int i = 0; i < nbNs; i++)
            s += " ns(" + Log::str(ns[2 * i]) + "=" + Log::str(ns[2 * i + 1]) + ")";
        for (int i = 0; i < nbAttrs; i++) {
            const xmlChar **a = attrs + 5 * i;
            s += " " + Log::str(a[1]) + ":" + Log::str(a[0]) + "=[" +
                 std::string(reinterpret_cast<const char *>(a[3]),
                             static_cast<size_t>(a[4] - a[3])) +
                 "]";
        }
        l->add(s + l->where());
    };
    h.endElementNs = [](void *c, const xmlChar *local, const xmlChar *prefix, const xmlChar *) {
        of(c)->add("</" + Log::str(prefix) + ":" + Log::str(local) + of(c)->where());
    };
    h.characters = [](void *c, const xmlChar *s, int len) { of(c)->text('T', s, len); };
    h.ignorableWhitespace = h.characters;
    h.cdataBlock = [](void *c, const xmlChar *s, int len) { of(c)->text('C', s, len); };
    h.reference = [](void *c, const xmlChar *name) { of(c)->add("&" + Log::str(name)); };
    h.comment = [](void *c, const xmlChar *s) { of(c)->add("comment " + Log::str(s)); };
    h.processingInstruction = [](void *c, const xmlChar *target, const xmlChar *data) {
        of(c)->add("pi " + Log::str(target) + " " + Log::str(data) + of(c)->where());
    };
    h.structuredError = [](void *c, xmlErrorPtr e) {
        of(c)->add("error " + std::to_string(e->code) + " " + std::to_string(e->line) + ":" +
                   std::to_string(e->column) + " " + (e->message ? e->message : ""));
    };
    return h;
}

// The event log of the memory parse.
std::string memoryEvents(const std::string &doc) {
    Log log;
    xmlSAXHandler h = loggingHandler();
    log.ctxt = xmlCreateMemoryParserCtxt(doc.data(), static_cast<int>(doc.size()));
    *log.ctxt->saxHandler = h;
    log.ctxt->userData = &log;
    int rc = xmlParseDocument(log.ctxt);
    log.add("wellFormed=" + std::to_string(log.ctxt->wellFormed) + " rc=" +
            std::to_string(rc < 0 ? -1 : rc));
    if (log.ctxt->document) xmlFreeDoc(log.ctxt->document);
    xmlFreeParserCtxt(log.ctxt);
    return log.joined();
}

// The event log of the push parse cut at the given offsets.
std::string pushEvents(const std::string &doc, const std::vector<size_t> &cuts) {
    Log log;
    xmlSAXHandler h = loggingHandler();
    log.ctxt = xmlCreatePushParserCtxt(&h, &log, nullptr, 0, nullptr);
    size_t at = 0;
    int rc = 0;
    for (size_t cut : cuts) {
        rc = xmlParseChunk(log.ctxt, doc.data() + at, static_cast<int>(cut - at), 0);
        at = cut;
    }
    rc = xmlParseChunk(log.ctxt, doc.data() + at, static_cast<int>(doc.size() - at), 1);
    log.add("wellFormed=" + std::to_string(log.ctxt->wellFormed) +
            " rc=" + std::to_string(rc == 0 ? 0 : -1));
    if (log.ctxt->document) xmlFreeDoc(log.ctxt->document);
    xmlFreeParserCtxt(log.ctxt);
    return log.joined();
}

std::vector<size_t> everyN(size_t size, size_t n) {
    std::vector<size_t> cuts;
    for (size_t at = n; at < size; at += n) cuts.push_back(at);
    return cuts;
}

std::string dump(xmlDocPtr doc) {
    if (!doc) return "(no document)";
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    std::string s(reinterpret_cast<char *>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    xmlFreeDoc(doc);
    return s;
}

// The tree the default handlers build from the chunks.
std::string pushTree(const std::string &doc, const std::vector<size_t> &cuts) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    size_t at = 0;
    for (size_t cut : cuts) {
        xmlParseChunk(ctxt, doc.data() + at, static_cast<int>(cut - at), 0);
        at = cut;
    }
    xmlParseChunk(ctxt, doc.data() + at, static_cast<int>(doc.size() - at), 1);
    xmlDocPtr d = ctxt->document;
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    return dump(d);
}

// Every construct whose end the push parser waits for: quoted '>' and '['
// in the DOCTYPE head, the internal subset with ']>' inside a literal, a
// comment and a PI, start tags with '>' inside both kinds of quotes,
// CDATA short and longer than one delivered piece, comments, PIs,
// references and carriage returns.  The body is repeated bodyCopies times.
std::string sampleDocument(int bodyCopies = 1) {
    std::string cdata;
    for (int i = 0; i < 40; i++) cdata += "]] > <x a='>'> ]" + std::to_string(i) + "\xc3\xa9 ";
    std::string body;
    for (int i = 0; i < bodyCopies; i++)
        body += "  <item flag=\"gt>\" kind='a'>text &ent; &#233; &amp; \xc3\xa9</item>\r\n"
                "  <item/><item\n/>\n"
                "  <p:e  x = \"1\"   ><![CDATA[ <not> a ]] tag ]]></p:e>\n"
                "  <![CDATA[" +
                cdata +
                "]]>\n"
                "  <!-- comment - with > and - -->\n"
                "  <?target  some ? > data ?>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<!DOCTYPE root SYSTEM \"sys>[id.dtd\" [\n"
           "<!ENTITY ent \"val&#233;ue ]> here\">\n"
           "<!ATTLIST item flag CDATA 'dflt>' kind (a|b) \"b\">\n"
           "<!-- subset comment ]> -->\n"
           "<?spi in the subset ]> ?>\n"
           "<!ELEMENT root ANY>\n"
           "]>\n"
           "<!-- prolog comment -->\n"
           "<?pi data > here?>\n"
           "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"x>y\" p:b='q\">r'\n"
           "      c = '[>]' >\n" +
           body +
           "  text\r\n tail\r"
           "</root>\n"
           "<!-- epilog -->\n"
           "<?epi?>\n";
}

struct Case {
    const char *name;
    std::string doc;
};

std::vector<Case> cases() {
    std::string ok = sampleDocument();
    std::string mismatched = ok;
    mismatched.replace(mismatched.find("</p:e>"), 6, "</p:x>");
    std::string undefined = ok;
    undefined.replace(undefined.find("&amp;"), 5, "&nope;");
    std::string badAttr = ok;
    badAttr.replace(badAttr.find("c = '[>]'"), 9, "c = '[<]'");
    return {{"wellFormed", ok},
            {"mismatchedEndTag", mismatched},
            {"undefinedEntity", undefined},
            {"ltInAttribute", badAttr}};
}

// UTF-16LE with a byte order mark, the declaration saying so.
std::string utf16(std::string utf8) {
    utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
    std::string out = "\xff\xfe";
    auto unit = [&](unsigned u) {
        out += static_cast<char>(u & 0xff);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        int len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        unsigned cp = len == 1 ? c : c & (0x3f >> (len - 1));
        for (int k = 1; k < len; k++) cp = (cp << 6) | (utf8[i + k] & 0x3f);
        i += static_cast<size_t>(len);
        if (cp >= 0x10000) {
            unit(0xd800 + ((cp - 0x10000) >> 10));
            unit(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            unit(cp);
        }
    }
    return out;
}

std::string firstError(const std::string &events) {
    size_t at = events.find("\nerror ");
    return at == std::string::npos ? "" : events.substr(at + 1, events.find('\n', at + 1) - at);
}

// What every split must give: the memory parse's events.  Once a fatal
// error stops the push parser it delivers nothing more, while the memory
// parse goes on reporting text; so for a broken document the reference is
// the push parse of the whole document at once, whose first error must be
// the memory parse's.
std::string reference(const Case &c) {
    std::string memory = memoryEvents(c.doc);
    if (firstError(memory).empty()) return memory;
    std::string whole = pushEvents(c.doc, {});
    EXPECT_EQ(firstError(whole), firstError(memory)) << c.name;
    return whole;
}

TEST(PushChunks, SampleIsWellFormedAndExercisesTheWaits) {
    std::string events = memoryEvents(sampleDocument());
    EXPECT_NE(events.find("wellFormed=1 rc=0"), std::string::npos) << events;
    EXPECT_NE(events.find("x>y"), std::string::npos);
    EXPECT_NE(events.find("attlist item flag"), std::string::npos);
    EXPECT_NE(memoryEvents(utf16(sampleDocument(3))).find("wellFormed=1 rc=0"), std::string::npos);
    EXPECT_GT(sampleDocument(40).size(), 8u * 4096);
}

TEST(PushChunks, EveryChunkSizeGivesTheMemoryParse) {
    Quiet quiet;
    std::vector<size_t> sizes;
    for (size_t n = 1; n <= 64; n++) sizes.push_back(n);
    for (size_t n : {100, 299, 300, 301, 1000, 4096, 65536}) sizes.push_back(n);
    // Beside the small documents: one long enough for the consumed text to
    // be dropped between chunks, and one the parser decodes.
    std::vector<Case> all = cases();
    all.push_back({"long", sampleDocument(40)});
    all.push_back({"utf16", utf16(sampleDocument(3))});
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        const std::string want = reference(c);
        const std::string wantTree = pushTree(c.doc, {});
        for (size_t n : sizes) {
            SCOPED_TRACE(n);
            std::vector<size_t> cuts = everyN(c.doc.size(), n);
            ASSERT_EQ(pushEvents(c.doc, cuts), want);
            ASSERT_EQ(pushTree(c.doc, cuts), wantTree);
        }
    }
}

TEST(PushChunks, TreeOfOneChunkIsTheMemoryTree) {
    std::string doc = sampleDocument();
    EXPECT_EQ(pushTree(doc, {}),
              dump(xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0)));
}

TEST(PushChunks, CutInTwoAtEveryByteGivesTheMemoryParse) {
    Quiet quiet;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string want = reference(c);
        for (size_t at = 1; at < c.doc.size(); at++) {
            SCOPED_TRACE(at);
            ASSERT_EQ(pushEvents(c.doc, {at}), want);
        }
    }
}

}  // namespace
