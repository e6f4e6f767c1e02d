// Helpers of the HTML tests: a compact outline of a tree, and parses from
// memory and by push with a given chunk size.
#pragma once

#include <ostrel/html.h>

#include <string>

namespace ostrel::test {

// name[attr="value" flag](children,...); text as "..."; CDATA as {...};
// comments <!--...-->; processing instructions <?target data>.  The
// document's DTD node is left out.
inline void outlineNode(const xmlNode *n, std::string &out) {
    switch (n->type) {
        case XML_ELEMENT_NODE: {
            out += reinterpret_cast<const char *>(n->name);
            // Brackets and parentheses appear only when there is something to put in them: <a
            // href="x"><b/>t</a> gives a[href="x"](b,"t"), and the empty b is just its name.
            if (n->properties) {
                out += "[";
                for (const xmlAttr *a = n->properties; a; a = a->next) {
                    if (a != n->properties) out += " ";
                    out += reinterpret_cast<const char *>(a->name);
                    // An attribute without a value node prints as its bare name, which keeps it
                    // distinct from one with a value.
                    if (a->children) {
                        // The string is a fresh allocation with entity references expanded, so it
                        // is released after being copied into out.
                        xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
                        out += "=\"";
                        out += v ? reinterpret_cast<const char *>(v) : "";
                        out += "\"";
                        xmlFree(v);
                    }
                }
                out += "]";
            }
            if (n->children) {
                out += "(";
                for (const xmlNode *c = n->children; c; c = c->next) {
                    if (c != n->children) out += ",";
                    outlineNode(c, out);
                }
                out += ")";
            }
            break;
        }
        case XML_TEXT_NODE:
            // Content is copied unescaped, so a quote inside the text looks the same as the
            // closing one.
            out += "\"" +
                   std::string(n->content ? reinterpret_cast<const char *>(n->content) : "") + "\"";
            break;
        case XML_CDATA_SECTION_NODE:
            out += "{" + std::string(n->content ? reinterpret_cast<const char *>(n->content) : "") +
                   "}";
            break;
        case XML_COMMENT_NODE:
            out += "<!--" +
                   std::string(n->content ? reinterpret_cast<const char *>(n->content) : "") +
                   "-->";
            break;
        case XML_PI_NODE:
            out += "<?" + std::string(reinterpret_cast<const char *>(n->name));
            if (n->content) out += " " + std::string(reinterpret_cast<const char *>(n->content));
            out += ">";
            break;
        default:
            out += "?";
    }
}

inline std::string outline(const xmlDoc *doc) {
    // A failed parse yields a string too, so a comparison reports a mismatch instead of
    // dereferencing null.
    if (!doc) return "(null)";
    std::string out;
    // A flag is needed because the first child may be the skipped DTD; comparing with
    // doc->children would then leave a leading comma.
    bool first = true;
    for (const xmlNode *c = doc->children; c; c = c->next) {
        if (c->type == XML_DTD_NODE) continue;
        if (!first) out += ",";
        first = false;
        outlineNode(c, out);
    }
    return out;
}

// Push parse with chunks of n bytes (n 0: everything in one chunk).
inline xmlDocPtr pushParse(const std::string &in, size_t n, int options = 0) {
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    if (!ctxt) return nullptr;
    // Options are set before any input is fed, so they hold from the first chunk on.
    htmlCtxtUseOptions(ctxt, options);
    // For empty input the step becomes 1 to stay nonzero, and the loop does not run at all.
    if (n == 0) n = in.size() ? in.size() : 1;
    // The last chunk may be shorter: 10 bytes with n 4 go in as 4, 4 and 2.
    for (size_t i = 0; i < in.size(); i += n)
        htmlParseChunk(ctxt, in.data() + i, static_cast<int>(std::min(n, in.size() - i)), 0);
    // The final 1 marks the end of input, letting the parser finish what it was still holding
    // back.
    htmlParseChunk(ctxt, nullptr, 0, 1);
    xmlDocPtr doc = ctxt->document;
    // The tree is detached before the context is freed; the caller owns it and releases it with
    // xmlFreeDoc.
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
    return doc;
}

inline xmlDocPtr readMem(const std::string &in, int options = 0, const char *encoding = nullptr) {
    // The input passes as a C string, so a zero byte ends it here, whereas pushParse feeds the
    // full size.
    return htmlReadDoc(reinterpret_cast<const xmlChar *>(in.c_str()), nullptr, encoding, options);
}

}  // namespace ostrel::test
