// Internal interface of XInclude processing, shared by the walk and splice
// (xinclude.cpp) and the loaders of documents and text (xinclude_load.cpp).
#pragma once

#include <ostrel/hash.h>
#include <ostrel/tree.h>
#include <ostrel/xinclude.h>

namespace ostrel::xinclude {

// The namespace of the XInclude 1.0 Recommendation, and that of the
// working drafts before it (accepted, with their looser rules).
inline constexpr const char kNsRec[] = "http://www.w3.org/2001/XInclude";
inline constexpr const char kNsDraft[] = "http://www.w3.org/2003/XInclude";

// How deeply contexts may nest (a loaded document or a fallback is
// processed by a nested context): inclusion chains and loops end here
// with the recursion error, the way the parser bounds element depth.
inline constexpr int kMaxDepth = 40;

// The context callers see is the head of this record, which only
// xmlXIncludeNewContext makes.
struct Ctxt {
    xmlXIncludeCtxt pub;
    xmlHashTablePtr docs;   // (URL, "f" when parsed for a fragment) -> processed document, owned
    xmlHashTablePtr texts;  // (URL, encoding attribute) -> index + 1 into textContents
    int depth;              // nesting level of this context
    bool sharedUrls;        // urlTab belongs to an enclosing context
    Ctxt *parent;           // the enclosing context, or NULL
    // The XPointer of the local reference whose copied material this
    // context processes, or NULL: meeting it again below is a loop.
    const xmlChar *expanding;
    // In the outermost context: the size of the material copied into the
    // including document so far, and how much may be.  Each resource read
    // adds ten times its size, so nested or repeated inclusion cannot
    // multiply a small input without bound (XML_PARSE_HUGE lifts it).
    // Sizes count a node as 1 and text as 1 per 64 bytes.
    unsigned long copied;
    unsigned long allowance;
};

inline constexpr unsigned long kBaseAllowance = 100000;

// The size of the subtree of n (attributes not counted).
unsigned long sizeOf(const xmlNode *n);
// Adds ten times a size to the outermost context's allowance.
void allow(Ctxt *c, unsigned long size);
// Charges a copy of that size; false (reported) past the allowance.
bool charge(Ctxt *c, unsigned long size);
inline unsigned long textSize(size_t bytes) { return 1 + bytes / 64; }

inline Ctxt *impl(xmlXIncludeCtxtPtr c) { return reinterpret_cast<Ctxt *>(c); }

// Reports an XInclude error against node and counts it.  fmt takes extra
// as its only argument (or none).
void error(Ctxt *c, xmlNodePtr node, int code, const char *fmt, const xmlChar *extra);
// Reports an allocation failure (code 2) and counts it.
void memoryError(Ctxt *c, const char *what);

// A context for doc nested in parent: same flags, caller data and a copy
// of the base, one level deeper, sharing the parent's URL stack until
// finishNested hands it back.  NULL on failure (reported).
Ctxt *newNested(Ctxt *parent, xmlDocPtr doc);
// Hands the URL stack back, adds the nested errors to the parent's count
// and frees the nested context.
void finishNested(Ctxt *parent, Ctxt *nested);

// Processes the include elements inside material copied from the
// including document itself for ref (a chain of unlinked nodes, replaced
// by the processed chain).
void expandLocal(Ctxt *c, xmlXIncludeRefPtr ref, xmlNodePtr *chain, xmlNodePtr *last);

// Processes the subtree of top (only its children with skipTop): the
// number of include elements handled, or -1.
int processSubtree(Ctxt *c, xmlNodePtr top, bool skipTop);

// An include element of either namespace (sets legacy for the old one).
bool isXIncludeElement(Ctxt *c, const xmlNode *n, const char *name);

// Frees a chain of unlinked nodes linked through next.
void freeChain(xmlNodePtr first);

// Fills ref->inc from the resource (a document or its XPointer selection,
// or text).  False when loading failed and the fallback should be tried.
bool loadDocument(Ctxt *c, xmlXIncludeRefPtr ref);
bool loadText(Ctxt *c, xmlXIncludeRefPtr ref);

// Releases what the caches hold.
void freeCaches(Ctxt *c);

}  // namespace ostrel::xinclude
