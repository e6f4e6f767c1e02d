// The copier's internal interface, shared with the DOM-wrapper functions.
#pragma once

#include <ostrel/tree.h>

namespace ostrel::tree {

// Copies node for doc under parent (linked there when given) with the
// given depth (0 alone, 1 deep, 2 with attributes and namespaces).
xmlNode *copyNode(const xmlNode *node, xmlDoc *doc, xmlNode *parent, int extended);

// Deep copies of first and its following siblings, linked in order under
// parent (or as a free chain); NULL on failure with nothing left over.
xmlNode *copyList(const xmlNode *first, xmlDoc *doc, xmlNode *parent);

// A copy of attr for the element target (free-standing when NULL).
xmlAttr *copyProp(xmlDoc *doc, xmlNode *target, const xmlAttr *attr);

// A free-standing copy of one namespace record (the xml binding too).
xmlNs *copyNsRecord(const xmlNs *ns);

// A declaration for ns's namespace in scope at elem: the one found by
// namespace name, else a new one on elem with ns's prefix (or "default")
// numbered until free.  For an attribute's reference (forAttribute) only a
// prefixed declaration serves.  NULL after 1000 tries or on allocation
// failure.
xmlNs *reconciledNs(xmlDoc *doc, xmlNode *elem, const xmlNs *ns, bool forAttribute = false);

// Calls fn(element) for every element of top's subtree in document order,
// without recursion and without entering entity references; stops early
// when fn returns false (and then returns false).
template <typename Fn>
bool forEachElement(xmlNode *top, Fn fn) {
    for (xmlNode *cur = top; cur;) {
        if (cur->type == XML_ELEMENT_NODE) {
            if (!fn(cur)) return false;
            if (cur->children) {
                cur = cur->children;
                continue;
            }
        }
        if (cur == top) break;
        while (cur != top && !cur->next) cur = cur->parent;
        if (cur == top) break;
        cur = cur->next;
    }
    return true;
}

}  // namespace ostrel::tree
