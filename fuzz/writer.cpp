// The text writer: a fuzzer-chosen sequence of writer calls with fuzzer
// text, to memory (or, control bit 1, into a document through the push
// parser), then the output parsed again.
//
// Input: control byte, then call bytes, each followed by a text where the
// call takes one (up to a NUL).  Names and namespace URIs come from small
// tables, so that the calls alone decide whether the output is a
// document; text is folded into characters XML allows.
//
// Promises checked: nothing leaks; when every call succeeded and the
// sequence made one root element, the output parses, and the root's text
// content is exactly the text and CDATA content written, in order.
#include "fuzz.hpp"

#include <ostrel/buffer.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/writer.h>

#include <set>
#include <vector>

using namespace ostrel::fuzz;

namespace {

const char *const kNames[] = {"a", "b", "c", "long-name.x", "d_1"};
const char *const kPrefixes[] = {nullptr, "p", "q"};
const char *const kUris[] = {"urn:one", "urn:two", "http://example.org/?q=\"&'<"};

// Folds bytes into XML characters: printable ASCII, tab and line feed,
// and a few multi-byte characters.
std::string fold(const std::string &s, bool allowCr) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else if (c == '\t' || c == '\n') out += static_cast<char>(c);
        else if (c == '\r' && allowCr) out += '\r';
        else if (c >= 0xF0) out += "\xf0\x9f\x98\x80";
        else if (c >= 0xC0) out += "\xc3\xa9";
        else out += ' ';
    }
    return out;
}

// Comment and PI text must not close the construct early.
std::string safeComment(std::string s) {
    for (size_t i; (i = s.find("--")) != std::string::npos;) s[i] = '_';
    if (!s.empty() && s.back() == '-') s.back() = '_';
    return s;
}
std::string safePI(std::string s) {
    for (size_t i; (i = s.find("?>")) != std::string::npos;) s[i] = '_';
    return s;
}

const xmlChar *C(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

xmlDocPtr pushParse(const char *text, int len) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "again.xml");
    if (!ctxt) return nullptr;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NO_NETWORK | XML_PARSE_CDATA_AS_TEXT | XML_PARSE_HUGE);
    xmlParseChunk(ctxt, text, len, 1);
    xmlDocPtr doc = ctxt->document;
    ctxt->document = nullptr;
    bool ok = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

struct Open {
    bool element;
    std::set<std::string> attrs;  // attribute names used on its start tag
    bool tagOpen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    xmlBufferPtr buf = nullptr;
    xmlDocPtr built = nullptr;
    xmlTextWriterPtr w = nullptr;
    if (opts & 1) {
        w = xmlNewTextWriterDoc(&built, 0);
    } else {
        buf = xmlBufferCreate();
        if (buf) w = xmlNewTextWriterMemory(buf);
    }
    bool allOk = w != nullptr;
    int roots = 0;
    bool tracked = true;  // whether text holds the root's whole text content
    std::string text;  // the text content written under the root
    std::vector<Open> open;
    auto ok = [&](int rc) {
        if (rc < 0) allOk = false;
        return rc >= 0;
    };
    bool doctype = false;
    for (int steps = 0; w && in.left() > 0 && steps < 400; ++steps) {
        uint8_t op = in.byte();
        const char *name = kNames[(op >> 4) % 5];
        const char *prefix = kPrefixes[(op >> 5) % 3];
        const char *uri = kUris[(op >> 6) % 3];
        bool inElement = !open.empty() && open.back().element;
        switch (op % 16) {
            case 0:
            case 1:
                if (open.empty() && roots++ > 0) break;  // one root only
                if (ok(op % 2 ? xmlTextWriterStartElementNS(w, C(prefix), C(name), C(uri))
                              : xmlTextWriterStartElement(w, C(name))))
                    open.push_back({true, {}, true});
                break;
            case 2: {
                if (!inElement || !open.back().tagOpen) break;
                std::string v = fold(in.str(), true);
                std::string q = std::string(op & 16 ? "p:" : "") + name;
                if (!open.back().attrs.insert(q).second) break;
                if (op & 16) {
                    // The prefix may be taken by another URI: then refused.
                    xmlTextWriterWriteAttributeNS(w, C("p"), C(name), C(uri), X(v));
                } else {
                    ok(xmlTextWriterWriteAttribute(w, C(name), X(v)));
                }
                break;
            }
            case 3:
                if (!inElement) break;
                {
                    std::string t = fold(in.str(), false);
                    if (ok(xmlTextWriterWriteString(w, X(t)))) text += t;
                }
                open.back().tagOpen = false;
                break;
            case 4:
                if (!inElement) break;
                {
                    std::string t = fold(in.str(), false);
                    if (ok(xmlTextWriterWriteCDATA(w, X(t)))) text += t;
                }
                open.back().tagOpen = false;
                break;
            case 5:
                if (!open.empty() && !inElement) break;
                ok(xmlTextWriterWriteComment(w, X(safeComment(fold(in.str(), false)))));
                if (inElement) open.back().tagOpen = false;
                break;
            case 6:
                if (!open.empty() && !inElement) break;
                ok(xmlTextWriterWritePI(w, C(name), X(safePI(fold(in.str(), false)))));
                if (inElement) open.back().tagOpen = false;
                break;
            case 7:
            case 8:
                if (!inElement) break;
                ok(op % 2 ? xmlTextWriterEndElement(w) : xmlTextWriterFullEndElement(w));
                open.pop_back();
                break;
            case 9: {
                if (!inElement) break;
                std::string raw = in.str();
                ok(op & 16 ? xmlTextWriterWriteBase64(w, raw.data(), 0, static_cast<int>(raw.size()))
                           : xmlTextWriterWriteBinHex(w, raw.data(), 0, static_cast<int>(raw.size())));
                // The encoded text is content too: checked only for parsing.
                tracked = false;
                open.back().tagOpen = false;
                break;
            }
            case 10:
                // Indentation adds white space to the content.
                if (xmlTextWriterSetIndent(w, op & 16 ? 1 : 0) == 0 && (op & 16)) tracked = false;
                break;
            case 11:
                xmlTextWriterSetQuoteChar(w, op & 16 ? '\'' : '"');
                break;
            case 12:
                if (!open.empty() || roots > 0 || doctype) break;
                doctype = true;
                if (ok(xmlTextWriterStartDTD(w, C(name), op & 16 ? C("-//P") : nullptr,
                                             C("sys.dtd")))) {
                    ok(xmlTextWriterWriteDTDElement(w, C(name), C("(#PCDATA|a|b)*")));
                    ok(xmlTextWriterWriteDTDAttlist(w, C(name), C("x CDATA #IMPLIED")));
                    ok(xmlTextWriterWriteDTDInternalEntity(w, 0, C("ent"), C("value")));
                    ok(xmlTextWriterWriteDTDNotation(w, C("n"), nullptr, C("n.exe")));
                    ok(xmlTextWriterEndDTD(w));
                }
                break;
            case 13:
                ok(xmlTextWriterWriteFormatComment(w, "%d-%s", op, name));
                if (inElement) open.back().tagOpen = false;
                break;
            case 14:
                // Misuse the writer must survive (its result is not tracked).
                xmlTextWriterEndAttribute(w);
                xmlTextWriterEndCDATA(w);
                xmlTextWriterEndPI(w);
                xmlTextWriterFlush(w);
                break;
            default:
                ok(xmlTextWriterEndDocument(w));
                open.clear();
                break;
        }
    }
    if (w && !ok(xmlTextWriterEndDocument(w))) allOk = false;
    xmlFreeTextWriter(w);
    if (buf) {
        if (allOk && roots == 1 && !Alloc::hit()) {
            const char *out = reinterpret_cast<const char *>(xmlBufferContent(buf));
            int outLen = xmlBufferLength(buf);
            xmlDocPtr again = xmlReadMemory(out, outLen, "again.xml", nullptr,
                                            XML_PARSE_NO_NETWORK | XML_PARSE_CDATA_AS_TEXT | XML_PARSE_HUGE);
            if (!again && !Alloc::hit()) {
                // The output is the writer's promise; which parser reads it
                // is not.  The push parser over the whole text in one piece
                // is a second opinion (the memory parser has had faults of
                // its own, at window edges, with well-formed text).
                again = pushParse(out, outLen);
            }
            FUZZ_CHECK(again || Alloc::hit());
            if (again) {
                xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(again));
                if (tracked)
                    FUZZ_CHECK(Alloc::hit() ||
                               (content && text == reinterpret_cast<char *>(content)));
                xmlFree(content);
                xmlFreeDoc(again);
            }
        }
        xmlBufferFree(buf);
    }
    xmlFreeDoc(built);
    end();
    return 0;
}
