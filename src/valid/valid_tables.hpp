// The DTD declaration tables and the ID and reference tables as the other
// modules of the library see them: the tree drops reference records when
// it frees an attribute; the entity module shares the linking of
// declarations into their DTD.
#pragma once

#include <ostrel/tree.h>
#include <ostrel/valid.h>
#include <ostrel/hash.h>

#include <cstdint>

namespace ostrel {

// Frees the content-model runs of elements still open on a validation
// context's state stack and empties it (the stack itself stays).
void releaseValidStates(xmlValidCtxt *ctxt);


// Drops every reference record of doc's reference table that points at
// attr, so nothing is left pointing at an attribute that is being freed.
// Cheap when attr was never registered as a reference (its attrType is not
// IDREF or IDREFS) or doc has no reference table.
void removeRefsForAttr(xmlDoc *doc, xmlAttr *attr);

// Appends a declaration record (element, attribute or entity
// declaration) as the last child of dtd and sets its parent and doc.
inline void linkDeclLast(xmlDtd *dtd, xmlNode *decl) {
    decl->parent = reinterpret_cast<xmlNode *>(dtd);
    decl->doc = dtd->doc;
    decl->next = nullptr;
    decl->prev = dtd->last;
    if (dtd->last)
        dtd->last->next = decl;
    else
        dtd->children = decl;
    dtd->last = decl;
}

// Takes a declaration record out of its DTD's child list, if it is in
// one; safe on records that were never linked or were unlinked already.
inline void unlinkDecl(xmlNode *decl) {
    xmlNode *parent = decl->parent;
    if (!parent) return;
    if (decl->prev)
        decl->prev->next = decl->next;
    else if (parent->children == decl)
        parent->children = decl->next;
    if (decl->next)
        decl->next->prev = decl->prev;
    else if (parent->last == decl)
        parent->last = decl->prev;
    decl->parent = nullptr;
    decl->next = decl->prev = nullptr;
}

// Strict deep copy of a content model: NULL (nothing left allocated) when
// any node could not be copied.  The public copier returns what it managed
// to copy instead.
xmlElementContent *copyContentStrict(xmlDoc *doc, const xmlElementContent *content);

// xmlHashCopy that fails as a whole: NULL (the partial copy freed with
// dealloc) when the table or any payload could not be copied.  A failure
// of the copy itself is reported as a memory error in domain with what.
xmlHashTable *copyTableChecked(xmlHashTable *table, xmlHashCopier copier,
                               xmlHashDeallocator dealloc, int domain, const char *what);

// The marker an adopted content model's root carries in its parent link
// (see xmlAddElementDecl): not a real node.
inline xmlElementContent *adoptedContentMarker() {
    return reinterpret_cast<xmlElementContent *>(static_cast<uintptr_t>(1));
}

}  // namespace ostrel

// Calls into the tree's helpers, each defined next to the public function
// it forwards to.
namespace ostrel::seam {

// xmlNodeListGetString(doc, list, 1): the text of an attribute value, in
// a new block; NULL on failure.
xmlChar *nodeListText(xmlDoc *doc, const xmlNode *list);

}  // namespace ostrel::seam
