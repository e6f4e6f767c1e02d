// Helpers of the canonical XML tests: canonical bytes as strings.
#pragma once

#include <ostrel/ostrel.h>

#include <fstream>
#include <sstream>
#include <string>

namespace c14ntest {

inline bool readFile(const std::string &path, std::string &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// xmlC14NDocDumpMemory as a string; *ret receives the result.
inline std::string dump(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode, xmlChar **incl,
                        int comments, int *ret) {
    xmlChar *text = nullptr;
    *ret = xmlC14NDocDumpMemory(doc, nodes, mode, incl, comments, &text);
    std::string s = text ? std::string(reinterpret_cast<char *>(text), *ret > 0 ? *ret : 0) : "";
    if (text) xmlFree(text);
    return s;
}

// xmlC14NExecute into a memory stream, as a string.
inline std::string execute(xmlDocPtr doc, xmlC14NIsVisibleCallback cb, void *user, int mode,
                           xmlChar **incl, int comments, int *ret) {
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    *ret = xmlC14NExecute(doc, cb, user, mode, incl, comments, buf);
    std::string s(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)),
                  xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    return s;
}

// Parses text (namespace-aware, defaults and entities applied).
inline xmlDocPtr parse(const std::string &text,
                       int options = XML_PARSE_DEFAULT_ATTRS | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_WARNINGS) {
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "test.xml", nullptr, options);
}

// The canonical form of a document given as text; "<error>" on failure.
inline std::string canon(const std::string &text, int mode = XML_C14N_1_0, int comments = 0,
                         xmlChar **incl = nullptr) {
    xmlDocPtr doc = parse(text);
    if (!doc) return "<parse error>";
    int ret = 0;
    std::string s = dump(doc, nullptr, mode, incl, comments, &ret);
    xmlFreeDoc(doc);
    return ret < 0 ? "<error>" : s;
}

}  // namespace c14ntest
