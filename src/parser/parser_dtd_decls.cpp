// The markup declarations: ELEMENT with its content models, ATTLIST with
// types and defaults, ENTITY with values and external identifiers, and
// NOTATION; the literals they use.
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/sax2.h>
#include <ostrel/uri.h>

#include "core/util.hpp"
#include "io/io.hpp"
#include "parser/parser_dtd_internal.hpp"
#include "text/chars.hpp"

namespace ostrel {
namespace {

// Requires blanks (the DTD form, expanding parameter entities); fatal 65
// with msg when none.
bool requireBlanks(xmlParserCtxtPtr ctxt, const char *msg) {
    // The result only tells the caller whether to go on, since the error is already reported here.
    // Callers that go on regardless, as the external identifier code does, make their own check
    // instead.
    if (skipBlanksDtd(ctxt) == 0) {
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, msg);
        return false;
    }
    return true;
}

// A quoted literal: characters accepted by ok, up to the quote.  state is
// the parser state while reading; codes for a missing quote, an
// unterminated literal, and the name of the length limit.
template <typename Ok>
xmlChar *parseLiteral(xmlParserCtxtPtr ctxt, xmlParserInputState st, int notStarted,
                      int notFinished, const char *what, Ok ok) {
    unsigned q = CUR(ctxt);
    if (q != '"' && q != '\'') {
        xmlFatalErrCode(ctxt, notStarted, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    // The state is saved only after the opening quote has been accepted, so the early return above
    // has nothing to restore. Each later exit has to deal with it.
    xmlParserInputState saved = ctxt->state;
    ctxt->state = st;
    ByteBuf buf(100);
    int maxLen = maxNameLength(ctxt);
    int l = 0, c = 0;
    for (;;) {
        grow(ctxt);
        c = currentChar(ctxt, &l);
        // The quote is tested before ok, because the other tests would not stop at it: an
        // apostrophe may be a valid character of a public identifier, yet it ends a literal that
        // was opened with an apostrophe. The opposite quote is ordinary data, so "it's" in double
        // quotes is read whole.
        if (c == static_cast<int>(q) || c == 0 || !ok(c)) break;
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            ctxt->state = saved;
            return nullptr;
        }
        // The length is tested after the append, so a literal of exactly maxLen passes and the
        // first character beyond it fails. Without this test an unclosed quote would let the
        // buffer grow with the rest of the input.
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, what);
            ctxt->state = saved;
            return nullptr;
        }
        nextCharLen(ctxt, c, l);
    }
    // If the parser was stopped while reading, the state must stay as it is; putting the saved one
    // back would set it running again.
    if (!isEof(ctxt)) ctxt->state = saved;
    if (c != static_cast<int>(q)) {
        xmlFatalErrCode(ctxt, notFinished, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    // An empty literal appends nothing, so the buffer may have no storage yet. Reserving makes ""
    // come back as an empty string, while NULL keeps its single meaning of failure, which callers
    // answer with an error of their own.
    if (!buf.data() && !buf.reserve(0)) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    return buf.detach();
}

// Appends a particle with its occurrence suffix; returns the occurrence.
xmlElementContentOccur parseOccurrence(xmlParserCtxtPtr ctxt) {
    // Consumes one byte at most and skips no blanks before it, so the suffix must touch its
    // particle. In "(a ?)" the name gets XML_OCCURS_ONCE, and the '?' is later refused by the loop
    // in childrenContent.
    switch (CUR(ctxt)) {
        case '?':
            skipBytes(ctxt, 1);
            return XML_OCCURS_OPTIONAL;
        case '*':
            skipBytes(ctxt, 1);
            return XML_OCCURS_ZERO_OR_MORE;
        case '+':
            skipBytes(ctxt, 1);
            return XML_OCCURS_ONE_OR_MORE;
        default:
            return XML_OCCURS_ONCE;
    }
}

// An element-content name node with the name split at its colon.
xmlElementContentPtr newNameContent(xmlParserCtxtPtr ctxt, const xmlChar *name) {
    xmlElementContentPtr c = xmlNewDocElementContent(ctxt->document, name, XML_CONTENT_ELEMENT);
    // The failure is reported here, so callers just clean up and return without a second report.
    if (!c) xmlErrMemory(ctxt, nullptr);
    return c;
}

// Appends item to a right-leaning group chain through the new group node
// node: the first separator makes the head the group's first item; later
// ones split the chain's last item.  head and last are updated.
void extendChain(xmlElementContentPtr &head, xmlElementContentPtr &last,
                 xmlElementContentPtr node, xmlElementContentPtr item) {
    // For a,b,c the first call gets head a and makes N1(a,b), which becomes both head and last.
    // The second call takes b out of N1, makes N2(b,c) and hangs it in b's place, giving
    // N1(a,N2(b,c)). Keeping last makes each append constant in time, with no walk down the chain.
    if (!last) {
        node->first = head;
        head->parent = node;
        head = node;
    } else {
        xmlElementContentPtr prev = last->second;
        node->first = prev;
        prev->parent = node;
        last->second = node;
        node->parent = last;
    }
    node->second = item;
    item->parent = node;
    last = node;
}

// Parses one group, the cursor just after its '(', and consumes the ')' and any suffix. It calls
// itself for nested groups and returns a tree the caller owns, or NULL after freeing what it had
// built. inputchk is the id of the input that held the '('.
xmlElementContentPtr childrenContent(xmlParserCtxtPtr ctxt, int inputchk, int depth) {
    int maxDepth = isHuge(ctxt) ? kMaxHugeModelDepth : kMaxModelDepth;
    // Each nested '(' costs one recursive call and the outermost group has depth 1, so this limit
    // is what bounds the stack. Going past it fails the whole declaration; the model is not cut
    // short.
    if (depth > maxDepth) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_ELEMCONTENT_NOT_FINISHED,
                             "xmlParseElementChildrenContentDecl : depth %d too deep, use "
                             "XML_PARSE_HUGE\n",
                             depth);
        return nullptr;
    }
    xmlDocPtr doc = ctxt->document;
    xmlElementContentPtr head = nullptr, last = nullptr;  // last: tail of the chain
    // The first separator fixes the group's kind. The variable is local to the call, so
    // "(a,(b|c))" is accepted because the inner group has its own, while "(a,b|c)" fails at the
    // '|'.
    char type = 0;
    // Frees everything linked so far through head. A particle not yet linked by extendChain is out
    // of its reach and has to be freed separately.
    auto fail = [&]() -> xmlElementContentPtr {
        xmlFreeDocElementContent(doc, head);
        return nullptr;
    };
    // One particle: a name or a group, with its suffix.
    auto particle = [&]() -> xmlElementContentPtr {
        skipBlanksDtd(ctxt);
        grow(ctxt);
        xmlElementContentPtr p;
        if (CUR(ctxt) == '(') {
            // The id is taken before the '(' is consumed, because the blanks skipped afterwards
            // may expand a parameter entity and change the current input.
            int id = ctxt->input->id;
            skipBytes(ctxt, 1);
            // The nested call reads the group's suffix itself, so only the name branch below calls
            // parseOccurrence.
            p = childrenContent(ctxt, id, depth + 1);
            if (!p) return nullptr;
        } else {
            const xmlChar *name = xmlParseName(ctxt);
            if (!name) {
                xmlFatalErrCode(ctxt, XML_ERR_ELEMCONTENT_NOT_STARTED, nullptr);
                return nullptr;
            }
            p = newNameContent(ctxt, name);
            if (!p) return nullptr;
            p->occurrence = parseOccurrence(ctxt);
        }
        skipBlanksDtd(ctxt);
        return p;
    };
    xmlElementContentPtr first = particle();
    // Nothing is linked yet and particle leaves nothing behind on failure, so a plain return is
    // enough here.
    if (!first) return nullptr;
    head = first;
    for (;;) {
        grow(ctxt);
        if (isEof(ctxt)) return fail();
        unsigned c = CUR(ctxt);
        if (c == ')') break;
        if (c == ',' || c == '|') {
            if (type == 0) {
                type = static_cast<char>(c);
            } else if (type != static_cast<char>(c)) {
                xmlFatalErrFormatInt(ctxt, XML_ERR_SEPARATOR_REQUIRED,
                                     "xmlParseElementChildrenContentDecl : '%c' expected\n", type);
                return fail();
            }
            skipBytes(ctxt, 1);
            xmlElementContentPtr next = particle();
            if (!next) return fail();
            xmlElementContentType t = c == ',' ? XML_CONTENT_SEQUENCE : XML_CONTENT_CHOICE;
            xmlElementContentPtr node = xmlNewDocElementContent(doc, nullptr, t);
            if (!node) {
                // next is not in the chain yet, so fail would miss it.
                xmlFreeDocElementContent(doc, next);
                xmlErrMemory(ctxt, nullptr);
                return fail();
            }
            extendChain(head, last, node, next);
        } else {
            xmlFatalErrCode(ctxt, XML_ERR_ELEMCONTENT_NOT_FINISHED, nullptr);
            return fail();
        }
    }
    // The comparison comes before the ')' is consumed, while the current input is still the one
    // that holds it. A mismatch is reported, but the group is still completed and returned.
    if (ctxt->input->id != inputchk)
        xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                        "Element content declaration doesn't start and stop in the same entity\n");
    skipBytes(ctxt, 1);
    xmlElementContentOccur occ = parseOccurrence(ctxt);
    if (!last) {
        // A single particle in parentheses: the suffixes combine.
        if (occ != XML_OCCURS_ONCE) {
            // A lone particle gets no group node, so its own suffix and the group's must fit in
            // one field. "(a)+" takes the outer '+', "(a?)?" stays optional, and "(a+)?" has two
            // different suffixes and becomes zero-or-more, which is what one-or-more made optional
            // means.
            if (head->occurrence == XML_OCCURS_ONCE)
                head->occurrence = occ;
            else if (head->occurrence != occ)
                head->occurrence = XML_OCCURS_ZERO_OR_MORE;
        }
    } else {
        // With two or more particles head is a separator node that has no suffix of its own yet,
        // so the group's suffix can simply be stored.
        head->occurrence = occ;
    }
    return head;
}

}  // namespace

// Strips leading and trailing spaces and reduces inner runs to one, in place: "  a  b " becomes "a
// b". Writing never overtakes reading, because each byte written follows at least one byte read.
// Only 0x20 counts as a space, and s must not be NULL.
void normalizeSpaces(xmlChar *s) {
    xmlChar *out = s;
    const xmlChar *p = s;
    while (*p == 0x20) p++;
    while (*p) {
        if (*p == 0x20) {
            while (*p == 0x20) p++;
            // The space is written only when something follows the run, which is how trailing
            // spaces disappear.
            if (*p) *out++ = 0x20;
        } else {
            *out++ = *p++;
        }
    }
    *out = 0;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

// Accepts any XML character up to the closing quote and does not check that the text is a URI;
// xmlParseEntityDecl does that for entities. The caller frees the result.
xmlChar *xmlParseSystemLiteral(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    return parseLiteral(ctxt, XML_PARSER_SYSTEM_LITERAL, XML_ERR_LITERAL_NOT_STARTED,
                        XML_ERR_LITERAL_NOT_FINISHED, "SystemLiteral",
                        [](int c) { return isCharCp(static_cast<uint32_t>(c)); });
}

// The table has one entry per byte value, so the range test must come before the lookup;
// characters from 256 up are refused without touching it. The caller frees the result.
xmlChar *xmlParsePubidLiteral(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    return parseLiteral(ctxt, XML_PARSER_PUBLIC_LITERAL, XML_ERR_LITERAL_NOT_STARTED,
                        XML_ERR_LITERAL_NOT_FINISHED, "Public ID",
                        [](int c) { return c < 256 && xmlIsPubidChar_tab[c]; });
}

// Returns the system identifier and stores the public one in *publicID; the caller frees both.
// With neither keyword present it returns NULL, consumes nothing and reports nothing, which leaves
// the caller to decide whether an identifier was needed. With strict zero, NULL together with a
// set *publicID is a valid public-only result.
xmlChar *xmlParseExternalID(xmlParserCtxtPtr ctxt, xmlChar **publicID, int strict) {
    if (!ctxt || !ctxt->input || !publicID) return nullptr;
    *publicID = nullptr;
    shrink(ctxt);
    xmlChar *uri = nullptr;
    if (CMPN(ctxt, "SYSTEM", 6)) {
        skipBytes(ctxt, 6);
        // A '%' is let through because a parameter entity reference may supply the space;
        // skipBlanksDtd then expands it. A missing space is reported, but the literal is still
        // read.
        if (!isBlankByte(CUR(ctxt)) && CUR(ctxt) != '%')
            xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Space required after 'SYSTEM'\n");
        skipBlanksDtd(ctxt);
        uri = xmlParseSystemLiteral(ctxt);
        if (!uri) xmlFatalErrCode(ctxt, XML_ERR_URI_REQUIRED, nullptr);
    } else if (CMPN(ctxt, "PUBLIC", 6)) {
        skipBytes(ctxt, 6);
        if (!isBlankByte(CUR(ctxt)) && CUR(ctxt) != '%')
            xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Space required after 'PUBLIC'\n");
        skipBlanksDtd(ctxt);
        *publicID = xmlParsePubidLiteral(ctxt);
        if (!*publicID) xmlFatalErrCode(ctxt, XML_ERR_PUBID_REQUIRED, nullptr);
        if (strict) {
            if (skipBlanksDtd(ctxt) == 0)
                xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED,
                                "Space required after the Public Identifier\n");
        } else {
            // Lenient (notations): a system literal only after blanks and a quote.
            const xmlChar *p = CUR_PTR(ctxt);
            // This looks ahead without consuming, so for a public identifier followed by " >" the
            // cursor stays on the blank and no error is raised for the absent system literal. The
            // caller then skips the blank and finds its '>'.
            if (!isBlankByte(*p)) return nullptr;
            while (isBlankByte(*p)) p++;
            if (*p != '"' && *p != '\'') return nullptr;
            skipBlanksDtd(ctxt);
        }
        uri = xmlParseSystemLiteral(ctxt);
        if (!uri) xmlFatalErrCode(ctxt, XML_ERR_URI_REQUIRED, nullptr);
    }
    return uri;
}

// Parses mixed content from "#PCDATA" through the closing ')' and its '*'. The caller has consumed
// the '(' and passes the id of its input. Returns a tree the caller owns, or NULL with nothing
// left allocated.
xmlElementContentPtr xmlParseElementMixedContentDecl(xmlParserCtxtPtr ctxt, int inputchk) {
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    if (!CMPN(ctxt, "#PCDATA", 7)) {
        xmlFatalErrCode(ctxt, XML_ERR_PCDATA_REQUIRED, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 7);
    skipBlanksDtd(ctxt);
    xmlDocPtr doc = ctxt->document;
    xmlElementContentPtr ret = xmlNewDocElementContent(doc, nullptr, XML_CONTENT_PCDATA);
    if (!ret) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    // Without names the '*' is optional: "(#PCDATA)" and "(#PCDATA)*" are both accepted and differ
    // only in the occurrence stored.
    if (CUR(ctxt) == ')') {
        if (ctxt->input->id != inputchk)
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                            "Element content declaration doesn't start and stop in the same "
                            "entity\n");
        skipBytes(ctxt, 1);
        if (CUR(ctxt) == '*') {
            ret->occurrence = XML_OCCURS_ZERO_OR_MORE;
            skipBytes(ctxt, 1);
        }
        return ret;
    }
    // (#PCDATA | a | b)*: a choice chain with #PCDATA first.
    xmlElementContentPtr last = nullptr;
    while (CUR(ctxt) == '|' && !isEof(ctxt)) {
        skipBytes(ctxt, 1);
        skipBlanksDtd(ctxt);
        const xmlChar *name = xmlParseName(ctxt);
        if (!name) {
            xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED,
                            "xmlParseElementMixedContentDecl : Name expected\n");
            xmlFreeDocElementContent(doc, ret);
            return nullptr;
        }
        xmlElementContentPtr n = newNameContent(ctxt, name);
        xmlElementContentPtr choice =
            n ? xmlNewDocElementContent(doc, nullptr, XML_CONTENT_CHOICE) : nullptr;
        if (!choice) {
            xmlFreeDocElementContent(doc, n);
            xmlFreeDocElementContent(doc, ret);
            // When n is NULL, newNameContent has already reported the failure, so only a missing
            // choice node is reported here.
            if (n) xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        // ret serves as the head, so from the first name on it refers to the outermost choice
        // node, and freeing ret releases the whole chain. "(#PCDATA|a|b)*" becomes choice(#PCDATA,
        // choice(a, b)).
        extendChain(ret, last, choice, n);
        skipBlanksDtd(ctxt);
        grow(ctxt);
    }
    // Once a name is listed the '*' is mandatory and must touch the ')'. "(#PCDATA|a)" therefore
    // ends in the error below and its tree is freed.
    if (CUR(ctxt) == ')' && NXT(ctxt, 1) == '*') {
        if (ctxt->input->id != inputchk)
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                            "Element content declaration doesn't start and stop in the same "
                            "entity\n");
        skipBytes(ctxt, 2);
        ret->occurrence = XML_OCCURS_ZERO_OR_MORE;
        return ret;
    }
    xmlFatalErrCode(ctxt, XML_ERR_MIXED_NOT_STARTED, nullptr);
    xmlFreeDocElementContent(doc, ret);
    return nullptr;
}

// Entry for callers that have already consumed the '(' of the group; depth counting starts at 1,
// as it does in xmlParseElementContentDecl.
xmlElementContentPtr xmlParseElementChildrenContentDecl(xmlParserCtxtPtr ctxt, int inputchk) {
    if (!ctxt || !ctxt->input) return nullptr;
    return childrenContent(ctxt, inputchk, 1);
}

// Chooses between mixed and element content by looking for "#PCDATA" after the '('. Returns the
// declaration type with a tree in *result that the caller owns, or -1 with *result NULL once the
// arguments have passed the first check.
int xmlParseElementContentDecl(xmlParserCtxtPtr ctxt, const xmlChar *name,
                               xmlElementContentPtr *result) {
    if (!ctxt || !ctxt->input || !result) return -1;
    *result = nullptr;
    // Taken before the '(' is consumed, since the blanks after it may enter a parameter entity;
    // both content parsers compare it with the input that holds the ')'.
    int id = ctxt->input->id;
    if (CUR(ctxt) != '(') {
        xmlFatalErrFormatStr(ctxt, XML_ERR_ELEMCONTENT_NOT_STARTED,
                             "xmlParseElementContentDecl : %s '(' expected\n", name);
        return -1;
    }
    skipBytes(ctxt, 1);
    grow(ctxt);
    if (isEof(ctxt)) return -1;
    skipBlanksDtd(ctxt);
    if (CMPN(ctxt, "#PCDATA", 7)) {
        *result = xmlParseElementMixedContentDecl(ctxt, id);
        return *result ? XML_DECL_MIXED : -1;
    }
    *result = childrenContent(ctxt, id, 1);
    return *result ? XML_DECL_CHILDREN : -1;
}

// Parses one element declaration and passes it to the elementDecl handler. Returns the declaration
// type, or -1 when the declaration is not there or is malformed, in which case no event is sent.
int xmlParseElementDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return -1;
    grow(ctxt);
    if (!CMPN(ctxt, "<!ELEMENT", 9)) return -1;
    int id = ctxt->input->id;
    skipBytes(ctxt, 9);
    if (!requireBlanks(ctxt, "Space required after 'ELEMENT'\n")) return -1;
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "xmlParseElementDecl: no name for Element\n");
        return -1;
    }
    if (!requireBlanks(ctxt, "Space required after the element name\n")) return -1;
    xmlElementContentPtr model = nullptr;
    int type;
    if (CMPN(ctxt, "EMPTY", 5)) {
        skipBytes(ctxt, 5);
        type = XML_DECL_EMPTY;
    } else if (CMPN(ctxt, "ANY", 3)) {
        skipBytes(ctxt, 3);
        type = XML_DECL_ANY;
    } else if (CUR(ctxt) == '(') {
        type = xmlParseElementContentDecl(ctxt, name, &model);
    } else {
        // A '%' in the document's own input while reading the internal subset gets its own
        // message, because a reference is not allowed inside a declaration there. Anything else
        // gets the general one.
        if (CUR(ctxt) == '%' && ctxt->inputCount == 1 && !ctxt->parsingExternal)
            xmlFatalErrText(ctxt, XML_ERR_PEREF_IN_INT_SUBSET,
                            "PEReference: forbidden within markup decl in internal subset\n");
        else
            xmlFatalErrText(ctxt, XML_ERR_ELEMCONTENT_NOT_STARTED,
                            "xmlParseElementDecl: 'EMPTY', 'ANY' or '(' expected\n");
        return -1;
    }
    skipBlanksDtd(ctxt);
    if (CUR(ctxt) != '>') {
        xmlFatalErrCode(ctxt, XML_ERR_GT_REQUIRED, nullptr);
        xmlFreeDocElementContent(ctxt->document, model);
        return -1;
    }
    sameEntity(ctxt, id, "Element declaration doesn't start and stop in the same entity\n");
    skipBytes(ctxt, 1);
    // A failed content model is dropped only after the '>' has been consumed, so when the cursor
    // did reach the '>' the caller continues behind the declaration.
    if (type < 0) return -1;
    xmlSAXHandler *sax = ctxt->saxHandler;
    // The parent field of the root shows who owns the tree. It is cleared before the event, and a
    // handler that keeps the tree must set it; if it is still NULL afterwards, nobody took the
    // model and it is freed here. A handler that keeps the model without setting parent would be
    // left with freed memory.
    if (model) model->parent = nullptr;
    if (saxOn(ctxt) && sax->elementDecl) sax->elementDecl(ctxt->userData, name, type, model);
    if (model && !model->parent) xmlFreeDocElementContent(ctxt->document, model);
    return type;
}

// --- attribute lists ------------------------------------------------------------

// Names (notations) or Nmtokens (enumerations) between parentheses.
static xmlEnumerationPtr parseEnumList(xmlParserCtxtPtr ctxt, bool notation) {
    if (CUR(ctxt) != '(') {
        xmlFatalErrCode(ctxt, notation ? XML_ERR_NOTATION_NOT_STARTED : XML_ERR_ATTLIST_NOT_STARTED,
                        nullptr);
        return nullptr;
    }
    xmlEnumerationPtr head = nullptr, tail = nullptr;
    // The first pass skips the '(' and each later pass skips a '|', which is why the loop tests at
    // its end. At least one item is required, so "()" is an error.
    do {
        skipBytes(ctxt, 1);
        skipBlanksDtd(ctxt);
        // Only a token from xmlParseNmtoken belongs to this function. Names from xmlParseName must
        // not be freed, so for notations owned stays NULL.
        xmlChar *owned = nullptr;
        const xmlChar *item;
        if (notation) {
            item = xmlParseName(ctxt);
            if (!item) {
                xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "Name expected in NOTATION declaration\n");
                xmlFreeEnumeration(head);
                return nullptr;
            }
        } else {
            owned = xmlParseNmtoken(ctxt);
            item = owned;
            if (!item) {
                xmlFatalErrCode(ctxt, XML_ERR_NMTOKEN_REQUIRED, nullptr);
                xmlFreeEnumeration(head);
                return nullptr;
            }
        }
        bool dup = false;
        for (xmlEnumerationPtr e = head; e; e = e->next)
            if (xmlStrEqual(e->name, item)) dup = true;
        // A repeated token is a validity error, not a fatal one: it is reported and left out, and
        // parsing goes on. "(a|b|a)" gives the list a, b.
        if (dup) {
            xmlValidityErr(ctxt, XML_VALID_ERR_DUPLICATE_TOKEN,
                           notation ? "standalone: attribute notation value token %s duplicated\n"
                                    : "standalone: attribute enumeration value token %s duplicated\n",
                           item, nullptr);
        } else {
            xmlEnumerationPtr e = xmlCreateEnumeration(item);
            if (!e) {
                xmlFree(owned);
                xmlFreeEnumeration(head);
                xmlErrMemory(ctxt, nullptr);
                return nullptr;
            }
            if (tail)
                tail->next = e;
            else
                head = e;
            tail = e;
        }
        xmlFree(owned);
        skipBlanksDtd(ctxt);
    } while (CUR(ctxt) == '|');
    if (CUR(ctxt) != ')') {
        xmlFatalErrCode(ctxt, notation ? XML_ERR_NOTATION_NOT_FINISHED : XML_ERR_ATTLIST_NOT_FINISHED,
                        nullptr);
        xmlFreeEnumeration(head);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    return head;
}

xmlEnumerationPtr xmlParseNotationType(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    return parseEnumList(ctxt, true);
}

xmlEnumerationPtr xmlParseEnumerationType(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    return parseEnumList(ctxt, false);
}

// Handles the two types written as lists. On success the caller owns *tree; a result of 0 means
// failure, and the list parser has by then freed its partial list.
int xmlParseEnumeratedType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree) {
    if (!ctxt || !ctxt->input || !tree) return 0;
    if (CMPN(ctxt, "NOTATION", 8)) {
        skipBytes(ctxt, 8);
        if (!requireBlanks(ctxt, "Space required after 'NOTATION'\n")) return 0;
        *tree = xmlParseNotationType(ctxt);
        return *tree ? XML_ATYPE_NOTATION : 0;
    }
    *tree = xmlParseEnumerationType(ctxt);
    return *tree ? XML_ATYPE_ENUMERATION : 0;
}

// Returns the attribute type, or 0 when none could be parsed. *tree is cleared first and is filled
// only for notation and enumeration types, so callers can free it without looking at the type.
int xmlParseAttributeType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree) {
    if (!ctxt || !ctxt->input || !tree) return 0;
    *tree = nullptr;
    static const struct {
        const char *word;
        int len;
        int type;
    } kTypes[] = {{"CDATA", 5, XML_ATYPE_CDATA},       {"IDREFS", 6, XML_ATYPE_IDREFS},
                  {"IDREF", 5, XML_ATYPE_IDREF},       {"ID", 2, XML_ATYPE_ID},
                  {"ENTITY", 6, XML_ATYPE_ENTITY},     {"ENTITIES", 8, XML_ATYPE_ENTITIES},
                  {"NMTOKENS", 8, XML_ATYPE_NMTOKENS}, {"NMTOKEN", 7, XML_ATYPE_NMTOKEN}};
    // ENTITIES must be tried before ENTITY.
    if (CMPN(ctxt, "ENTITIES", 8)) {
        skipBytes(ctxt, 8);
        return XML_ATYPE_ENTITIES;
    }
    // The first match wins and only a prefix is compared, so a longer keyword must stand before
    // its own prefix: IDREFS, IDREF, ID. With ID first, "IDREFS" would match it and leave "REFS"
    // unread. Text running on after a keyword, as in "CDATAx", is caught by the caller's demand
    // for blanks.
    for (const auto &t : kTypes) {
        if (CMPN(ctxt, t.word, static_cast<size_t>(t.len))) {
            skipBytes(ctxt, t.len);
            return t.type;
        }
    }
    return xmlParseEnumeratedType(ctxt, tree);
}

// Returns the kind of default and, where one is given, its value in *value, which the caller
// frees. #REQUIRED and #IMPLIED return at once with a NULL value; a bare literal keeps the kind
// XML_ADEF_NONE.
int xmlParseDefaultDecl(xmlParserCtxtPtr ctxt, xmlChar **value) {
    if (!ctxt || !ctxt->input || !value) return 0;
    *value = nullptr;
    int kind = XML_ADEF_NONE;
    if (CMPN(ctxt, "#REQUIRED", 9)) {
        skipBytes(ctxt, 9);
        return XML_ADEF_REQUIRED;
    }
    if (CMPN(ctxt, "#IMPLIED", 8)) {
        skipBytes(ctxt, 8);
        return XML_ADEF_IMPLIED;
    }
    if (CMPN(ctxt, "#FIXED", 6)) {
        skipBytes(ctxt, 6);
        kind = XML_ADEF_FIXED;
        if (!requireBlanks(ctxt, "Space required after '#FIXED'\n")) return kind;
    }
    int len = 0, alloc = 0;
    xmlChar *v = parseAttValueInternal(ctxt, &len, &alloc, false);
    // With alloc zero the value was not allocated for the caller and is given by pointer and
    // length only, so it is copied. Either way the result is a separate string that the caller can
    // free and normalizeSpaces can modify.
    if (v && !alloc) v = xmlStrndup(v, len);
    if (!v) {
        // The code already recorded is passed on, so the message adds context without replacing
        // the cause.
        xmlFatalErrText(ctxt, ctxt->lastErrorCode, "Attribute default value declaration error\n");
        return kind;
    }
    *value = v;
    return kind;
}

// Parses one attribute list and sends an attributeDecl event per attribute. Each pass of the loop
// owns def and tree until the event; a pass that fails frees them and leaves the loop, and
// attributes already announced stay declared. A list with no attributes is accepted.
void xmlParseAttributeListDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<!ATTLIST", 9)) return;
    int id = ctxt->input->id;
    skipBytes(ctxt, 9);
    if (!requireBlanks(ctxt, "Space required after '<!ATTLIST'\n")) return;
    const xmlChar *elem = xmlParseName(ctxt);
    if (!elem) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "ATTLIST: no name for Element\n");
        return;
    }
    skipBlanksDtd(ctxt);
    grow(ctxt);
    xmlSAXHandler *sax = ctxt->saxHandler;
    while (CUR(ctxt) != '>' && !isEof(ctxt)) {
        grow(ctxt);
        const xmlChar *attr = xmlParseName(ctxt);
        if (!attr) {
            xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "ATTLIST: no name for Attribute\n");
            break;
        }
        grow(ctxt);
        if (!requireBlanks(ctxt, "Space required after the attribute name\n")) break;
        xmlEnumerationPtr tree = nullptr;
        int type = xmlParseAttributeType(ctxt, &tree);
        // There is nothing to free here, because a type of 0 comes with a NULL tree.
        if (type <= 0) break;
        grow(ctxt);
        if (!requireBlanks(ctxt, "Space required after the attribute type\n")) {
            xmlFreeEnumeration(tree);
            break;
        }
        xmlChar *def = nullptr;
        int kind = xmlParseDefaultDecl(ctxt, &def);
        if (kind <= 0 || isEof(ctxt)) {
            xmlFree(def);
            xmlFreeEnumeration(tree);
            break;
        }
        // The value must be normalized before both the event and addDefaultAttr, so that the two
        // see the same text. CDATA values keep their spaces.
        if (type != XML_ATYPE_CDATA && def) normalizeSpaces(def);
        grow(ctxt);
        // The last definition may touch the '>'; otherwise blanks must separate it from the next
        // attribute name, and consuming them here puts the cursor on that name.
        if (CUR(ctxt) != '>') {
            if (!requireBlanks(ctxt, "Space required after the attribute default value\n")) {
                xmlFree(def);
                xmlFreeEnumeration(tree);
                break;
            }
        }
        // The handler takes over tree, which is why it is freed only when no event is sent. def
        // remains owned here and is freed at the end of the pass.
        if (saxOn(ctxt) && sax->attributeDecl)
            sax->attributeDecl(ctxt->userData, elem, attr, type, kind, def, tree);
        else
            xmlFreeEnumeration(tree);
        if (ctxt->sax2 && def && kind != XML_ADEF_REQUIRED && kind != XML_ADEF_IMPLIED)
            addDefaultAttr(ctxt, elem, attr, def);
        // CDATA types are entered as well; dropCdataAttrTypes removes those entries once the DTD
        // has been read.
        if (ctxt->sax2) addAttrType(ctxt, elem, attr, type);
        xmlFree(def);
        grow(ctxt);
    }
    if (CUR(ctxt) == '>') {
        sameEntity(ctxt, id,
                   "Attribute list declaration doesn't start and stop in the same entity\n");
        skipBytes(ctxt, 1);
    }
}

// --- notations and entities -------------------------------------------------------

void xmlParseNotationDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<!NOTATION", 10)) return;
    int id = ctxt->input->id;
    shrink(ctxt);
    skipBytes(ctxt, 10);
    if (!requireBlanks(ctxt, "Space required after '<!NOTATION'\n")) return;
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrCode(ctxt, XML_ERR_NOTATION_NOT_STARTED, nullptr);
        return;
    }
    // A colon is reported as a namespace error only, and the notation is still declared.
    if (xmlStrchr(name, ':'))
        xmlNsError(ctxt, XML_NS_ERR_COLON, "colons are forbidden from notation names '%s'\n", name,
                   nullptr, nullptr);
    if (!requireBlanks(ctxt, "Space required after the NOTATION name'\n")) return;
    xmlChar *pub = nullptr;
    // Called with strict zero because a notation may have a public identifier alone.
    xmlChar *sys = xmlParseExternalID(ctxt, &pub, 0);
    skipBlanksDtd(ctxt);
    if (CUR(ctxt) == '>') {
        sameEntity(ctxt, id, "Notation declaration doesn't start and stop in the same entity\n");
        skipBytes(ctxt, 1);
        xmlSAXHandler *sax = ctxt->saxHandler;
        if (saxOn(ctxt) && sax->notationDecl) sax->notationDecl(ctxt->userData, name, pub, sys);
    } else {
        xmlFatalErrCode(ctxt, XML_ERR_NOTATION_NOT_FINISHED, nullptr);
    }
    xmlFree(sys);
    xmlFree(pub);
}

// Reads a quoted entity value in three steps: collect the raw literal, check the form of its
// references, then expand parameter entities. Returns the expanded text and, on success, puts the
// raw literal in *orig if orig is given. The caller frees both.
xmlChar *xmlParseEntityValue(xmlParserCtxtPtr ctxt, xmlChar **orig) {
    if (orig) *orig = nullptr;
    if (!ctxt || !ctxt->input) return nullptr;
    unsigned q = CUR(ctxt);
    if (q != '"' && q != '\'') {
        xmlFatalErrCode(ctxt, XML_ERR_ENTITY_NOT_STARTED, nullptr);
        return nullptr;
    }
    xmlParserInputState saved = ctxt->state;
    ctxt->state = XML_PARSER_ENTITY_VALUE;
    xmlParserInputPtr start = ctxt->input;
    skipBytes(ctxt, 1);
    grow(ctxt);
    ByteBuf buf(100);
    int maxLen = maxEntityValue(ctxt);
    int l = 0, c = 0;
    // Every exit after the state change goes through this, so the saved state comes back unless
    // the parser was stopped.
    auto done = [&](xmlChar *r) {
        if (!isEof(ctxt)) ctxt->state = saved;
        return r;
    };
    for (;;) {
        c = currentChar(ctxt, &l);
        if (c == 0 || !isCharCp(static_cast<uint32_t>(c))) break;
        // Only a quote in the input where the literal began can close it; one met in any other
        // input is data.
        if (c == static_cast<int>(q) && ctxt->input == start) break;
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            return done(nullptr);
        }
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_NOT_FINISHED, "entity value too long\n");
            return done(nullptr);
        }
        nextCharLen(ctxt, c, l);
        grow(ctxt);
        if (isEof(ctxt)) return done(nullptr);
    }
    if (c != static_cast<int>(q)) {
        xmlFatalErrCode(ctxt, XML_ERR_ENTITY_NOT_FINISHED, nullptr);
        return done(nullptr);
    }
    skipBytes(ctxt, 1);
    if (!buf.data() && !buf.reserve(0)) {
        xmlErrMemory(ctxt, nullptr);
        return done(nullptr);
    }
    // The references in the literal must be well formed.
    const xmlChar *lit = buf.data();
    for (const xmlChar *p = lit; *p; p++) {
        // Character references such as "&#38;" are passed over here, since this loop only checks
        // named ones. For those a name and a ';' must follow, so "50% off" is refused at the '%'.
        if ((*p != '%' && *p != '&') || (*p == '&' && p[1] == '#')) continue;
        xmlChar which = *p;
        const xmlChar *n = p + 1;
        int nl = 0;
        int ch = xmlStringCurrentChar(ctxt, n, &nl);
        bool ok = isNameStartChar(ctxt, ch);
        if (ok) {
            while (isNameChar(ctxt, ch)) {
                n += nl;
                ch = xmlStringCurrentChar(ctxt, n, &nl);
            }
            ok = *n == ';';
        }
        if (!ok) {
            xmlFatalErrFormatInt(ctxt, XML_ERR_ENTITY_CHAR_ERROR,
                                 "EntityValue: '%c' forbidden except for entities references\n",
                                 which);
            return done(nullptr);
        }
        // Directly in the internal subset, parameter entity references are not allowed inside a
        // declaration, which includes entity values. In the external subset, or within an entity's
        // own input, they are.
        if (which == '%' && ctxt->inSubset == 1 && ctxt->inputCount == 1) {
            xmlFatalErrCode(ctxt, XML_ERR_ENTITY_PE_INTERNAL, nullptr);
            return done(nullptr);
        }
        // n is at the ';' and the loop's increment steps over it. For "&a;%b;" p goes from 0 to 2,
        // and the next pass starts at 3, on the '%'.
        p = n;
    }
    // The depth is raised around the expansion, so the nested work counts as one level deeper; the
    // two steps must stay paired.
    ctxt->entityDepth++;
    xmlChar *ret = xmlStringLenDecodeEntities(ctxt, lit, static_cast<int>(buf.size()),
                                              XML_SUBSTITUTE_PEREF, 0, 0, 0);
    ctxt->entityDepth--;
    // The raw literal is handed out only together with a result. In every other case it stays with
    // buf.
    if (ret && orig) *orig = buf.detach();
    return done(ret);
}

// Looks up the entity just declared to attach its literal.
static void attachOrig(xmlParserCtxtPtr ctxt, const xmlChar *name, bool pe, xmlChar *&orig) {
    // orig is a reference to the caller's pointer. When an entity takes the literal the pointer is
    // set to NULL, so the caller's final xmlFree does not release it; otherwise the caller still
    // frees it.
    if (!orig) return;
    xmlSAXHandler *sax = ctxt->saxHandler;
    xmlEntityPtr ent = nullptr;
    if (pe) {
        if (sax && sax->getParameterEntity) ent = sax->getParameterEntity(ctxt->userData, name);
    } else {
        if (sax && sax->getEntity) ent = sax->getEntity(ctxt->userData, name);
        // The fallback looks in the parser's own document, where recordInPrivateDoc may have put
        // the entity. It needs userData to be the parser context.
        if (!ent && ctxt->userData == ctxt) ent = xmlSAX2GetEntity(ctxt, name);
    }
    // An entity that already has its literal keeps it, so a repeated declaration of the name does
    // not replace the first one's text.
    if (ent && !ent->orig) {
        ent->orig = orig;
        orig = nullptr;
    }
}

// Records an entity in the private document of handlers that build no
// tree, so that references to it can be expanded.
static void recordInPrivateDoc(xmlParserCtxtPtr ctxt, const xmlChar *name, int type,
                               const xmlChar *pub, const xmlChar *sys, const xmlChar *value) {
    static const char kPrivate[] = "SAX compatibility mode document";
    xmlDocPtr doc = ctxt->document;
    // The version string marks the private document. Any other document belongs to a handler that
    // builds a tree and records entities itself, so it is left alone; the marked one is used again
    // for later entities.
    if (doc && !(doc->version && xmlStrEqual(doc->version, ux(kPrivate)))) return;
    if (!doc) {
        doc = xmlNewDoc(ux(kPrivate));
        if (!doc) {
            xmlErrMemory(ctxt, "New Doc failed");
            return;
        }
        doc->docProperties |= 64;
        // The document shares the parser's dictionary and takes its own reference, since freeing
        // the document gives one up.
        if (ctxt->dict && !doc->dict) {
            doc->dict = ctxt->dict;
            xmlDictReference(ctxt->dict);
        }
        ctxt->document = doc;
    }
    // Entities are stored in a DTD, so the document needs an internal subset before the first one
    // can be added.
    if (!doc->intSubset && !xmlCreateIntSubset(doc, ux("fake"), nullptr, nullptr)) {
        xmlErrMemory(ctxt, "New Doc failed");
        return;
    }
    xmlSAX2EntityDecl(ctxt, name, type, pub, sys, const_cast<xmlChar *>(value));
}

// Parses one entity declaration: general or parameter, with a literal value or an external
// identifier. The event is sent before the '>' is checked, and the raw literal is attached only
// after it. The four strings stay owned here and are freed at the end, except for an orig that the
// entity has taken.
void xmlParseEntityDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<!ENTITY", 8)) return;
    int id = ctxt->input->id;
    shrink(ctxt);
    skipBytes(ctxt, 8);
    if (!requireBlanks(ctxt, "Space required after '<!ENTITY'\n")) return;
    bool pe = false;
    // Here '%' is the mark of a parameter entity. The blank required after it tells it apart from
    // a reference, where a name follows directly.
    if (CUR(ctxt) == '%') {
        skipBytes(ctxt, 1);
        if (!requireBlanks(ctxt, "Space required after '%%'\n")) return;
        pe = true;
    }
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "xmlParseEntityDecl: no name\n");
        return;
    }
    if (xmlStrchr(name, ':'))
        xmlNsError(ctxt, XML_NS_ERR_COLON, "colons are forbidden from entities names '%s'\n", name,
                   nullptr, nullptr);
    if (!requireBlanks(ctxt, "Space required after the entity name\n")) return;
    xmlParserInputState saved = ctxt->state;
    ctxt->state = XML_PARSER_ENTITY_DECL;
    xmlSAXHandler *sax = ctxt->saxHandler;
    xmlChar *value = nullptr, *orig = nullptr, *pub = nullptr, *sys = nullptr;
    // Reports a system identifier that does not parse as a URI or that carries a fragment, and
    // tells whether it passed. It reads sys when called, so sys must be set by then.
    auto validUri = [&]() -> bool {
        xmlURIPtr uri = xmlParseURI(cs(sys));
        if (!uri) {
            char quoted[io::kQuotedIdSize];
            xmlErrFormatStr(ctxt, XML_ERR_INVALID_URI, "Invalid URI: %s\n",
                            ux(io::quoteIdentifier(cs(sys), quoted)));
            return false;
        }
        bool frag = uri->fragment != nullptr;
        xmlFreeURI(uri);
        if (frag) {
            xmlFatalErrCode(ctxt, XML_ERR_URI_FRAGMENT, nullptr);
            return false;
        }
        return true;
    };
    if (CUR(ctxt) == '"' || CUR(ctxt) == '\'') {
        value = xmlParseEntityValue(ctxt, &orig);
        if (value && saxOn(ctxt)) {
            int type = pe ? XML_ENT_INTERNAL_PARAMETER : XML_ENT_INTERNAL_GENERAL;
            if (sax->entityDecl) sax->entityDecl(ctxt->userData, name, type, nullptr, nullptr, value);
            // Only general entities go to the private document; parameter entities reach the
            // handler alone.
            if (!pe) recordInPrivateDoc(ctxt, name, type, nullptr, nullptr, value);
        }
    } else {
        sys = xmlParseExternalID(ctxt, &pub, 1);
        if (!sys && !pub) xmlFatalErrCode(ctxt, XML_ERR_VALUE_REQUIRED, nullptr);
        if (sys && refuseForeignNetworkId(ctxt, sys)) {
            // reported; the declaration is dropped
        } else if (pe) {
            // A parameter entity is announced only if its identifier passes the check. For a
            // general entity below, the check merely reports and the declaration goes on.
            if (sys && validUri() && saxOn(ctxt) && sax->entityDecl)
                sax->entityDecl(ctxt->userData, name, XML_ENT_EXTERNAL_PARAMETER, pub, sys,
                                nullptr);
        } else {
            if (sys) validUri();
            // The '>' may touch the identifier; anything else, NDATA included, needs blanks first.
            if (CUR(ctxt) != '>' &&
                !requireBlanks(ctxt, "Space required before 'NDATA'\n")) {
                // reported; the declaration is dropped
            } else if (CMPN(ctxt, "NDATA", 5)) {
                skipBytes(ctxt, 5);
                if (requireBlanks(ctxt, "Space required after 'NDATA'\n")) {
                    const xmlChar *ndata = xmlParseName(ctxt);
                    if (ndata && saxOn(ctxt) && sax->unparsedEntityDecl)
                        sax->unparsedEntityDecl(ctxt->userData, name, pub, sys, ndata);
                }
            } else if (saxOn(ctxt)) {
                if (sax->entityDecl)
                    sax->entityDecl(ctxt->userData, name, XML_ENT_EXTERNAL_PARSED, pub, sys,
                                    nullptr);
                // An external entity is recorded only when references are to be replaced by
                // content; internal ones are recorded regardless of that setting.
                if (ctxt->substituteEntities)
                    recordInPrivateDoc(ctxt, name, XML_ENT_EXTERNAL_PARSED, pub, sys, nullptr);
            }
        }
    }
    if (!isEof(ctxt)) {
        skipBlanksDtd(ctxt);
        if (CUR(ctxt) != '>') {
            xmlFatalErrFormatStr(ctxt, XML_ERR_ENTITY_NOT_FINISHED,
                                 "xmlParseEntityDecl: entity %s not terminated\n", name);
            // An unterminated entity declaration stops the parser altogether, unlike the other
            // declarations here, which only report. The test below then keeps the stopped state
            // from being overwritten.
            haltParser(ctxt);
        } else {
            sameEntity(ctxt, id, "Entity declaration doesn't start and stop in the same entity\n");
            skipBytes(ctxt, 1);
            // This must follow the entityDecl event, because the entity is found by name and does
            // not exist before it.
            attachOrig(ctxt, name, pe, orig);
        }
        if (!isEof(ctxt)) ctxt->state = saved;
    }
    xmlFree(value);
    xmlFree(orig);
    xmlFree(pub);
    xmlFree(sys);
}

}  // extern "C"
