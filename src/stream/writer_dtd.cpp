// The text writer: comments, processing instructions, CDATA sections, the
// document type declaration with its declarations, and the formatted
// (printf-style) variants of the writing calls.
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/writer.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "core/error.hpp"
#include "core/util.hpp"
#include "stream/writer_internal.hpp"

using namespace ostrel;
using namespace ostrel::writer;

namespace {

// The states that xmlTextWriterEndDTD may close on its way out of a DOCTYPE; other states stop its
// loop. Each state listed here needs a matching case in that function's switch, because one
// without a case falls to the default there, where xmlTextWriterEndComment refuses it and the
// whole call fails.
bool isDeclState(State s) {
    switch (s) {
        case State::DTDBefore:
        case State::DTDSubset:
        case State::ElemDeclBefore:
        case State::ElemDeclContent:
        case State::AttlistBefore:
        case State::AttlistContent:
        case State::EntityBefore:
        case State::EntityValue:
        case State::PEntityBefore:
        case State::Comment:
            return true;
        default:
            return false;
    }
}

// A declaration inside the DOCTYPE: the subset is opened first where
// needed; anything but the DOCTYPE or its subset refuses (also nothing
// open, unless allowed).
int enterSubset(xmlTextWriter *w, bool allowNothingOpen) {
    Item *item = w->openItems;
    // The entity declaration passes true and so may be written with nothing open, while element,
    // attribute list and notation declarations pass false. The 0 adds nothing to the caller's
    // count.
    if (!item) return allowNothingOpen ? 0 : -1;
    return openSubset(w);
}

// Starts a declaration item: "<!KEYWORD name" after the indentation.
int startDecl(xmlTextWriter *w, const char *keyword, const xmlChar *name, State state,
              bool allowNothingOpen, const char *oom) {
    if (!w || emptyName(name)) return -1;
    Count c;
    // This has to come before pushItem: openSubset looks at the innermost open item, which must
    // still be the DOCTYPE and not the new declaration.
    if (!c.add(enterSubset(w, allowNothingOpen))) return -1;
    if (!pushItem(w, name, state)) {
        if (oom) report(w, XML_ERR_NO_MEMORY, oom);
        else errMemory(XML_DOMAIN_WRITER, "starting a declaration");
        return -1;
    }
    if (w->indent && !c.add(putIndent(w))) return -1;
    // The keyword carries its own trailing space, so "<!ELEMENT " and the name "a" give "<!ELEMENT
    // a". The chain stops at the first failed write, and the item stays open for the matching end
    // call.
    c.add(put(w, keyword)) && c.add(put(w, name));
    return c.result();
}

// Ends the innermost declaration when it is in one of the two states.
int endDecl(xmlTextWriter *w, State before, State content) {
    if (!w) return -1;
    Item *item = w->openItems;
    // Two states are accepted, so the declaration can be closed whether or not it has moved on
    // from the state startDecl pushed. An end call of the wrong kind, such as ending an attribute
    // list while an element declaration is open, writes nothing and returns -1.
    if (!item || (item->state != before && item->state != content)) return -1;
    Count c;
    return finishItem(w, c, ">");
}

// The text of a formatted variant: formatted with a copy of the argument
// list into a buffer sized from what vsnprintf says it needs.  NULL (and a
// report for a memory failure) when the format cannot be applied.
xmlChar *vsprintfText(const char *format, va_list ap) {
    if (!format) return nullptr;
    int size = 1024;
    // Two passes are enough in the normal case: the first tries 1024 bytes, the second uses the
    // exact size the first one reported. The caller owns the returned buffer and releases it with
    // xmlFree.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto *buf = static_cast<char *>(xmlMalloc(static_cast<size_t>(size)));
        if (!buf) {
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_WRITER,
                            XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr,
                            nullptr, 0, 0, "%s", "xmlTextWriterVSprintf : out of memory!\n");
            return nullptr;
        }
        va_list copy;
        // vsnprintf consumes the list it is given, so each pass works on a fresh copy. Handing
        // over ap itself would leave the second pass reading an indeterminate list.
        va_copy(copy, ap);
        int n = vsnprintf(buf, static_cast<size_t>(size), format, copy);
        va_end(copy);
        if (n < 0) {
            xmlFree(buf);
            return nullptr;
        }
        // The result n leaves out the terminating zero, so the text fits only when n is strictly
        // less than size. With 1024 bytes, 1023 characters fit; 1024 characters are truncated and
        // lead to a second pass with 1025 bytes.
        if (n < size) return reinterpret_cast<xmlChar *>(buf);
        xmlFree(buf);
        // Here n + 1 would overflow int, so a text of this length is given up before the size is
        // computed.
        if (n == INT_MAX) return nullptr;
        size = n + 1;
    }
    return nullptr;
}

}  // namespace

namespace ostrel::writer {

// Writes the opening bracket of the internal subset the first time something needs it, so a
// DOCTYPE without declarations gets no brackets. Once the subset is open, a further call returns 0
// and writes nothing, which lets callers add the result to their counts without checking first.
// Any other innermost item is refused.
int openSubset(xmlTextWriter *w) {
    Item *item = w->openItems;
    if (!item) return -1;
    if (item->state == State::DTDSubset) return 0;
    if (item->state != State::DTDBefore) return -1;
    Count c;
    c.add(put(w, " ["));
    if (c.ok() && w->indent) c.add(put(w, "\n"));
    // The changed state keeps a second bracket from being written and tells xmlTextWriterEndDTD
    // that a closing "]" is due.
    item->state = State::DTDSubset;
    return c.result();
}

}  // namespace ostrel::writer

extern "C" {

// --- comments ------------------------------------------------------------------

int xmlTextWriterStartComment(xmlTextWriterPtr w) {
    if (!w) {
        report(w, 1, "xmlTextWriterStartComment : invalid writer!\n");
        return -1;
    }
    Count c;
    // A comment may stand at the top level, with no item open, or in element content. An
    // unfinished start tag is closed first, since markup cannot begin inside a tag. An open
    // attribute, a declaration or another comment refuses the call.
    if (Item *item = w->openItems) {
        switch (item->state) {
            case State::Content:
                break;
            case State::StartTag:
                if (!c.add(closeStartTag(w, true))) return -1;
                break;
            default:
                return -1;
        }
    }
    // The push follows the closing of the start tag, so that closeStartTag still finds the element
    // as the innermost item.
    if (!pushItem(w, nullptr, State::Comment)) {
        errMemory(XML_DOMAIN_WRITER, "starting a comment");
        return -1;
    }
    if (w->indent && !c.add(putIndent(w))) return -1;
    c.add(put(w, "<!--"));
    return c.result();
}

int xmlTextWriterEndComment(xmlTextWriterPtr w) {
    if (!w) {
        report(w, 1, "xmlTextWriterEndComment : invalid writer!\n");
        return -1;
    }
    Item *item = w->openItems;
    if (!item) {
        report(w, 1, "xmlTextWriterEndComment : not allowed in this context!\n");
        return -1;
    }
    // A different innermost item is refused without a report, unlike the null writer and the empty
    // stack above.
    if (item->state != State::Comment) return -1;
    Count c;
    return finishItem(w, c, "-->");
}

int xmlTextWriterWriteComment(xmlTextWriterPtr w, const xmlChar *content) {
    Count c;
    // Each step runs only if the one before it succeeded, so the end marker is not written after a
    // failed start or a failed text.
    c.add(xmlTextWriterStartComment(w)) && c.add(xmlTextWriterWriteString(w, content)) &&
        c.add(xmlTextWriterEndComment(w));
    return c.result();
}

// --- processing instructions -----------------------------------------------------

int xmlTextWriterStartPI(xmlTextWriterPtr w, const xmlChar *target) {
    if (!w || emptyName(target)) return -1;
    // The comparison ignores case but covers the whole name: "xml" and "XML" are refused, while
    // "xml-stylesheet" passes. The check comes before any output or change of state.
    if (!xmlStrcasecmp(target, reinterpret_cast<const xmlChar *>("xml"))) {
        report(w, 1,
               "xmlTextWriterStartPI : target name [Xx][Mm][Ll] is reserved for xml "
               "standardization!\n");
        return -1;
    }
    Count c;
    // With nothing open the instruction goes to the top level. An open attribute or start tag is
    // closed first, since an instruction cannot stand inside a tag, and an open DOCTYPE is moved
    // into its subset.
    if (Item *item = w->openItems) {
        switch (item->state) {
            case State::Content:
            case State::DTDSubset:
                break;
            case State::DTDBefore:
                // Right after "<!DOCTYPE name ..." a PI would break the
                // declaration: it goes into the internal subset.
                if (!c.add(openSubset(w))) return -1;
                break;
            case State::Attribute:
            case State::StartTag:
                if (!c.add(closeOpenTag(w, false))) return -1;
                break;
            case State::PIBefore:
            case State::PIContent:
                report(w, 1, "xmlTextWriterStartPI : nested PI!\n");
                return -1;
            default:
                return -1;
        }
    }
    if (!pushItem(w, target, State::PIBefore)) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartPI : out of memory!\n");
        return -1;
    }
    // Only "<?" and the target are written here. No separating space follows, so an instruction
    // ended at once has none before its "?>".
    c.add(put(w, "<?")) && c.add(put(w, target));
    return c.result();
}

int xmlTextWriterEndPI(xmlTextWriterPtr w) {
    if (!w) return -1;
    Item *item = w->openItems;
    // With nothing open this is a success that writes nothing, whereas the comment and CDATA end
    // calls return -1 in the same situation.
    if (!item) return 0;
    if (item->state != State::PIBefore && item->state != State::PIContent) return -1;
    Count c;
    return finishItem(w, c, "?>");
}

int xmlTextWriterWritePI(xmlTextWriterPtr w, const xmlChar *target, const xmlChar *content) {
    Count c;
    if (!c.add(xmlTextWriterStartPI(w, target))) return -1;
    // Null content is allowed and skips the text step, so the target is followed directly by the
    // end of the instruction.
    if (content && !c.add(xmlTextWriterWriteString(w, content))) return -1;
    c.add(xmlTextWriterEndPI(w));
    return c.result();
}

// --- CDATA -----------------------------------------------------------------------

int xmlTextWriterStartCDATA(xmlTextWriterPtr w) {
    if (!w) return -1;
    Count c;
    // An open attribute or start tag is closed first, so that the section lands in element
    // content. A section already open is reported, because CDATA sections cannot nest: the first
    // "]]>" would end both.
    if (Item *item = w->openItems) {
        switch (item->state) {
            case State::Content:
            case State::PIBefore:
            case State::PIContent:
                break;
            case State::Attribute:
            case State::StartTag:
                if (!c.add(closeOpenTag(w, false))) return -1;
                break;
            case State::CData:
                report(w, 1, "xmlTextWriterStartCDATA : CDATA not allowed in this context!\n");
                return -1;
            default:
                return -1;
        }
    }
    if (!pushItem(w, nullptr, State::CData)) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartCDATA : out of memory!\n");
        return -1;
    }
    c.add(put(w, "<![CDATA["));
    return c.result();
}

int xmlTextWriterEndCDATA(xmlTextWriterPtr w) {
    if (!w) return -1;
    Item *item = w->openItems;
    if (!item || item->state != State::CData) return -1;
    // The item is popped only after the marker has been written, so a failed write leaves the
    // section open. The returned count is just what put gave for "]]>".
    int n = put(w, "]]>");
    if (n < 0) return -1;
    popItem(w);
    return n;
}

int xmlTextWriterWriteCDATA(xmlTextWriterPtr w, const xmlChar *content) {
    Count c;
    if (!c.add(xmlTextWriterStartCDATA(w))) return -1;
    // Null content skips the text step and yields an empty section, "<![CDATA[]]>".
    if (content && !c.add(xmlTextWriterWriteString(w, content))) return -1;
    c.add(xmlTextWriterEndCDATA(w));
    return c.result();
}

// --- document type declaration -----------------------------------------------------

int xmlTextWriterStartDTD(xmlTextWriterPtr w, const xmlChar *name, const xmlChar *pubid,
                          const xmlChar *sysid) {
    if (!w || emptyName(name)) return -1;
    // Any open item refuses the call, which keeps a DOCTYPE from starting inside an element or
    // inside another DOCTYPE.
    if (w->openItems) {
        report(w, 1, "xmlTextWriterStartDTD : DTD allowed only in prolog!\n");
        return -1;
    }
    if (!pushItem(w, name, State::DTDBefore)) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartDTD : out of memory!\n");
        return -1;
    }
    Count c;
    // The declaration is left without its ">" so that a subset can still follow. The closing part
    // comes from xmlTextWriterEndDTD.
    if (!c.add(put(w, "<!DOCTYPE ")) || !c.add(put(w, name))) return -1;
    if (pubid) {
        // In a DOCTYPE, XML requires a system identifier after a public one; a notation may have
        // the public one alone.
        if (!sysid) {
            report(w, 1, "xmlTextWriterStartDTD : system identifier needed!\n");
            return -1;
        }
        // With indentation on, the external identifier starts a new line, and the seven spaces
        // before the system identifier match the length of "PUBLIC ", so the two quoted strings
        // line up under each other.
        c.add(put(w, w->indent ? "\n" : " ")) && c.add(put(w, "PUBLIC ")) &&
            c.add(putQuoted(w, pubid)) && c.add(put(w, w->indent ? "\n       " : " ")) &&
            c.add(putQuoted(w, sysid));
    } else if (sysid) {
        c.add(put(w, w->indent ? "\n" : " ")) && c.add(put(w, "SYSTEM ")) &&
            c.add(putQuoted(w, sysid));
    }
    return c.result();
}

// Closes everything from the innermost declaration outwards until the stack is empty or holds an
// item that isDeclState rejects. With an element declaration open in a subset, the first round
// ends that declaration and the next writes "]" and ">". With nothing open it writes nothing and
// succeeds. The loop advances only because each successful case removes the innermost item.
int xmlTextWriterEndDTD(xmlTextWriterPtr w) {
    if (!w) return -1;
    Count c;
    while (Item *item = w->openItems) {
        if (!isDeclState(item->state)) break;
        int n;
        switch (item->state) {
            case State::DTDSubset:
                // The bracket is written only when a subset was opened; a DOCTYPE still in its
                // first state enters at the next case and gets just the ">".
                if (!c.add(put(w, "]"))) return -1;
                [[fallthrough]];
            case State::DTDBefore: {
                // finishItem gets a fresh count because its result is added to c after the switch.
                // Passing c itself would count the bracket and all earlier rounds twice.
                Count end;
                n = finishItem(w, end, ">");
                break;
            }
            case State::ElemDeclBefore:
            case State::ElemDeclContent:
                n = xmlTextWriterEndDTDElement(w);
                break;
            case State::AttlistBefore:
            case State::AttlistContent:
                n = xmlTextWriterEndDTDAttlist(w);
                break;
            case State::EntityBefore:
            case State::EntityValue:
            case State::PEntityBefore:
                n = xmlTextWriterEndDTDEntity(w);
                break;
            default:
                n = xmlTextWriterEndComment(w);
                break;
        }
        if (!c.add(n)) return -1;
    }
    return c.result();
}

int xmlTextWriterWriteDTD(xmlTextWriterPtr w, const xmlChar *name, const xmlChar *pubid,
                          const xmlChar *sysid, const xmlChar *subset) {
    Count c;
    if (!c.add(xmlTextWriterStartDTD(w, name, pubid, sysid))) return -1;
    // A null subset skips this step, the DOCTYPE stays in its first state, and the end call writes
    // no brackets: the name "a" without identifiers gives "<!DOCTYPE a>".
    if (subset && !c.add(xmlTextWriterWriteString(w, subset))) return -1;
    c.add(xmlTextWriterEndDTD(w));
    return c.result();
}

int xmlTextWriterStartDTDElement(xmlTextWriterPtr w, const xmlChar *name) {
    return startDecl(w, "<!ELEMENT ", name, State::ElemDeclBefore, false,
                     "xmlTextWriterStartDTDElement : out of memory!\n");
}

int xmlTextWriterEndDTDElement(xmlTextWriterPtr w) {
    return endDecl(w, State::ElemDeclBefore, State::ElemDeclContent);
}

int xmlTextWriterWriteDTDElement(xmlTextWriterPtr w, const xmlChar *name,
                                 const xmlChar *content) {
    // Refused before the start call, so that missing content leaves no half-written declaration
    // behind.
    if (!content) return -1;
    Count c;
    c.add(xmlTextWriterStartDTDElement(w, name)) && c.add(xmlTextWriterWriteString(w, content)) &&
        c.add(xmlTextWriterEndDTDElement(w));
    return c.result();
}

int xmlTextWriterStartDTDAttlist(xmlTextWriterPtr w, const xmlChar *name) {
    return startDecl(w, "<!ATTLIST ", name, State::AttlistBefore, false,
                     "xmlTextWriterStartDTDAttlist : out of memory!\n");
}

int xmlTextWriterEndDTDAttlist(xmlTextWriterPtr w) {
    return endDecl(w, State::AttlistBefore, State::AttlistContent);
}

int xmlTextWriterWriteDTDAttlist(xmlTextWriterPtr w, const xmlChar *name,
                                 const xmlChar *content) {
    // As with the element declaration, the check precedes any output.
    if (!content) return -1;
    Count c;
    c.add(xmlTextWriterStartDTDAttlist(w, name)) && c.add(xmlTextWriterWriteString(w, content)) &&
        c.add(xmlTextWriterEndDTDAttlist(w));
    return c.result();
}

// Does not go through startDecl, since a parameter entity needs "% " between keyword and name. Any
// non-zero pe selects that form and its own state, which later makes a notation refusable.
int xmlTextWriterStartDTDEntity(xmlTextWriterPtr w, int pe, const xmlChar *name) {
    if (!w || emptyName(name)) return -1;
    Count c;
    if (!c.add(enterSubset(w, true))) return -1;
    if (!pushItem(w, name, pe ? State::PEntityBefore : State::EntityBefore)) {
        errMemory(XML_DOMAIN_WRITER, "starting an entity declaration");
        return -1;
    }
    if (w->indent && !c.add(putIndent(w))) return -1;
    // For the name "e" this gives "<!ENTITY e" when pe is 0 and "<!ENTITY % e" otherwise. With pe
    // at 0 the middle operand is true without writing anything.
    c.add(put(w, "<!ENTITY ")) && (!pe || c.add(put(w, "% "))) && c.add(put(w, name));
    return c.result();
}

int xmlTextWriterEndDTDEntity(xmlTextWriterPtr w) {
    if (!w) return -1;
    Item *item = w->openItems;
    if (!item) return -1;
    Count c;
    // In this state the entity's value still lacks its closing quote, so that is written ahead of
    // the ">". An external entity stays in the state it was started in and gets only the ">". Both
    // writes go into the same count, which finishItem continues.
    if (item->state == State::EntityValue) {
        if (!c.add(putQuote(w))) return -1;
    } else if (item->state != State::EntityBefore && item->state != State::PEntityBefore) {
        return -1;
    }
    return finishItem(w, c, ">");
}

int xmlTextWriterWriteDTDInternalEntity(xmlTextWriterPtr w, int pe, const xmlChar *name,
                                        const xmlChar *content) {
    // All arguments are checked up front, so a bad one leaves the output and the stack untouched.
    if (!w || emptyName(name) || !content) return -1;
    Count c;
    c.add(xmlTextWriterStartDTDEntity(w, pe, name)) &&
        c.add(xmlTextWriterWriteString(w, content)) && c.add(xmlTextWriterEndDTDEntity(w));
    return c.result();
}

int xmlTextWriterWriteDTDExternalEntity(xmlTextWriterPtr w, int pe, const xmlChar *name,
                                        const xmlChar *pubid, const xmlChar *sysid,
                                        const xmlChar *ndataid) {
    // An external entity needs at least one identifier, and a notation name (NDATA) belongs to
    // general entities only.
    if (!w || (!pubid && !sysid) || (pe && ndataid)) return -1;
    Count c;
    c.add(xmlTextWriterStartDTDEntity(w, pe, name)) &&
        c.add(xmlTextWriterWriteDTDExternalEntityContents(w, pubid, sysid, ndataid)) &&
        c.add(xmlTextWriterEndDTDEntity(w));
    return c.result();
}

int xmlTextWriterWriteDTDExternalEntityContents(xmlTextWriterPtr w, const xmlChar *pubid,
                                                const xmlChar *sysid, const xmlChar *ndataid) {
    if (!w) {
        report(w, 1, "xmlTextWriterWriteDTDExternalEntityContents: xmlTextWriterPtr invalid!\n");
        return -1;
    }
    Item *item = w->openItems;
    // The state is left unchanged by this call, which is why the end call afterwards adds no
    // closing quote. An entity whose value has already begun is in another state and is refused.
    if (!item || (item->state != State::EntityBefore && item->state != State::PEntityBefore)) {
        report(w, 1,
               "xmlTextWriterWriteDTDExternalEntityContents: you must call "
               "xmlTextWriterStartDTDEntity before the call to this function!\n");
        return -1;
    }
    // There is no pe argument here, so the kind of entity is read from the state that the start
    // call pushed.
    if (ndataid && item->state == State::PEntityBefore) {
        report(w, 1,
               "xmlTextWriterWriteDTDExternalEntityContents: notation not allowed with "
               "parameter entities!\n");
        return -1;
    }
    Count c;
    if (pubid) {
        if (!sysid) {
            report(w, 1,
                   "xmlTextWriterWriteDTDExternalEntityContents: system identifier needed!\n");
            return -1;
        }
        c.add(put(w, " PUBLIC ")) && c.add(putQuoted(w, pubid));
    } else if (sysid) {
        // No space after the keyword: the shared line below writes it, both after SYSTEM and
        // between a public and a system identifier.
        c.add(put(w, " SYSTEM"));
    }
    // sysid is not null here, because a public identifier without one has already returned. The
    // results are PUBLIC with two quoted strings or SYSTEM with one.
    if (c.ok() && (pubid || sysid)) c.add(put(w, " ")) && c.add(putQuoted(w, sysid));
    if (c.ok() && ndataid) c.add(put(w, " NDATA ")) && c.add(put(w, ndataid));
    return c.result();
}

int xmlTextWriterWriteDTDEntity(xmlTextWriterPtr w, int pe, const xmlChar *name,
                                const xmlChar *pubid, const xmlChar *sysid,
                                const xmlChar *ndataid, const xmlChar *content) {
    if ((!content && !pubid && !sysid) || (pe && ndataid)) return -1;
    // Identifiers take precedence: when either is given, content is ignored and the entity is
    // written as external. Otherwise the check above guarantees that content is not null.
    if (pubid || sysid) return xmlTextWriterWriteDTDExternalEntity(w, pe, name, pubid, sysid, ndataid);
    return xmlTextWriterWriteDTDInternalEntity(w, pe, name, content);
}

// Writes the complete declaration in one call and pushes no item, so there is no matching end
// call.
int xmlTextWriterWriteDTDNotation(xmlTextWriterPtr w, const xmlChar *name, const xmlChar *pubid,
                                  const xmlChar *sysid) {
    if (!w || emptyName(name)) return -1;
    Count c;
    if (!c.add(enterSubset(w, false))) return -1;
    if (w->indent && !c.add(putIndent(w))) return -1;
    c.add(put(w, "<!NOTATION ")) && c.add(put(w, name));
    // A public identifier may stand alone here. Given both, the output is PUBLIC with two quoted
    // strings; given only a system identifier, SYSTEM with one, whose leading space comes from the
    // next line.
    if (c.ok() && pubid) c.add(put(w, " PUBLIC ")) && c.add(putQuoted(w, pubid));
    else if (c.ok() && sysid) c.add(put(w, " SYSTEM"));
    if (c.ok() && sysid) c.add(put(w, " ")) && c.add(putQuoted(w, sysid));
    if (c.ok()) c.add(put(w, ">"));
    return c.result();
}

// --- formatted variants ------------------------------------------------------------

#define OSTREL_WRITER_FORMATTED(NAME, CALL, ...)                                         \
    int xmlTextWriterWriteVFormat##NAME(__VA_ARGS__, const char *format,   \
                                        va_list argptr) {                                \
        if (!w) return -1;                                                               \
        xmlChar *text = vsprintfText(format, argptr);                                    \
        if (!text) return -1;                                                            \
        int rc = CALL;                                                                   \
        xmlFree(text);                                                                   \
        return rc;                                                                       \
    }                                                                                    \
    int xmlTextWriterWriteFormat##NAME(__VA_ARGS__, const char *format, ...) { \
        va_list ap;                                                                      \
        va_start(ap, format);                                                            \
        int rc = xmlTextWriterWriteVFormat##NAME(OSTREL_WRITER_ARGS_##NAME format, ap);  \
        va_end(ap);                                                                      \
        return rc;                                                                       \
    }

// The leading arguments that a variadic function passes on to its va_list partner, picked by
// pasting NAME onto the prefix. Each list ends in a comma because format follows it: for PI the
// call becomes (w, target, format, ap). The names must match the parameters given in the
// corresponding expansion below.
#define OSTREL_WRITER_ARGS_Comment w,
#define OSTREL_WRITER_ARGS_String w,
#define OSTREL_WRITER_ARGS_Raw w,
#define OSTREL_WRITER_ARGS_Attribute w, name,
#define OSTREL_WRITER_ARGS_AttributeNS w, prefix, name, namespaceURI,
#define OSTREL_WRITER_ARGS_Element w, name,
#define OSTREL_WRITER_ARGS_ElementNS w, prefix, name, namespaceURI,
#define OSTREL_WRITER_ARGS_PI w, target,
#define OSTREL_WRITER_ARGS_CDATA w,
#define OSTREL_WRITER_ARGS_DTD w, name, pubid, sysid,
#define OSTREL_WRITER_ARGS_DTDElement w, name,
#define OSTREL_WRITER_ARGS_DTDAttlist w, name,
#define OSTREL_WRITER_ARGS_DTDInternalEntity w, pe, name,

// Written out by hand because a null writer is reported here, whereas the macro's functions return
// -1 silently.
int xmlTextWriterWriteVFormatComment(xmlTextWriterPtr w, const char *format, va_list argptr) {
    if (!w) {
        report(w, 1, "xmlTextWriterWriteVFormatComment : invalid writer!\n");
        return -1;
    }
    // The text is formatted completely before the writer is touched, so a format failure produces
    // no output.
    xmlChar *text = vsprintfText(format, argptr);
    if (!text) return -1;
    int rc = xmlTextWriterWriteComment(w, text);
    // The text is freed whatever the write returned; nothing may return between the formatting and
    // this line.
    xmlFree(text);
    return rc;
}

int xmlTextWriterWriteFormatComment(xmlTextWriterPtr w, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int rc = xmlTextWriterWriteVFormatComment(w, format, ap);
    va_end(ap);
    return rc;
}

// Each expansion defines a va_list function and a variadic one that forwards to it. The CALL
// argument is pasted into the body, so it must use the names w and text as they exist there. The
// parameter list comes last because its commas are collected by the macro's variable arguments.
OSTREL_WRITER_FORMATTED(String, xmlTextWriterWriteString(w, text), xmlTextWriterPtr w)
OSTREL_WRITER_FORMATTED(Raw, xmlTextWriterWriteRawLen(w, text, xmlStrlen(text)),
                        xmlTextWriterPtr w)
OSTREL_WRITER_FORMATTED(Attribute, xmlTextWriterWriteAttribute(w, name, text),
                        xmlTextWriterPtr w, const xmlChar *name)
OSTREL_WRITER_FORMATTED(AttributeNS,
                        xmlTextWriterWriteAttributeNS(w, prefix, name, namespaceURI, text),
                        xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                        const xmlChar *namespaceURI)
OSTREL_WRITER_FORMATTED(Element, xmlTextWriterWriteElement(w, name, text), xmlTextWriterPtr w,
                        const xmlChar *name)
OSTREL_WRITER_FORMATTED(ElementNS,
                        xmlTextWriterWriteElementNS(w, prefix, name, namespaceURI, text),
                        xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                        const xmlChar *namespaceURI)
OSTREL_WRITER_FORMATTED(PI, xmlTextWriterWritePI(w, target, text), xmlTextWriterPtr w,
                        const xmlChar *target)
OSTREL_WRITER_FORMATTED(CDATA, xmlTextWriterWriteCDATA(w, text), xmlTextWriterPtr w)
OSTREL_WRITER_FORMATTED(DTD, xmlTextWriterWriteDTD(w, name, pubid, sysid, text),
                        xmlTextWriterPtr w, const xmlChar *name, const xmlChar *pubid,
                        const xmlChar *sysid)
OSTREL_WRITER_FORMATTED(DTDElement, xmlTextWriterWriteDTDElement(w, name, text),
                        xmlTextWriterPtr w, const xmlChar *name)
OSTREL_WRITER_FORMATTED(DTDAttlist, xmlTextWriterWriteDTDAttlist(w, name, text),
                        xmlTextWriterPtr w, const xmlChar *name)
OSTREL_WRITER_FORMATTED(DTDInternalEntity,
                        xmlTextWriterWriteDTDInternalEntity(w, pe, name, text),
                        xmlTextWriterPtr w, int pe, const xmlChar *name)

}  // extern "C"
