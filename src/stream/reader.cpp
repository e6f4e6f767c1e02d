// The text reader: creation and setup, feeding the push parser, cursor
// movement over the growing tree (and the freeing of what lies behind),
// the walker over an existing tree, closing and freeing.
#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/error.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/pattern.h>
#include <ostrel/reader.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>
#include <ostrel/valid.h>

#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "stream/reader_internal.hpp"
#include "text/buf.hpp"
#include "tree/tree.hpp"
#include "valid/valid_tables.hpp"

using namespace ostrel;
using namespace ostrel::reader;

namespace {

constexpr int kChunk = 512;       // bytes handed to the parser at a time
constexpr int kReadSize = 4096;   // bytes read from the source at a time
constexpr int kRecycleMax = 100;  // records kept on each free list

// SAX handlers receive the parser context as ctx, and configureParser stores the reader in its
// appPrivate. A null result makes the wrappers skip the saved handler and leave the push loop
// alone.
xmlTextReader *readerOf(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<xmlTextReader *>(ctxt->appPrivate) : nullptr;
}

// After a start tag: an element written as "<a/>" gets the empty mark (the
// grammar calls the handler with its cursor on "/>"), and the pushing
// loop learns that a node is there.
void markStarted(xmlParserCtxtPtr ctxt, xmlTextReader *reader) {
    // currentNode is the element the saved handler has just opened. For "<a/>" the cursor is on
    // "/" and the mark is set; for "<a></a>" it is on ">" and no mark is set. That mark is how
    // readInput later tells whether an element without children still gets a second report as its
    // end.
    if (ctxt->currentNode && ctxt->input && ctxt->input->cur && ctxt->input->cur[0] == '/' &&
        ctxt->input->cur[1] == '>')
        ctxt->currentNode->extra |= kMarkEmpty;
    // pushData sets the state to kNone and loops while it stays so; any other value ends that
    // loop. pushData puts the caller's state back before it returns, so this value is only a
    // signal.
    if (reader) reader->state = kElement;
}

// The saved handler must run first, because it builds the node that markStarted marks.
void wrapStartElement(void *ctx, const xmlChar *name, const xmlChar **atts) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->startElement) reader->startElement(ctx, name, atts);
    markStarted(static_cast<xmlParserCtxtPtr>(ctx), reader);
}

// The same order as in wrapStartElement, for tables that report elements with their namespaces.
void wrapStartElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                        const xmlChar *uri, int nbNs, const xmlChar **namespaces, int nbAttrs,
                        int nbDefaulted, const xmlChar **attrs) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->startElementNs)
        reader->startElementNs(ctx, localname, prefix, uri, nbNs, namespaces, nbAttrs,
                               nbDefaulted, attrs);
    markStarted(static_cast<xmlParserCtxtPtr>(ctx), reader);
}

// The end wrappers leave the reader's state alone, so an end tag does not stop the loop in
// pushData; mustWait notices it through the parser's smaller nodeCount instead.
void wrapEndElement(void *ctx, const xmlChar *name) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->endElement) reader->endElement(ctx, name);
}

void wrapEndElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                      const xmlChar *uri) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->endElementNs) reader->endElementNs(ctx, localname, prefix, uri);
}

// Also installed for ignorableWhitespace, so blank text reaches the saved characters handler as
// ordinary text does.
void wrapCharacters(void *ctx, const xmlChar *ch, int len) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->characters) reader->characters(ctx, ch, len);
}

void wrapCData(void *ctx, const xmlChar *ch, int len) {
    xmlTextReader *reader = readerOf(ctx);
    if (reader && reader->cdataBlock) reader->cdataBlock(ctx, ch, len);
}

// Puts the wrappers in front of the table's handlers, keeping those.
void installWrappers(xmlTextReader *reader) {
    // Each slot is compared with its wrapper before it is saved. ensureTables calls this again on
    // every setup, and without the test the second call would save the wrapper as its own target,
    // which would then call itself without end.
    xmlSAXHandlerPtr sax = reader->saxHandler;
    if (sax->startElement != wrapStartElement) {
        reader->startElement = sax->startElement;
        sax->startElement = wrapStartElement;
    }
    if (sax->endElement != wrapEndElement) {
        reader->endElement = sax->endElement;
        sax->endElement = wrapEndElement;
    }
    // The namespace-aware slots are touched only when the table is marked as a SAX2 one.
    if (sax->initialized == XML_SAX2_MAGIC) {
        if (sax->startElementNs != wrapStartElementNs) {
            reader->startElementNs = sax->startElementNs;
            sax->startElementNs = wrapStartElementNs;
        }
        if (sax->endElementNs != wrapEndElementNs) {
            reader->endElementNs = sax->endElementNs;
            sax->endElementNs = wrapEndElementNs;
        }
    }
    if (sax->characters != wrapCharacters) {
        reader->characters = sax->characters;
        sax->characters = wrapCharacters;
        // The previous ignorableWhitespace handler is not kept; the characters wrapper takes its
        // place.
        sax->ignorableWhitespace = wrapCharacters;
    }
    if (sax->cdataBlock != wrapCData) {
        reader->cdataBlock = sax->cdataBlock;
        sax->cdataBlock = wrapCData;
    }
}

// The parser settings every reader's context gets.
void configureParser(xmlTextReader *reader) {
    // Needed after each creation or reset of the parser: readerOf finds the reader through
    // appPrivate, and without it no wrapper could pass an event on or stop the push loop.
    xmlParserCtxtPtr ctxt = reader->parser;
    ctxt->parseMode = 5;
    ctxt->appPrivate = reader;
    ctxt->recordLineNumbers = 1;
    ctxt->dictNames = 1;
    ctxt->useDocumentDict = 1;
}

// The push parser over the first bytes of the input.
bool createParser(xmlTextReader *reader, const char *url) {
    // The parser is created with the first four bytes or with none. If the source yields only
    // three, n is 0 and pushData hands over all three later.
    xmlParserInputBufferPtr in = reader->input;
    if (xmlBufUse(in->buffer) < 4) xmlParserInputBufferRead(in, 4);
    size_t have = xmlBufUse(in->buffer);
    const char *first = reinterpret_cast<const char *>(xmlBufContent(in->buffer));
    int n = have >= 4 ? 4 : 0;
    reader->parser = xmlCreatePushParserCtxt(reader->saxHandler, nullptr, n ? first : nullptr, n,
                                             url);
    if (!reader->parser) return false;
    // consumed is the offset in the input buffer up to which the parser has been fed. Starting it
    // at n keeps the first four bytes from being parsed twice.
    reader->consumed = static_cast<size_t>(n);
    reader->base = 0;
    // Bit 2 of owns means that the reader frees the parser, bit 1 that it frees the input.
    // xmlFreeTextReader and xmlTextReaderClose test them.
    reader->owns |= 2;
    configureParser(reader);
    return true;
}

// Creates only what is absent, so it may run again on a reader in use. It must come before
// createParser, which passes saxHandler on. After a failure, what was already made stays in the
// reader for the caller to release.
bool ensureTables(xmlTextReader *reader) {
    if (!reader->scratchBuffer) {
        reader->scratchBuffer = xmlBufCreateSize(100);
        if (!reader->scratchBuffer) return false;
        xmlBufSetAllocationScheme(reader->scratchBuffer, XML_BUFFER_SCHEME_DOUBLE);
    }
    if (!reader->saxHandler) {
        reader->saxHandler = allocZeroed<xmlSAXHandler>();
        if (!reader->saxHandler) return false;
        // The default handlers have to be in the table before installWrappers saves them as the
        // wrappers' targets.
        xmlSAXVersion(reader->saxHandler, 2);
    }
    installWrappers(reader);
    return true;
}

// --- freeing what the cursor left behind -------------------------------------------

bool mayFree(const xmlTextReader *reader) {
    // Each of these conditions blocks all freeing behind the cursor: a preserved subtree still
    // open, included material, entity content being read in place of its reference, or a document
    // that the caller keeps.
    return reader->preserveCount == 0 && reader->inXInclude == 0 && reader->entityDepth == 0 &&
           !reader->keepDocument;
}

// Tells whether n can be dropped once the cursor has left it. A null n gives false, so callers may
// pass a missing node. The DTD and the document node stay for the whole parse, and marked nodes
// stay because someone asked for them.
bool freeable(const xmlTextReader *reader, const xmlNode *n) {
    return n && mayFree(reader) && n->type != XML_DTD_NODE &&
           !(n->extra & (kMarkPreserved | kMarkPreserveRoot)) && n->type != XML_DOCUMENT_NODE &&
           n->type != XML_HTML_DOCUMENT_NODE;
}

// The attribute must be deregistered and forgotten while its doc, name and children are still
// intact. Only then are its parts freed and the record wiped for the parser's list, with next
// reused as the link. Once that list holds kRecycleMax records, the record itself is freed.
void releaseAttr(xmlParserCtxtPtr ctxt, xmlAttr *a) {
    tree::deregisterNode(a);
    tree::forgetAttr(a->doc, a);
    if (a->children) xmlFreeNodeList(a->children);
    tree::freeOwned(tree::docDict(a->doc), a->name);
    if (ctxt && ctxt->freeAttrsCount < kRecycleMax) {
        std::memset(static_cast<void *>(a), 0, sizeof(*a));
        a->next = ctxt->freeAttrs;
        ctxt->freeAttrs = a;
        ctxt->freeAttrsCount++;
    } else {
        tree::freeRecord(a);
    }
}

// Releases an unlinked node: leaf elements and text records go back to
// the parser's free lists while those are short, everything else is freed.
void releaseNode(xmlTextReader *reader, xmlNodePtr n) {
    xmlParserCtxtPtr ctxt = reader->parser;
    // An element whose children were all freed as the cursor passed them counts as a leaf by the
    // time the cursor leaves it. An element that still has children goes to xmlFreeNode, which
    // takes the whole subtree.
    bool leaf = (n->type == XML_ELEMENT_NODE && !n->children) || n->type == XML_TEXT_NODE;
    if (!leaf || !ctxt || ctxt->freeElemsCount >= kRecycleMax) {
        xmlFreeNode(n);
        return;
    }
    tree::deregisterNode(n);
    // The dictionary is fetched before anything is released, since freeOwned needs it to tell
    // names the dictionary holds from separately allocated ones.
    xmlDict *dict = tree::docDict(n->doc);
    if (n->type == XML_ELEMENT_NODE) {
        for (xmlAttr *a = n->properties, *next; a; a = next) {
            // next is read first because releaseAttr wipes or frees the record.
            next = a->next;
            releaseAttr(ctxt, a);
        }
        if (n->nsDefs) xmlFreeNsList(n->nsDefs);
        if (!tree::isConstName(n->name)) tree::freeOwned(dict, n->name);
    } else if (!tree::contentInNode(n)) {
        // Content stored inside the node record has no allocation of its own, so only separate
        // content is released here.
        tree::freeOwned(dict, n->content);
    }
    // Clears the pointers to what was just released, so that the recycled record does not lead to
    // freed memory. next then becomes the link of the free list.
    n->properties = nullptr;
    n->nsDefs = nullptr;
    n->content = nullptr;
    n->next = ctxt->freeElems;
    ctxt->freeElems = n;
    ctxt->freeElemsCount++;
}

// Unlinks and releases n if freeable allows it. The caller must move the cursor off n first or
// clear it straight afterwards, since reader->node may not go on pointing at a released record.
void freeBehind(xmlTextReader *reader, xmlNodePtr n) {
    if (!freeable(reader, n)) return;
    if (n->type == XML_ELEMENT_NODE || n->type == XML_TEXT_NODE) {
        // The common case, unlinked in place: a content node of an element.
        if (xmlNodePtr parent = n->parent) {
            // Both ends of the parent's child list have to follow. With children a and b, freeing
            // a makes b the first child and leaves last on b; freeing an only child sets both to
            // null, after which the parent itself counts as a leaf.
            if (parent->children == n) parent->children = n->next;
            if (parent->last == n) parent->last = n->prev;
        }
        if (n->prev) n->prev->next = n->next;
        if (n->next) n->next->prev = n->prev;
        n->parent = n->next = n->prev = nullptr;
    } else {
        xmlUnlinkNode(n);
    }
    releaseNode(reader, n);
}

// --- the entity stack ------------------------------------------------------------

bool entityPush(xmlTextReader *reader, xmlNodePtr ref) {
    // The stack starts with room for 10 references and doubles when full: 10, 20, 40. entity
    // mirrors the top entry, so push and pop must both keep it in step.
    if (reader->entityDepth >= reader->entityCapacity) {
        int cap = reader->entityCapacity ? reader->entityCapacity * 2 : 10;
        void *p = xmlRealloc(reader->entityStack, static_cast<size_t>(cap) * sizeof(xmlNodePtr));
        // A failed xmlRealloc leaves the old block valid, so entityStack and its capacity are
        // changed only after success and the references already stacked survive.
        if (!p) {
            genericMessage(reader->entityCapacity ? "xmlRealloc failed !\n" : "xmlMalloc failed !\n");
            return false;
        }
        reader->entityStack = static_cast<xmlNodePtr *>(p);
        reader->entityCapacity = cap;
    }
    reader->entityStack[reader->entityDepth++] = ref;
    reader->entity = ref;
    return true;
}

// Returns the innermost reference, or null on an empty stack. From depth 2 it returns entry 1 and
// makes entry 0 the current entity; from depth 1 it leaves entity null.
xmlNodePtr entityPop(xmlTextReader *reader) {
    if (reader->entityDepth <= 0) return nullptr;
    xmlNodePtr ref = reader->entityStack[--reader->entityDepth];
    reader->entity = reader->entityDepth ? reader->entityStack[reader->entityDepth - 1] : nullptr;
    return ref;
}

// The content of the entity a reference node stands for, or NULL.
xmlNodePtr entityContent(const xmlNode *ref) {
    // The reference's child is the entity declaration, and the declaration's children are the
    // content. An undeclared or empty entity therefore gives null.
    if (ref->type != XML_ENTITY_REF_NODE || !ref->children ||
        ref->children->type != XML_ENTITY_DECL)
        return nullptr;
    return ref->children->children;
}

// Without substitution but with validation, the content of an entity is
// still given to the validator: walked here in document order, nested
// references through the entity stack.
void validateEntity(xmlTextReader *reader) {
    // validatePush and validatePop work on the reader's current node, so the cursor is lent to the
    // walk and put back on ref at the end.
    xmlNodePtr ref = reader->node;
    xmlNodePtr node = entityContent(ref);
    if (!node || !entityPush(reader, ref)) return;
    // base is the stack depth before ref was pushed. With an empty stack at the start, base is 0
    // and the walk runs at depth 1, or deeper inside nested references.
    int base = reader->entityDepth - 1;
    while (node) {
        reader->node = node;
        if (node->type == XML_ELEMENT_NODE) {
            validatePush(reader);
        } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            validateCData(reader, node->content, xmlStrlen(node->content));
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // A nested reference is entered by stacking it and going on with its content. If the push
        // fails, the reference is passed over as a node without content.
        if (xmlNodePtr content = entityContent(node)) {
            if (entityPush(reader, node)) {
                node = content;
                continue;
            }
        }
        // Done with node: climb until a next sibling appears.
        for (;;) {
            // An element is popped from the validator only here, once its subtree is done. An
            // element without children arrives straight from its push.
            if (node->type == XML_ELEMENT_NODE) {
                reader->node = node;
                validatePop(reader);
            }
            if (node->next) {
                node = node->next;
                break;
            }
            xmlNodePtr parent = node->parent;
            if (!parent) {
                node = nullptr;
                break;
            }
            if (parent->type == XML_ENTITY_DECL) {
                // A declaration as parent means that one entity's content is used up. With base 0
                // and one nested reference, the first pop takes the depth from 2 to 1 and the
                // climb goes on from that reference's siblings; the next pop reaches 0 and ends
                // the walk.
                node = entityPop(reader);  // back on the reference
                if (reader->entityDepth <= base) {
                    node = nullptr;
                    break;
                }
                continue;
            }
            node = parent;
        }
    }
    while (reader->entityDepth > base) entityPop(reader);
    reader->node = ref;
}

// Processes an XInclude element met while reading (outside included
// material).
void processXInclude(xmlTextReader *reader) {
    xmlNodePtr n = reader->node;
    if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->name, reader->xincludeName))
        return;
    const xmlChar *href = n->ns->href;
    // Both namespace names used for XInclude are accepted.
    if (!xmlStrEqual(href, reinterpret_cast<const xmlChar *>("http://www.w3.org/2003/XInclude")) &&
        !xmlStrEqual(href, reinterpret_cast<const xmlChar *>("http://www.w3.org/2001/XInclude")))
        return;
    if (!reader->xincludeCtxt) {
        // Created at the first include element, when the parser's document exists, and then used
        // for the rest of that document. The no-markers option is masked out because nodeFound
        // depends on the start and end markers to keep inXInclude balanced.
        reader->xincludeCtxt = seam::reader::newXInclude(
            reader->parser->document, reader->parserFlags & ~XML_PARSE_NO_XINCLUDE_MARKERS);
        if (!reader->xincludeCtxt) return;
    }
    // The include element is read to its end before it is processed, so that the parser is not
    // still adding children to it.
    if (expandCurrent(reader) < 0) return;
    seam::reader::xincludeProcessNode(reader->xincludeCtxt, n);
}

// The steps shared by every position the input-mode cursor lands on.
int nodeFound(xmlTextReader *reader) {
    // Returns 1 when the cursor may stop here, 2 when the caller must move on, and -1 on failure.
    // reader->node must not be null on entry.
    reader->attributeCursor = nullptr;
    xmlNodePtr n = reader->node;
    // A trailing text node may still grow: complete it first.
    if (!n->next && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)) {
        if (expandCurrent(reader) < 0) return -1;
        n = reader->node;
    }
    // Include elements are handled on the way in only; in the kEnd and kBacktrack states the
    // cursor is leaving the element.
    if (reader->xinclude && reader->inXInclude == 0 && n->type == XML_ELEMENT_NODE &&
        reader->state != kEnd && reader->state != kBacktrack)
        processXInclude(reader);
    // The node is fetched again and its type tested only after processXInclude, which may have
    // changed the tree at this place.
    n = reader->node;
    if (n->type == XML_XINCLUDE_START) {
        // While the count is above zero, mayFree keeps nodes from being freed and further include
        // elements are not processed.
        reader->inXInclude++;
        return 2;  // skipped
    }
    if (n->type == XML_XINCLUDE_END) {
        reader->inXInclude--;
        return 2;
    }
    if (n->type == XML_ENTITY_REF_NODE && reader->parser && reader->parser->substituteEntities &&
        n->children && n->children->type == XML_ENTITY_DECL && n->children->children) {
        // With substitution, the cursor goes from the reference straight to the first node of the
        // content, and the reference waits on the stack. depth is not raised, so the content
        // appears at the reference's own depth. If the push fails, the reference itself is
        // reported.
        if (entityPush(reader, n)) {
            reader->node = n->children->children;
            n = reader->node;
        }
    } else if (n->type == XML_ENTITY_REF_NODE && reader->parser && reader->parser->validate &&
               reader->validation == 1) {
        validateEntity(reader);
    }
    // readInput has climbed from the last content node to the declaration and lowered depth by
    // one. For a reference at depth 1 the content was read at 1, the climb gave 0, and the
    // increment restores 1. The state is still kBacktrack, so the next step goes on to the
    // reference's sibling instead of entering it again.
    if (n->type == XML_ENTITY_DECL && reader->entity && reader->entity->children == n) {
        reader->node = entityPop(reader);
        reader->depth++;
        return 2;  // continue after the reference
    }
    // Elements are pushed to the validator on entry only; the matching validatePop is in
    // readInput, where the cursor leaves the element.
    if (reader->validation && reader->state != kEnd && reader->state != kBacktrack) {
        if (n->type == XML_ELEMENT_NODE) {
            validatePush(reader);
        } else if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            validateCData(reader, n->content, xmlStrlen(n->content));
        }
    }
    if (reader->patternCount > 0 && reader->state != kEnd && reader->state != kBacktrack) {
        for (int i = 0; i < reader->patternCount; ++i) {
            // One matching pattern is enough; stopping there keeps the node from being preserved
            // twice.
            if (xmlPatternMatch(reader->patterns[i], n) == 1) {
                xmlTextReaderPreserve(reader);
                break;
            }
        }
    }
    if (reader->validation == 4) refreshSchemaErrors(reader);
    return 1;
}

// Whether the cursor must wait for more of the tree before moving on.
bool mustWait(const xmlTextReader *reader, int oldstate, int olddepth) {
    // The answer is no as soon as a next sibling exists or the parser's element stack differs from
    // olddepth, its size when the step began: either way the tree has moved on. A single text
    // child counts as no child yet, because more text may still be added to it.
    xmlNodePtr n = reader->node;
    xmlParserCtxtPtr ctxt = reader->parser;
    if (!n || n->next || ctxt->nodeCount != olddepth) return false;
    // After the end or a stop of the parser nothing more will arrive, so waiting would never end.
    if (ctxt->state == XML_PARSER_EOF || ctxt->haltPending) return false;
    if (reader->mode == XML_READER_MODE_EOF && reader->finished) return false;
    bool leafSoFar = oldstate == kBacktrack || !n->children || n->type == XML_ENTITY_REF_NODE ||
                     (n->children->type == XML_TEXT_NODE && !n->children->next) ||
                     n->type == XML_DTD_NODE || n->type == XML_DOCUMENT_NODE ||
                     n->type == XML_HTML_DOCUMENT_NODE;
    if (!leafSoFar) return false;
    // Waiting helps only while the parser is still building at the cursor: in n itself, in its
    // parent, or with no element open.
    return !ctxt->currentNode || ctxt->currentNode == n || ctxt->currentNode == n->parent;
}

// The error mode lasts: xmlTextReaderRead returns -1 from then on, until a setup puts the mode
// back to initial.
int readFail(xmlTextReader *reader) {
    reader->mode = XML_READER_MODE_ERROR;
    reader->state = kError;
    return -1;
}

// Ends the parse once the cursor climbed out of the root.
int finishDocument(xmlTextReader *reader) {
    if (reader->mode != XML_READER_MODE_EOF) {
        reader->mode = XML_READER_MODE_EOF;
        // finished guards the terminating chunk, which may be given only once. If pushData has met
        // the end of the input, it has already sent that chunk and the mode is EOF, so this part
        // is skipped.
        if (!reader->finished) {
            reader->finished = 1;
            // The empty last chunk makes the parser check that the document is complete. Trouble
            // after the root element, such as stray text, shows up here and turns the final read
            // into a failure.
            if (xmlParseChunk(reader->parser, "", 0, 1) != 0 || !reader->parser->wellFormed) {
                reader->state = kDone;
                return -1;
            }
        }
    }
    reader->state = kDone;
    return 0;
}

// Returns 1 with the cursor on a node, 0 at the end of the document and -1 on failure. One call
// makes a single visible move, though it may pass over several nodes that nodeFound tells it to
// skip.
int readInput(xmlTextReader *reader) {
    xmlParserCtxtPtr ctxt = reader->parser;
    if (!ctxt) return -1;
    if (reader->mode == XML_READER_MODE_INITIAL) {
        reader->mode = XML_READER_MODE_INTERACTIVE;
        // The first read feeds the parser until an element is open or the input has ended.
        while (!ctxt->currentNode && !(reader->mode == XML_READER_MODE_EOF && reader->finished)) {
            if (pushData(reader) < 0) return readFail(reader);
            if (ctxt->state == XML_PARSER_EOF) break;
        }
        xmlDocPtr doc = ctxt->document;
        // The first child of the document may be a comment or a DTD that stands before the root,
        // and the reading starts there. If the document has no child, the outermost open element
        // is used.
        if (doc && doc->children) reader->node = doc->children;
        else if (ctxt->nodeCount > 0) reader->node = ctxt->nodeStack[0];
        else reader->node = nullptr;
        if (!reader->node) return readFail(reader);
        reader->state = kElement;
        reader->depth = 0;
        int r = nodeFound(reader);
        if (r != 2) return r;
        // A skipped first node: move on from it as from any other.
    }
    // After the last node has been left, the cursor is null and further reads give 0 at the end of
    // input, or -1 otherwise.
    if (!reader->node) return reader->mode == XML_READER_MODE_EOF ? 0 : -1;

    for (;;) {
        // Both values are taken before any more input is pushed, so that mustWait can see what the
        // parser changed during this step.
        int oldstate = reader->state;
        int olddepth = ctxt->nodeCount;
        while (mustWait(reader, oldstate, olddepth)) {
            if (pushData(reader) < 0) return readFail(reader);
            if (!reader->node) return 0;
        }
        xmlNodePtr n = reader->node;
        // kBacktrack means that the children have been visited already. For "<a>x</a>" the reads
        // give a, x, a again in kBacktrack, and then the end of the document.
        if (oldstate != kBacktrack && n->children && n->type != XML_ENTITY_REF_NODE &&
            n->type != XML_XINCLUDE_START && n->type != XML_DTD_NODE) {
            reader->node = n->children;
            reader->depth++;
            reader->state = kElement;
        } else if (oldstate == kElement && n->type == XML_ELEMENT_NODE && !n->children &&
                   !(n->extra & kMarkEmpty) && (!n->next || reader->inXInclude == 0)) {
            // Written with a start and an end tag: reported again as its end.
            reader->state = kEnd;
        } else {
            // The node is now left for good: its validation ends, and if it was the root of a
            // preserved subtree, nodes after it may be freed again.
            if (reader->validation && n->type == XML_ELEMENT_NODE) validatePop(reader);
            if (reader->preserveCount > 0 && (n->extra & kMarkPreserveRoot))
                reader->preserveCount--;
            if (n->next) {
                // The sibling is fetched from n before freeBehind may release n.
                reader->node = n->next;
                reader->state = kElement;
                freeBehind(reader, n);
            } else {
                xmlNodePtr parent = n->parent;
                if (!parent || parent->type == XML_DOCUMENT_NODE ||
                    parent->type == XML_HTML_DOCUMENT_NODE) {
                    // The parse is finished while the root is still in the tree, since the last
                    // chunk may still touch it; only then is the node released and the cursor
                    // cleared.
                    int rc = finishDocument(reader);
                    freeBehind(reader, n);
                    reader->node = nullptr;
                    reader->depth = -1;
                    return rc < 0 ? readFail(reader) : 0;
                }
                // Climbing out of an entity's content lands on its
                // declaration, which takes the cursor back to the reference.
                reader->node = parent;
                // n has no next sibling, so it is the parent's last child, and the earlier ones
                // were offered for freeing as the cursor passed them. The parent stays until the
                // cursor leaves it in turn.
                freeBehind(reader, parent->last);
                reader->depth--;
                reader->state = kBacktrack;
            }
        }
        int r = nodeFound(reader);
        if (r != 2) return r;
        // Skipped (XInclude markers, the end of an entity): move on.
    }
}

// --- the walker -----------------------------------------------------------------

int readWalker(xmlTextReader *reader) {
    // The tree is complete and belongs to the caller, so nothing is awaited or freed here. Once
    // kEnd is reached, each further read gives 0. An element without children is reported once,
    // even if it was written with two tags, as the empty mark is not looked at.
    if (reader->state == kEnd) return 0;
    for (;;) {
        xmlNodePtr n = reader->node;
        // A null cursor stands before the first node; a document without children ends at once.
        if (!n) {
            if (!reader->walkDocument->children) {
                reader->state = kEnd;
                return 0;
            }
            reader->node = reader->walkDocument->children;
            reader->depth = 0;
            reader->state = kStart;
        } else if (reader->state != kBacktrack && n->children && n->type != XML_ENTITY_REF_NODE &&
                   n->type != XML_XINCLUDE_START && n->type != XML_DTD_NODE) {
            reader->node = n->children;
            reader->depth++;
            reader->state = kStart;
        } else if (reader->state != kBacktrack && n->type == XML_ATTRIBUTE_NODE) {
            // An attribute node without children is reported a second time in kBacktrack before
            // the cursor moves on from it.
            reader->state = kBacktrack;
        } else if (n->next) {
            reader->node = n->next;
            reader->state = kStart;
        } else if (n->parent) {
            // The document node itself is never reported: reaching it as a parent ends the walk,
            // with the cursor left on the last top-level node.
            if (n->parent->type == XML_DOCUMENT_NODE || n->parent->type == XML_HTML_DOCUMENT_NODE) {
                reader->state = kEnd;
                return 0;
            }
            reader->node = n->parent;
            reader->depth--;
            reader->state = kBacktrack;
        } else {
            reader->state = kEnd;
            return 0;
        }
        xmlElementType t = reader->node->type;
        // Markers are passed over by another turn of the loop. They are not descended into, so the
        // nodes between them appear as ordinary siblings.
        if (t == XML_XINCLUDE_START || t == XML_XINCLUDE_END) continue;
        return 1;
    }
}

// Resets what belongs to one document.
void clearDocumentState(xmlTextReader *reader) {
    // Fields are only reset here and nothing is freed, so a caller must deal with the old document
    // first. keepDocument is lost too, which is why xmlTextReaderSetup detaches a kept document
    // before the call. The entity stack's block stays for reuse.
    reader->node = nullptr;
    reader->attributeCursor = nullptr;
    reader->depth = 0;
    reader->entity = nullptr;
    reader->entityDepth = 0;
    reader->preserveCount = 0;
    reader->inXInclude = 0;
    reader->finished = 0;
    reader->keepDocument = 0;
    reader->state = kStart;
}

void freePatterns(xmlTextReader *reader) {
    for (int i = 0; i < reader->patternCount; ++i) xmlFreePattern(reader->patterns[i]);
    xmlFree(reader->patterns);
    reader->patterns = nullptr;
    reader->patternCount = reader->patternCapacity = 0;
}

}  // namespace

namespace ostrel::reader {

// The message goes through "%s" so that a percent sign in it is not read as a format.
void genericMessage(const char *msg) { genericPrintf("%s", msg); }

// Gives the dictionary's own copy of str, which lives as long as the dictionary. A string that is
// already there is returned as it is; without a dictionary, or for null, str comes back unchanged.
const xmlChar *intern(xmlTextReader *reader, const xmlChar *str) {
    if (!str || !reader->dict) return str;
    if (xmlDictOwns(reader->dict, str) == 1) return str;
    return xmlDictLookup(reader->dict, str, -1);
}

// Feeds the parser until a start tag is met, the input at hand is used up, or parsing fails.
// Returns 0, or -1 on failure. The tree grows as a side effect through the SAX handlers, while the
// cursor stays where it is.
int pushData(xmlTextReader *reader) {
    xmlParserInputBufferPtr in = reader->input;
    xmlParserCtxtPtr ctxt = reader->parser;
    if (!in || !ctxt || !in->buffer) return -1;
    // The state field is borrowed as the loop's signal (see markStarted), so the caller's value is
    // saved here and restored on the way out.
    int oldstate = reader->state;
    reader->state = kNone;
    // An input without a read callback is a memory block that is held whole, and its buffer is not
    // shrunk below.
    bool isStatic = !in->readCallback;
    while (reader->state == kNone) {
        // Reads more only when less than a full chunk is left. With consumed at 4 and 300 bytes in
        // the buffer, 300 is below 516, so another read is tried.
        if (xmlBufUse(in->buffer) < reader->consumed + kChunk) {
            if (reader->mode != XML_READER_MODE_EOF) {
                int val = xmlParserInputBufferRead(in, kReadSize);
                if (val < 0) {
                    reader->mode = XML_READER_MODE_EOF;
                    reader->state = oldstate;
                    // A read error is reported at once if reading has begun or a document exists.
                    // Before that, the loop ends and whatever is held goes to the parser as the
                    // final chunk, whose result decides.
                    if (oldstate != kStart || ctxt->document) return -1;
                    break;
                }
                // Nothing more to read (a memory input holds everything from
                // the start): what is left goes to the parser below, the
                // last of it with the final chunk.
                if (val == 0) reader->mode = XML_READER_MODE_EOF;
            }
        }
        // Size and address are taken anew on each turn, because a read may have moved the buffer.
        size_t use = xmlBufUse(in->buffer);
        const char *content = reinterpret_cast<const char *>(xmlBufContent(in->buffer));
        if (use >= reader->consumed + kChunk) {
            int val = xmlParseChunk(ctxt, content + reader->consumed, kChunk, 0);
            reader->consumed += kChunk;
            // A parse error clears wellFormed, which ends the loop and makes the function return
            // -1.
            if (val != 0) ctxt->wellFormed = 0;
            if (!ctxt->wellFormed) break;
        } else {
            // Less than a chunk is left. For a 700-byte memory input with consumed at 4 and no
            // start tag in the first chunk, consumed becomes 516, the next read gives 0, and the
            // remaining 184 bytes are left for the final chunk.
            size_t rest = use - reader->consumed;
            if (reader->mode == XML_READER_MODE_EOF) break;  // handed over with terminate below
            int val = xmlParseChunk(ctxt, content + reader->consumed, static_cast<int>(rest), 0);
            reader->consumed += rest;
            if (val != 0) ctxt->wellFormed = 0;
            break;
        }
    }
    // Drop consumed input from sources read piecewise.
    if (reader->mode == XML_READER_MODE_INTERACTIVE && !isStatic &&
        reader->consumed >= static_cast<size_t>(kReadSize) &&
        xmlBufUse(in->buffer) - reader->consumed <= static_cast<size_t>(kChunk)) {
        // consumed is an offset into the buffer, so it has to fall by as many bytes as were really
        // dropped. Shrinking waits until at least 4096 bytes are used and at most 512 are left,
        // which keeps the cost of moving the rest small.
        size_t n = xmlBufShrink(in->buffer, reader->consumed);
        reader->consumed -= n;
    }
    if (reader->mode == XML_READER_MODE_EOF && !reader->finished) {
        // Set before the call, so that the terminating chunk is sent once even if that call fails.
        reader->finished = 1;
        size_t use = xmlBufUse(in->buffer);
        const char *content = reinterpret_cast<const char *>(xmlBufContent(in->buffer));
        size_t rest = use > reader->consumed ? use - reader->consumed : 0;
        int val = xmlParseChunk(ctxt, content ? content + reader->consumed : "",
                                static_cast<int>(rest), 1);
        reader->consumed = use;
        if (val != 0) ctxt->wellFormed = 0;
    }
    reader->state = oldstate;
    if (!ctxt->wellFormed) {
        // Malformed input ends the reading: the mode goes to EOF so that no more is read from the
        // source.
        reader->mode = XML_READER_MODE_EOF;
        return -1;
    }
    return 0;
}

// Pushes input until the current node's subtree is complete. Returns 0 when it is, and -1 without
// a node or on a parse failure. A walker's tree is complete from the start. Nodes are only added
// here, so the cursor remains valid.
int expandCurrent(xmlTextReader *reader) {
    if (!reader->node) return -1;
    if (reader->walkDocument || !reader->parser) return 0;
    for (;;) {
        // Document order makes this test enough: once the node or one of its ancestors has a next
        // sibling, the parser has passed the end of the node.
        for (xmlNodePtr n = reader->node; n; n = n->parent)
            if (n->next) return 0;
        xmlParserCtxtPtr ctxt = reader->parser;
        // A parser stack shorter than the cursor's depth, say 2 open elements for a node at depth
        // 3, also shows that the node was closed.
        if (ctxt->nodeCount < reader->depth) return 0;
        if (ctxt->state == XML_PARSER_EOF) return 0;
        // The final chunk has been parsed, so what is in the tree is all there will be.
        if (reader->mode == XML_READER_MODE_EOF && reader->finished) return 0;
        if (pushData(reader) < 0) {
            reader->mode = XML_READER_MODE_ERROR;
            return -1;
        }
    }
}

}  // namespace ostrel::reader

extern "C" {

// --- creation -------------------------------------------------------------------

xmlTextReaderPtr xmlNewTextReader(xmlParserInputBufferPtr input, const char *URI) {
    // The input stays the caller's: bit 1 of owns is not set here, and on failure the input is not
    // freed. Constructors that open their own input set the bit afterwards.
    if (!input) return nullptr;
    auto *reader = allocZeroed<xmlTextReader>();
    if (!reader) {
        genericMessage("xmlNewTextReader : malloc failed\n");
        return nullptr;
    }
    reader->input = input;
    reader->state = kStart;
    if (!ensureTables(reader) || !createParser(reader, URI)) {
        xmlBufFree(reader->scratchBuffer);
        xmlFree(reader->saxHandler);
        xmlFree(reader);
        genericMessage("xmlNewTextReader : malloc failed\n");
        return nullptr;
    }
    // The dictionary is the parser's, shared and not a second one; xmlFreeTextReader relies on
    // this when it decides who frees it.
    reader->dict = reader->parser->dict;
    return reader;
}

xmlTextReaderPtr xmlNewTextReaderFilename(const char *URI) {
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename(URI, XML_CHAR_ENCODING_NONE);
    if (!in) return nullptr;
    xmlTextReaderPtr reader = xmlNewTextReader(in, URI);
    if (!reader) {
        // xmlNewTextReader has not taken the input over, so it must be freed here.
        xmlFreeParserInputBuffer(in);
        return nullptr;
    }
    reader->owns |= 1;
    // The directory of the file becomes the base for relative references, unless the parser has
    // already set one.
    if (!reader->parser->baseDirectory && URI) {
        char *dir = xmlParserGetDirectory(URI);
        if (dir) reader->parser->baseDirectory = dir;
    }
    return reader;
}

int xmlTextReaderSetup(xmlTextReaderPtr reader, xmlParserInputBufferPtr input, const char *URL,
                       const char *encoding, int options) {
    // The function takes over a given input even when it fails: here it is freed, and in later
    // failures it stays in the reader with its owner bit set and is released together with it.
    if (!reader) {
        if (input) xmlFreeParserInputBuffer(input);
        return -1;
    }
    options |= XML_PARSE_COMPACT_TEXT;
    // Keeps the full option set, including the bits that are stripped from the local copy further
    // down.
    reader->parserFlags = options;
    reader->validation = 0;
    reader->entityDepth = 0;
    reader->entity = nullptr;
    reader->walkDocument = nullptr;
    // With a null input, the present input and parser are kept and only the settings change; the
    // constructors use that right after creating the reader.
    if (input) {
        if (reader->input && (reader->owns & 1)) xmlFreeParserInputBuffer(reader->input);
        reader->input = input;
        reader->owns |= 1;
    }
    if (!ensureTables(reader)) {
        genericMessage("xmlTextReaderSetup : malloc failed\n");
        return -1;
    }
    reader->mode = XML_READER_MODE_INITIAL;
    // A document the caller took stays the caller's through the reset.
    if (reader->parser && reader->keepDocument) reader->parser->document = nullptr;
    clearDocumentState(reader);
    if (input) {
        if (reader->parser) {
            releaseValidStates(&reader->parser->validationContext);
            // The canonical form of the URL names the document; if none can be made, the URL is
            // used as given.
            Owned<xmlChar> canon(URL ? xmlCanonicPath(reinterpret_cast<const xmlChar *>(URL))
                                     : nullptr);
            const char *name = canon ? reinterpret_cast<const char *>(canon.get()) : URL;
            if (xmlCtxtResetPush(reader->parser, nullptr, 0, name, nullptr) != 0) {
                genericMessage("xmlTextReaderSetup : malloc failed\n");
                return -1;
            }
            // The reset parser was given no bytes, so feeding starts at the beginning of the new
            // input buffer.
            reader->consumed = 0;
            reader->base = 0;
        } else if (!createParser(reader, URL)) {
            genericMessage("xmlTextReaderSetup : malloc failed\n");
            return -1;
        }
    }
    // The reader and the parser share one dictionary.
    if (reader->parser) {
        if (!reader->parser->dict && !reader->dict) reader->parser->dict = xmlDictCreate();
        if (reader->dict && reader->dict != reader->parser->dict) {
            // Strings interned in it may still be held by the caller.
            if (reader->retiredDict) xmlDictFree(reader->retiredDict);
            reader->retiredDict = reader->dict;
            reader->dict = nullptr;
        }
        reader->dict = reader->parser->dict;
        if (!reader->dict) {
            genericMessage("xmlTextReaderSetup : malloc failed\n");
            return -1;
        }
        // A reset parser needs its reader settings again, above all the link back to this reader.
        configureParser(reader);
    }
    // This context was made for the previous document; processXInclude makes a new one when the
    // next include element turns up.
    if (reader->xincludeCtxt) {
        seam::reader::freeXInclude(reader->xincludeCtxt);
        reader->xincludeCtxt = nullptr;
    }
    if (options & XML_PARSE_XINCLUDE) {
        reader->xinclude = 1;
        reader->xincludeName = xmlDictLookup(reader->dict, reinterpret_cast<const xmlChar *>("include"), -1);
        // The reader carries out the inclusion itself in nodeFound, so the parser is not given
        // this option.
        options &= ~XML_PARSE_XINCLUDE;
    } else {
        reader->xinclude = 0;
    }
    reader->inXInclude = 0;
    freePatterns(reader);
    // The value 1 stands for validation by the parser's DTD option; nodeFound also looks for it
    // before it walks an unsubstituted entity's content.
    if (options & XML_PARSE_VALIDATE) reader->validation = 1;
    if (reader->parser) {
        xmlCtxtUseOptions(reader->parser, options);
        if (encoding) {
            xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(encoding);
            // An encoding name without a handler is ignored, and the setup still succeeds.
            if (h) xmlSwitchToEncoding(reader->parser, h);
        }
        // A name that creation or reset has already put on the input is left as it is.
        if (URL && reader->parser->input && !reader->parser->input->filename)
            reader->parser->input->filename =
                reinterpret_cast<char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(URL)));
    }
    return 0;
}

// --- cursor movement ----------------------------------------------------------------

int xmlTextReaderRead(xmlTextReaderPtr reader) {
    if (!reader) return -1;
    reader->attributeCursor = nullptr;
    // The walker is chosen before the mode is looked at, because it does not use the parser modes.
    if (reader->walkDocument) return readWalker(reader);
    if (reader->mode == XML_READER_MODE_ERROR || reader->mode == XML_READER_MODE_CLOSED)
        return -1;
    return readInput(reader);
}

// Moves past the current node's subtree. Returns 1 on a node, 0 at the end and -1 on failure, like
// xmlTextReaderRead.
int xmlTextReaderNext(xmlTextReaderPtr reader) {
    if (!reader) return -1;
    if (reader->walkDocument) {
        reader->attributeCursor = nullptr;
        xmlNodePtr n = reader->node;
        if (!n) return xmlTextReaderRead(reader);
        for (;;) {
            if (n->next) {
                reader->node = n->next;
                reader->state = kStart;
                return 1;
            }
            // Without a sibling, the climb goes on until an ancestor has one. In
            // "<r><a><b/></a><c/></r>", a call on b passes a and lands on c, with depth lowered by
            // one for the single climb.
            n = n->parent;
            if (!n || n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
                reader->state = kEnd;
                return 0;
            }
            reader->node = n;
            reader->depth--;
            reader->state = kBacktrack;
        }
    }
    // Only an element on its way in has a subtree to skip. For text, an element being left, or one
    // marked empty, a plain read already goes to the next node.
    xmlNodePtr cur = reader->node;
    if (!cur || cur->type != XML_ELEMENT_NODE || reader->state == kEnd ||
        reader->state == kBacktrack || (!cur->children && (cur->extra & kMarkEmpty)))
        return xmlTextReaderRead(reader);
    int ret;
    // Reads through the content until the cursor is back on the same element as its end, then
    // reads once more to leave it. The comparison by address holds because readInput releases a
    // node only after the cursor has left it. The skipped content is still parsed and validated.
    do {
        ret = xmlTextReaderRead(reader);
        if (ret != 1) return ret;
    } while (reader->node != cur);
    return xmlTextReaderRead(reader);
}

// Works on a walker only and gives -1 for a reader over input. Without a next sibling it returns 0
// and the cursor stays, whereas xmlTextReaderNext would climb.
int xmlTextReaderNextSibling(xmlTextReaderPtr reader) {
    if (!reader || !reader->walkDocument) return -1;
    reader->attributeCursor = nullptr;
    if (reader->state == kEnd || !reader->node) return 0;
    if (reader->node->next) {
        reader->node = reader->node->next;
        reader->state = kStart;
        return 1;
    }
    return 0;
}

int xmlTextReaderReadState(xmlTextReaderPtr reader) { return reader ? reader->mode : -1; }

// The returned node belongs to the reader's tree. Unless it is preserved or the document is kept,
// it may be released when the cursor moves on.
xmlNodePtr xmlTextReaderExpand(xmlTextReaderPtr reader) {
    if (!reader || !reader->node) return nullptr;
    if (reader->walkDocument) return reader->node;
    if (expandCurrent(reader) < 0) {
        reader->mode = XML_READER_MODE_ERROR;
        return nullptr;
    }
    return reader->node;
}

// Ends the parse and gives the input buffer to the caller, who then has to free it. Clearing bit 1
// of owns keeps the reader from freeing it as well. The cursor must be on a node, otherwise null
// is returned and nothing changes.
xmlParserInputBufferPtr xmlTextReaderGetRemainder(xmlTextReaderPtr reader) {
    if (!reader || !reader->node) return nullptr;
    reader->node = nullptr;
    reader->attributeCursor = nullptr;
    reader->mode = XML_READER_MODE_EOF;
    if (reader->parser) {
        // The parser is stopped before its document is freed, so that it does not go on building
        // in it.
        xmlStopParser(reader->parser);
        if (reader->parser->document && !reader->keepDocument) {
            xmlFreeDoc(reader->parser->document);
            reader->parser->document = nullptr;
        }
    }
    if (reader->owns & 1) {
        xmlParserInputBufferPtr in = reader->input;
        reader->input = nullptr;
        reader->owns &= ~1;
        return in;
    }
    genericPrintf("Unimplemented block at %s:%d\n", __FILE__, __LINE__);
    return nullptr;
}

// --- closing and freeing --------------------------------------------------------------

int xmlTextReaderClose(xmlTextReaderPtr reader) {
    // Releases the document and the input but keeps the parser and the tables, which stay until
    // xmlFreeTextReader or serve the next setup.
    if (!reader) return -1;
    reader->node = nullptr;
    reader->attributeCursor = nullptr;
    reader->mode = XML_READER_MODE_CLOSED;
    if (reader->fakeText) {
        xmlFreeNode(reader->fakeText);
        reader->fakeText = nullptr;
    }
    if (xmlParserCtxtPtr ctxt = reader->parser) {
        releaseValidStates(&ctxt->validationContext);
        xmlStopParser(ctxt);
        if (ctxt->document) {
            if (!reader->keepDocument) xmlFreeDoc(ctxt->document);
            // The parser's pointer is cleared in both cases: either the document is freed, or it
            // belongs to the caller and must not be freed with the parser.
            ctxt->document = nullptr;
        }
    }
    if (reader->input && (reader->owns & 1)) {
        xmlFreeParserInputBuffer(reader->input);
        reader->owns &= ~1;
    }
    reader->input = nullptr;
    return 0;
}

void xmlFreeTextReader(xmlTextReaderPtr reader) {
    if (!reader) return;
    // The validation and XInclude state go first, while the document they worked on still exists;
    // closing the reader is what frees it.
    teardownValidation(reader, true, true);
    if (reader->xincludeCtxt) seam::reader::freeXInclude(reader->xincludeCtxt);
    freePatterns(reader);
    if (reader->mode != XML_READER_MODE_CLOSED) xmlTextReaderClose(reader);
    if (reader->parser) {
        // A shared dictionary is left to the parser. The reader frees its own only when the two
        // differ, as in a walker, which has no parser; without this line it would be released
        // twice.
        if (reader->dict == reader->parser->dict) reader->dict = nullptr;
        if (reader->owns & 2) xmlFreeParserCtxt(reader->parser);
    }
    xmlFree(reader->saxHandler);
    if (reader->scratchBuffer) xmlBufFree(reader->scratchBuffer);
    xmlFree(reader->entityStack);
    if (reader->dict) xmlDictFree(reader->dict);
    if (reader->retiredDict) xmlDictFree(reader->retiredDict);
    xmlFree(reader);
}

// --- convenience constructors and reuse ---------------------------------------------------

xmlTextReaderPtr xmlReaderWalker(xmlDocPtr doc) {
    // The walker has no input and no parser. doc stays the caller's and must outlive the reader's
    // use of it, since nodes are read from it directly.
    if (!doc) return nullptr;
    auto *reader = allocZeroed<xmlTextReader>();
    if (!reader) {
        genericMessage("xmlNewTextReader : malloc failed\n");
        return nullptr;
    }
    reader->scratchBuffer = xmlBufCreateSize(100);
    // With no parser to share one with, the walker needs a dictionary of its own.
    reader->dict = xmlDictCreate();
    if (!reader->scratchBuffer || !reader->dict) {
        if (reader->scratchBuffer) xmlBufFree(reader->scratchBuffer);
        if (reader->dict) xmlDictFree(reader->dict);
        xmlFree(reader);
        genericMessage("xmlNewTextReader : malloc failed\n");
        return nullptr;
    }
    reader->walkDocument = doc;
    reader->mode = XML_READER_MODE_INITIAL;
    reader->state = kStart;
    // Marks the document as not the reader's, which also blocks freeing in mayFree.
    reader->keepDocument = 1;
    return reader;
}

// Turns an existing reader, of either sort, into a walker over doc. The old input and a document
// that was not kept are released first; the parser, if there is one, stays for a later setup.
int xmlReaderNewWalker(xmlTextReaderPtr reader, xmlDocPtr doc) {
    if (!reader || !doc) return -1;
    if (reader->input && (reader->owns & 1)) xmlFreeParserInputBuffer(reader->input);
    reader->owns &= ~1;
    reader->input = nullptr;
    if (reader->parser && reader->parser->document && !reader->keepDocument) {
        xmlFreeDoc(reader->parser->document);
        reader->parser->document = nullptr;
    }
    clearDocumentState(reader);
    // Has to follow clearDocumentState, which sets the field to 0.
    reader->keepDocument = 1;
    reader->walkDocument = doc;
    reader->mode = XML_READER_MODE_INITIAL;
    if (!reader->dict) {
        reader->dict = xmlDictCreate();
        if (!reader->dict) return -1;
    }
    return 0;
}

namespace {

// Shared end of the constructors. It takes over in on every path: freed here if no reader can be
// made, otherwise owned by the reader. A null in is accepted, so callers need not test what they
// pass.
xmlTextReaderPtr readerOver(xmlParserInputBufferPtr in, const char *URL, const char *encoding,
                            int options) {
    if (!in) return nullptr;
    xmlTextReaderPtr reader = xmlNewTextReader(in, URL);
    if (!reader) {
        xmlFreeParserInputBuffer(in);
        return nullptr;
    }
    // Set before the setup, so that xmlFreeTextReader also frees the input if the setup fails.
    reader->owns |= 1;
    if (xmlTextReaderSetup(reader, nullptr, URL, encoding, options) < 0) {
        xmlFreeTextReader(reader);
        return nullptr;
    }
    return reader;
}

}  // namespace

// The length is measured up to the terminating zero, so a text with an embedded zero ends there.
xmlTextReaderPtr xmlReaderForDoc(const xmlChar *cur, const char *URL, const char *encoding,
                                 int options) {
    if (!cur) return nullptr;
    return xmlReaderForMemory(reinterpret_cast<const char *>(cur), xmlStrlen(cur), URL,
                              encoding, options);
}

xmlTextReaderPtr xmlReaderForFile(const char *filename, const char *encoding, int options) {
    xmlTextReaderPtr reader = xmlNewTextReaderFilename(filename);
    if (!reader) return nullptr;
    // No URL is passed here, because the file name was already given when the reader was created.
    if (xmlTextReaderSetup(reader, nullptr, nullptr, encoding, options) < 0) {
        xmlFreeTextReader(reader);
        return nullptr;
    }
    return reader;
}

// A size of 0 is accepted and fails only when read, as an empty document; a negative size is
// refused.
xmlTextReaderPtr xmlReaderForMemory(const char *buffer, int size, const char *URL,
                                    const char *encoding, int options) {
    if (!buffer || size < 0) return nullptr;
    return readerOver(xmlParserInputBufferCreateStatic(buffer, size, XML_CHAR_ENCODING_NONE),
                      URL, encoding, options);
}

xmlTextReaderPtr xmlReaderForFd(int fd, const char *URL, const char *encoding, int options) {
    if (fd < 0) return nullptr;
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFd(fd, XML_CHAR_ENCODING_NONE);
    if (!in) return nullptr;
    in->closeCallback = nullptr;  // the descriptor stays the caller's
    return readerOver(in, URL, encoding, options);
}

// The context is closed on failure too: by ioclose here if no buffer could be made, and otherwise
// through the buffer, which readerOver owns from then on. Only a missing ioread returns without
// closing it.
xmlTextReaderPtr xmlReaderForIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                void *ioctx, const char *URL, const char *encoding,
                                int options) {
    if (!ioread) return nullptr;
    xmlParserInputBufferPtr in =
        xmlParserInputBufferCreateIO(ioread, ioclose, ioctx, XML_CHAR_ENCODING_NONE);
    if (!in) {
        if (ioclose) ioclose(ioctx);
        return nullptr;
    }
    return readerOver(in, URL, encoding, options);
}

// The reader itself is checked in xmlReaderNewMemory.
int xmlReaderNewDoc(xmlTextReaderPtr reader, const xmlChar *cur, const char *URL,
                    const char *encoding, int options) {
    if (!cur) return -1;
    return xmlReaderNewMemory(reader, reinterpret_cast<const char *>(cur), xmlStrlen(cur), URL,
                              encoding, options);
}

// If the file cannot be opened, the reader keeps its present document and position, since nothing
// is changed before the setup.
int xmlReaderNewFile(xmlTextReaderPtr reader, const char *filename, const char *encoding,
                     int options) {
    if (!reader || !filename) return -1;
    xmlParserInputBufferPtr in =
        xmlParserInputBufferCreateFilename(filename, XML_CHAR_ENCODING_NONE);
    if (!in) return -1;
    return xmlTextReaderSetup(reader, in, filename, encoding, options);
}

// Reuses the reader's parser and tables for the new text; xmlTextReaderSetup frees the old input
// if the reader owned it.
int xmlReaderNewMemory(xmlTextReaderPtr reader, const char *buffer, int size, const char *URL,
                       const char *encoding, int options) {
    if (!reader || !buffer || size < 0) return -1;
    xmlParserInputBufferPtr in =
        xmlParserInputBufferCreateStatic(buffer, size, XML_CHAR_ENCODING_NONE);
    if (!in) return -1;
    return xmlTextReaderSetup(reader, in, URL, encoding, options);
}

int xmlReaderNewFd(xmlTextReaderPtr reader, int fd, const char *URL, const char *encoding,
                   int options) {
    if (!reader || fd < 0) return -1;
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFd(fd, XML_CHAR_ENCODING_NONE);
    if (!in) return -1;
    // As in xmlReaderForFd, the caller closes the descriptor after use.
    in->closeCallback = nullptr;
    return xmlTextReaderSetup(reader, in, URL, encoding, options);
}

int xmlReaderNewIO(xmlTextReaderPtr reader, xmlInputReadCallback ioread,
                   xmlInputCloseCallback ioclose, void *ioctx, const char *URL,
                   const char *encoding, int options) {
    if (!reader || !ioread) return -1;
    xmlParserInputBufferPtr in =
        xmlParserInputBufferCreateIO(ioread, ioclose, ioctx, XML_CHAR_ENCODING_NONE);
    if (!in) {
        // Without a buffer to carry the callback, the context is closed here; after this point
        // xmlTextReaderSetup is responsible for the buffer, even if it fails.
        if (ioclose) ioclose(ioctx);
        return -1;
    }
    return xmlTextReaderSetup(reader, in, URL, encoding, options);
}

}  // extern "C"
