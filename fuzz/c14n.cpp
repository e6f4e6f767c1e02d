// Canonical XML: the fuzzer's bytes parsed, then canonicalized in all
// three forms, with and without comments.
//
// Input: control byte, a byte of parse options, a byte seeding the
// visibility callback, then the document.  Option bits of the control
// byte: 1 also run each form with a pseudo-random visibility callback
// (only that nothing leaks or crashes is checked there), 2 also run each
// form through the node-set path with every node selected, which must give
// the whole-document bytes.
//
// Promises checked: nothing leaks; a call during which an allocation
// failed either fails or gives the bytes a clean call gives; for an XML 1.0
// document that parsed cleanly, the consistency checker finds nothing in
// the tree, and the canonical form parses again and canonicalizing that
// gives the same bytes (a fixed point).
#include "fuzz.hpp"

#include <ostrel/c14n.h>
#include <ostrel/debug.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

using namespace ostrel::fuzz;

namespace {

int optionsFrom(unsigned b) {
    int o = XML_PARSE_NO_NETWORK;
    if (b & 1) o |= XML_PARSE_SUBST_ENTITIES;
    if (b & 2) o |= XML_PARSE_DEFAULT_ATTRS;
    if (b & 4) o |= XML_PARSE_RECOVER;
    if (b & 8) o |= XML_PARSE_CDATA_AS_TEXT;
    if (b & 16) o |= XML_PARSE_HUGE;
    if (b & 32) o |= XML_PARSE_DROP_BLANKS;
    return o;
}

struct Canon {
    int ret = -1;
    std::string bytes;
};

Canon run(xmlDocPtr doc, xmlC14NIsVisibleCallback cb, void *user, xmlNodeSetPtr set, int mode,
          int comments, bool *failedInside) {
    bool before = Alloc::hit();
    Canon c;
    if (cb) {
        xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
        if (buf) {
            c.ret = xmlC14NExecute(doc, cb, user, mode, nullptr, comments, buf);
            if (c.ret >= 0)
                c.bytes.assign(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)),
                               xmlOutputBufferGetSize(buf));
            xmlOutputBufferClose(buf);
        }
    } else {
        xmlChar *text = nullptr;
        c.ret = xmlC14NDocDumpMemory(doc, set, mode, nullptr, comments, &text);
        FUZZ_CHECK((c.ret < 0) == (text == nullptr));
        if (text) {
            c.bytes.assign(reinterpret_cast<const char *>(text), static_cast<size_t>(c.ret));
            xmlFree(text);
        }
    }
    *failedInside = Alloc::hit() && !before;
    return c;
}

// Visible or not by the bits of a running hash: the calls come in tree
// order, so a given input always selects the same nodes.
struct Coin {
    uint32_t state;
};
int coinVisible(void *user, xmlNodePtr, xmlNodePtr) {
    auto *c = static_cast<Coin *>(user);
    c->state = c->state * 1103515245u + 12345u;
    return (c->state >> 16) & 3;  // three in four visible
}

bool isXml10(xmlDocPtr doc) {
    return !doc->version || std::strcmp(reinterpret_cast<const char *>(doc->version), "1.0") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    int options = optionsFrom(in.byte());
    unsigned seed = in.byte();
    std::string text = in.rest();

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlDocPtr doc = ctxt ? xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()),
                                             "fuzz.xml", nullptr, options)
                         : nullptr;
    // Only a document without any error (namespace errors included) is
    // held to the fixed point.
    bool clean = doc && ctxt->wellFormed && ctxt->nsWellFormed && !(options & XML_PARSE_RECOVER) &&
                 !Alloc::hit() && isXml10(doc);
    xmlFreeParserCtxt(ctxt);
    if (!doc) {
        end();
        return 0;
    }
    // A tree the parser built from a document without errors is
    // consistent: the checker finds nothing.
    if (clean) {
        int problems = xmlDebugCheckDocument(nullptr, doc);
        FUZZ_CHECK(problems == 0 || Alloc::hit());
    }

    xmlXPathObjectPtr all = nullptr;
    if (opts & 2) {
        xmlXPathContextPtr xp = xmlXPathNewContext(doc);
        if (xp) all = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//. | //@* | //namespace::*"), xp);
        xmlXPathFreeContext(xp);
    }

    for (int mode : {XML_C14N_1_0, XML_C14N_EXCLUSIVE_1_0, XML_C14N_1_1}) {
        for (int comments : {0, 1}) {
            bool failed = false;
            Canon whole = run(doc, nullptr, nullptr, nullptr, mode, comments, &failed);
            if (failed && whole.ret >= 0) {
                bool again = false;
                Canon clean2 = run(doc, nullptr, nullptr, nullptr, mode, comments, &again);
                FUZZ_CHECK(clean2.ret >= 0 && clean2.bytes == whole.bytes);
            }
            if (whole.ret >= 0 && clean && !Alloc::hit()) {
                xmlDocPtr back = xmlReadMemory(whole.bytes.data(), static_cast<int>(whole.bytes.size()),
                                               "canon.xml", nullptr,
                                               XML_PARSE_NO_NETWORK | (options & XML_PARSE_HUGE));
                FUZZ_CHECK(back || Alloc::hit());
                if (back) {
                    bool f2 = false;
                    Canon twice = run(back, nullptr, nullptr, nullptr, mode, comments, &f2);
                    FUZZ_CHECK(f2 || (twice.ret >= 0 && twice.bytes == whole.bytes));
                    xmlFreeDoc(back);
                }
            }
            if (all && all->nodeSet && whole.ret >= 0 && !Alloc::hit()) {
                bool f3 = false;
                Canon viaSet = run(doc, nullptr, nullptr, all->nodeSet, mode, comments, &f3);
                FUZZ_CHECK(f3 || (viaSet.ret >= 0 && viaSet.bytes == whole.bytes));
            }
            if (opts & 1) {
                Coin coin{seed * 2654435761u + static_cast<unsigned>(mode * 2 + comments)};
                bool f4 = false;
                run(doc, coinVisible, &coin, nullptr, mode, comments, &f4);
            }
        }
    }
    xmlXPathFreeObject(all);
    xmlFreeDoc(doc);
    end();
    return 0;
}
