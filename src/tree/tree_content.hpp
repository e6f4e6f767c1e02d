// Content walks shared by the content functions, the copier and the
// serializer.
#pragma once

#include <ostrel/tree.h>

#include <cstddef>
#include <cstring>

namespace ostrel::tree {

// How many entity references may be expanded inside one another while
// collecting text; deeper (or self-referring) chains fail.
inline constexpr size_t kMaxEntityDepth = 40;

// Appends the text of top's subtree (element, fragment, attribute,
// document or entity declaration) to buf in document order, expanding
// declared entity references.  0, or -1 on allocation failure or an
// entity chain deeper than kMaxEntityDepth.
int appendSubtreeText(xmlBuf *buf, const xmlNode *top);

// xmlNodeListGetString (raw false) and xmlNodeListGetRawString (raw true):
// 0 with *out the string or NULL for an empty result; -1 on failure.
int listString(const xmlDoc *doc, const xmlNode *list, bool inLine, bool raw, xmlChar **out);

// The record for the implicit xml prefix, free-standing.  NULL on
// allocation failure (reported with `what`).
xmlNs *newXmlNs(const char *what);

// Whether the prefixes are the same (both NULL, or equal text).  The
// lookups in scope compare many prefixes that differ at their first byte,
// so that is tested before the full comparison.
inline bool samePrefix(const xmlChar *a, const xmlChar *b) {
    return a == b || (a && b && a[0] == b[0] &&
                      std::strcmp(reinterpret_cast<const char *>(a),
                                  reinterpret_cast<const char *>(b)) == 0);
}

}  // namespace ostrel::tree
