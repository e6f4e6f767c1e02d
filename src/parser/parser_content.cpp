// Element content: character data, CDATA sections, comments, processing
// instructions, start and end of elements and the content loop.
#include <ostrel/dict.h>
#include <ostrel/valid.h>

#include "core/util.hpp"
#include "io/io.hpp"
#include "parser/catalog_seam.hpp"
#include "parser/parser_dtd.hpp"
#include "parser/parser_internal.hpp"
#include "text/chars.hpp"

#include <algorithm>

namespace ostrel {
namespace {

// An empty run counts as blank, since the loop then finds nothing to object to.
bool allBlank(const xmlChar *s, int len) {
    for (int i = 0; i < len; i++)
        if (!isBlankByte(s[i])) return false;
    return true;
}

}  // namespace

// Decides whether a blank run is ignorable whitespace. The cheap tests come first, then the DTD's
// word if it has one, and last a guess from the tree built so far and the byte at the cursor.
// False means the run is ordinary text. The space stack must not be empty, as currentSpace is read
// without a test.
bool areBlanks(xmlParserCtxtPtr ctxt, const xmlChar *s, int len) {
    xmlSAXHandler *sax = ctxt->saxHandler;
    // With one callback serving both kinds the answer makes no difference, so the scan is saved.
    if (sax->ignorableWhitespace == sax->characters) return false;
    // 1 and -2 both keep blanks as text. parseElementStart hands 1 down to child elements but
    // turns -2 into -1, so -2 holds for a single element.
    if (*ctxt->currentSpace == 1 || *ctxt->currentSpace == -2) return false;
    if (!allBlank(s, len)) return false;
    xmlNodePtr node = ctxt->currentNode;
    if (!node) return false;
    if (ctxt->document) {
        // 0 means the declaration allows no text here, so blanks are ignorable; 1 means text is
        // allowed, so they count. Any other answer settles nothing and the guesses below decide.
        int r = xmlIsMixedElement(ctxt->document, node->name);
        if (r == 0) return true;
        if (r == 1) return false;
    }
    unsigned c = CUR(ctxt);
    // Blanks followed by neither markup nor a carriage return run on into text, so they belong to
    // it.
    if (c != '<' && c != 0xD) return false;
    // In "<a>  </a>" the blanks are all the element holds, so they are kept as its text.
    if (!node->children && c == '<' && NXT(ctxt, 1) == '/') return false;
    xmlNodePtr last = node->last;
    if (!last) {
        if (node->type != XML_ELEMENT_NODE && node->content) return false;
    } else if (last->type == XML_TEXT_NODE) {
        // A text node just before the blanks, or as the first child in the test below, shows that
        // the element mixes text with markup, where blanks matter.
        return false;
    } else if (node->children && node->children->type == XML_TEXT_NODE) {
        return false;
    }
    return true;
}

namespace {

// Bytes before the window's end beyond which SHRINK and GROW have nothing
// to do for the rest of a 300-byte delivery: both act only within 500
// bytes of the end.
constexpr ptrdiff_t kFarFromEnd = 1024;

// Grows the name stack and the push-info block together, to at least
// twice the name stack's capacity.
bool growTagStacks(xmlParserCtxtPtr ctxt) {
    // A capacity of 0 gives 10, then 20, 40 and so on. The loop below covers a count that is
    // already past the doubled size.
    int cap = ctxt->nameCapacity * 2;
    if (cap < 10) cap = 10;
    while (cap <= ctxt->nameCount) cap *= 2;
    auto *names = static_cast<const xmlChar **>(
        xmlRealloc(const_cast<xmlChar **>(ctxt->nameStack), cap * sizeof(xmlChar *)));
    // A failed realloc leaves the old block valid, so the context still points at a usable stack.
    if (!names) return false;
    ctxt->nameStack = names;
    ctxt->nameCapacity = cap;
    // The header at the front of the block holds the cached names, the dictionary and the
    // capacity. Realloc carries it over on later growth, but a first block comes with undefined
    // bytes and has to be zeroed.
    bool fresh = !ctxt->pushInfoStack;
    void *block = xmlRealloc(ctxt->pushInfoStack,
                             detail::kTagStackHeader + static_cast<size_t>(cap) * sizeof(xmlStartTag));
    // On this exit the name stack has already grown and the block has not, so their capacities
    // differ. That is why parseElementStart tests the count against both.
    if (!block) return false;
    ctxt->pushInfoStack = static_cast<xmlStartTag *>(block);
    if (fresh) {
        std::memset(block, 0, detail::kTagStackHeader);
        tagStack(ctxt)->dict = ctxt->dict;
    }
    tagStack(ctxt)->capacity = cap;
    return true;
}

// Copies text into a stack buffer and delivers it each time 300 bytes are reached, with the rest
// at the end. It handles what the window scan in xmlParseCharData can't: multibyte characters,
// other encodings, carriage returns and invalid bytes. With cdata set, "]]>" ends the text
// quietly; without it, the sequence is an error and the text goes on.
void charDataSlow(xmlParserCtxtPtr ctxt, bool cdata) {
    // 300 bytes of text, a character's overshoot and a block's slack.
    xmlChar buf[300 + 5 + 16];
    int nbchar = 0, l = 0, count = 0, c;
    if (ctxt->inputCharset == 1 && CUR(ctxt) >= 0x80 && (l = utf8CharLen(CUR_PTR(ctxt))) != 0)
        c = 0xA0;  // a well-formed character, which the copy loop reads from the window
    else
        c = currentChar(ctxt, &l);
    while (c != '<' && c != '&' && l != 0 && isCharCp(static_cast<uint32_t>(c)) && c != 0) {
        // Runs of characters that need no decoding (plain ASCII and
        // well-formed UTF-8 in UTF-8 mode) are copied byte for byte; the
        // deliveries, cursor positions and window upkeep are those of the
        // character loop below, one character at a time.
        if (ctxt->inputCharset == 1) {
            xmlParserInputPtr in = ctxt->input;
            const xmlChar *q = in->cur;
            int line = in->line, col = in->column;
            bool moved = false;
            for (;;) {
                unsigned b = *q;
                int n;
                // An ASCII run that ends before the next delivery (300
                // bytes) goes in one copy; the character that reaches it
                // comes below.  Near the window's end the run also stops
                // before the next window upkeep (51 characters); far from
                // it the upkeep would find nothing to do, so only its count
                // moves on.
                bool far = in->end - q >= kFarFromEnd;
                // One less than the distance to the next limit, so that the character reaching it
                // takes the single-character path, where delivery and upkeep are done. With nbchar
                // and count at 0, room is 299 far from the end and 50 near it.
                int room = (far ? 300 - nbchar : std::min(300 - nbchar, 51 - count)) - 1;
                if (room > 0 && isPlainTextByte(b)) {
                    int lines = 0;
                    const xmlChar *lastLf = nullptr;
                    const xmlChar *lim = in->end - q > room ? q + room : in->end;
                    // This form of the scan also stores the bytes at buf + nbchar, so afterwards
                    // only the count has to move on.
                    const xmlChar *e = scanTextRun<true>(q, lim, &lines, &lastLf, buf + nbchar);
                    int k = static_cast<int>(e - q);
                    nbchar += k;
                    // The single-character path resets count on the 51st character, and the
                    // remainder keeps the same rhythm: 40 plus a run of 20 gives 60, which becomes
                    // 9.
                    count = (count + k) % 51;
                    if (lines) {
                        line += lines;
                        // Counting from the last line feed puts the byte right after it in column
                        // 1, as the single-character path does.
                        col = addColumn(0, e - lastLf);
                    } else {
                        col = addColumn(col, k);
                    }
                    q = e;
                    moved = true;
                    b = *q;
                }
                if (b < 0x80)
                    n = isPlainTextByte(b) ? 1 : 0;
                else
                    n = utf8CharLen(q);
                // Markup, the end of the window and bytes that are not well-formed UTF-8 all end
                // the copying; the outer loop sorts them out.
                if (n == 0) break;
                buf[nbchar] = q[0];
                for (int i = 1; i < n; i++) buf[nbchar + i] = q[i];
                nbchar += n;
                if (nbchar >= 300) {
                    // The local position is written back before the handler runs, so that it sees
                    // the true place. The cursor stands on the last character copied, not past it,
                    // just as in the slower loop, which also delivers before it advances.
                    in->cur = q;
                    in->line = line;
                    in->column = col;
                    if (!ctxt->saxDisabled) deliverText(ctxt, buf, nbchar, true);
                    nbchar = 0;
                    // A handler can change the parser state, for example by stopping the parse;
                    // text reading must not go on then.
                    if (ctxt->state != XML_PARSER_CONTENT) return;
                    in = ctxt->input;
                    q = in->cur;
                }
                if (b == 0xA) line++, col = 1;
                else col = addColumn(col, 1);
                q += n;
                moved = true;
                if (++count > 50) {
                    // shrink and grow work from the input's own cursor and may move the buffer.
                    // The locals are therefore stored first, and q is taken anew afterwards.
                    in->cur = q;
                    in->line = line;
                    in->column = col;
                    shrink(ctxt);
                    grow(ctxt);
                    count = 0;
                    if (isEof(ctxt)) return;
                    in = ctxt->input;
                    q = in->cur;
                }
            }
            if (moved) {
                // c and l still describe the cursor when nothing was copied.
                in->cur = q;
                in->line = line;
                in->column = col;
                c = currentChar(ctxt, &l);
                // The same test as the outer loop's head, needed here because c has just been
                // replaced and what follows would copy it as text.
                if (c == '<' || c == '&' || l == 0 || !isCharCp(static_cast<uint32_t>(c)) ||
                    c == 0)
                    break;
            }
        }
        if (c == ']' && NXT(ctxt, 1) == ']' && NXT(ctxt, 2) == '>') {
            // The cursor stays on the first bracket, so the caller finds the whole terminator.
            if (cdata) break;
            xmlFatalErrCode(ctxt, XML_ERR_MISPLACED_CDATA_END, nullptr);
        }
        nbchar += xmlCopyCharMultiByte(buf + nbchar, c);
        if (nbchar >= 300) {
            if (!ctxt->saxDisabled) deliverText(ctxt, buf, nbchar, true);
            nbchar = 0;
            if (ctxt->state != XML_PARSER_CONTENT) return;
        }
        // Advances only after delivery, using the length that belongs to c; upkeep comes next, and
        // only then is the following character decoded, as the window may have moved.
        nextCharLen(ctxt, c, l);
        if (++count > 50) {
            shrink(ctxt);
            grow(ctxt);
            count = 0;
            if (isEof(ctxt)) return;
        }
        c = currentChar(ctxt, &l);
    }
    if (isEof(ctxt)) return;
    if (nbchar != 0 && !ctxt->saxDisabled) deliverText(ctxt, buf, nbchar, true);
    // The loop stopped at a character XML does not allow. Stepping over it after the report
    // ensures progress; parseContentInternal halts the parser when a step leaves the cursor where
    // it was.
    if (c != 0 && l != 0 && c != '<' && c != '&' && !isCharCp(static_cast<uint32_t>(c))) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "PCDATA invalid Char value %d\n", c);
        xmlNextChar(ctxt);
    } else if (c == 0 && CUR_PTR(ctxt) < ctxt->input->end) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "PCDATA invalid Char value %d\n", 0);
        skipBytes(ctxt, 1);
    }
}

// Moves the cursor to the end p of a scanned ASCII run that began at
// start, with the line feeds the scan counted.
inline void setRunEnd(xmlParserInputPtr in, const xmlChar *start, const xmlChar *p, int lines,
                      const xmlChar *lastLf) {
    if (lines) {
        in->line += lines;
        // For a run "ab", line feed, "cd", p - lastLf is 3, the column just after "cd" when
        // columns start at 1. lastLf is only meaningful if lines is not 0.
        in->column = addColumn(0, p - lastLf);
    } else {
        advanceColumn(in, p - start);
    }
    in->cur = p;
}

}  // namespace

// Parses a start tag and records the element as open. Returns 0 when content and an end tag are to
// follow, 1 when "/>" has already closed it, and -1 when no element is left open. Space, name and
// namespace entries must stay in balance, so each exit that leaves nothing open takes back what
// was pushed before it.
int parseElementStart(xmlParserCtxtPtr ctxt) {
    if (ctxt->nameCount > xmlParserMaxDepth && !isHuge(ctxt)) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INTERNAL_ERROR,
                             "Excessive depth in document: %d use XML_PARSE_HUGE option\n",
                             xmlParserMaxDepth);
        haltParser(ctxt);
        return -1;
    }
    if (detail::TagStack *ts = tagStack(ctxt); ts && (ctxt->nameCount == 0 || ts->dict != ctxt->dict)) {
        // A new document, or another dictionary: forget the cached names.
        std::memset(ts->names, 0, sizeof ts->names);
        ts->dict = ctxt->dict;
    }
    xmlParserInputPtr in = ctxt->input;
    // Bytes already dropped from the window plus the offset within it: with 4096 consumed and the
    // cursor 10 bytes in, the position is 4106. It must be read now, before parsing the tag moves
    // the cursor.
    unsigned long beginPos = in->consumed + static_cast<unsigned long>(in->cur - in->base);
    unsigned long beginLine = static_cast<unsigned long>(in->line);
    int inherited = ctxt->spaceCount > 0 ? *ctxt->currentSpace : -1;
    // Each exit after this push that does not leave the element open has to pop the entry again.
    if (spacePush(ctxt, inherited == -2 ? -1 : inherited) < 0) return -1;
    int line = in->line;
    const xmlChar *prefix = nullptr, *URI = nullptr, *name;
    int nsNr = 0;
    QNameLen lens{0, 0};
    if (ctxt->sax2) {
        name = parseStartTag2(ctxt, &prefix, &URI, &nsNr, &lens);
    } else {
        name = xmlParseStartTag(ctxt);
        // Without SAX2 the length is measured here, as xmlParseStartTag returns only the name.
        // prefix, URI and nsNr keep their empty values on this path.
        if (name) lens.local = static_cast<int>(std::strlen(cs(name)));
    }
    if (isEof(ctxt) && !name) {
        spacePop(ctxt);
        return -1;
    }
    if (!name) {
        spacePop(ctxt);
        return -1;
    }
    // Taken before closeNow, because the end callback may change the current node and the node
    // info below needs this one.
    xmlNodePtr cur = ctxt->currentNode;
    // Name and push-info travel together.
    if (ctxt->nameCount >= ctxt->nameCapacity || !ctxt->pushInfoStack ||
        ctxt->nameCount >= tagStack(ctxt)->capacity) {
        if (!growTagStacks(ctxt)) {
            xmlErrMemory(ctxt, nullptr);
            nsPop(ctxt, nsNr);
            spacePop(ctxt);
            return -1;
        }
    }
    OSTREL_ASSERT(ctxt->nameCount < ctxt->nameCapacity && ctxt->nameCount < tagStack(ctxt)->capacity);
    *tagAt(ctxt, ctxt->nameCount) = {prefix, URI, line, nsNr, lens.local, lens.prefix};
    // The tag record just stored and this name share one index, so the count goes up only once
    // both are in place.
    ctxt->nameStack[ctxt->nameCount++] = name;
    ctxt->currentName = name;

    xmlSAXHandler *sax = ctxt->saxHandler;
    // Closes the element at once. The end event goes out first, while the name and the namespace
    // bindings are still on their stacks.
    auto closeNow = [&]() {
        if (saxOn(ctxt)) {
            if (ctxt->sax2) {
                if (sax->endElementNs) sax->endElementNs(ctxt->userData, name, prefix, URI);
            } else if (sax->endElement) {
                sax->endElement(ctxt->userData, name);
            }
        }
        popName(ctxt);
        spacePop(ctxt);
        if (nsNr) nsPop(ctxt, nsNr);
    };
    if (CUR(ctxt) == '/' && NXT(ctxt, 1) == '>') {
        skipBytes(ctxt, 2);
        closeNow();
        // The end position is read after "/>" has been skipped, so it lies just past the tag.
        if (cur && ctxt->recordNodeInfo) {
            xmlParserNodeInfo info{cur, beginPos, beginLine,
                                   ctxt->input->consumed +
                                       static_cast<unsigned long>(ctxt->input->cur - ctxt->input->base),
                                   static_cast<unsigned long>(ctxt->input->line)};
            xmlParserAddNodeInfo(ctxt, &info);
        }
        return 1;
    }
    if (CUR(ctxt) == '>') {
        skipBytes(ctxt, 1);
        // A count equal to the capacity still passes, which is the case the block inside grows
        // for: to 10 at first, then doubling.
        if (ctxt->recordNodeInfo && ctxt->nodeInfoCount < ctxt->nodeInfoCapacity + 1) {
            if (ctxt->nodeInfoCount >= ctxt->nodeInfoCapacity) {
                int cap = ctxt->nodeInfoCapacity ? ctxt->nodeInfoCapacity * 2 : 10;
                auto *p = static_cast<xmlParserNodeInfo *>(
                    xmlRealloc(ctxt->nodeInfoStack, cap * sizeof(xmlParserNodeInfo)));
                if (p) ctxt->nodeInfoStack = p, ctxt->nodeInfoCapacity = cap;
            }
            // The two zeros are the end position and end line, which parseElementEnd fills in when
            // it takes the entry off.
            if (ctxt->nodeInfoCount < ctxt->nodeInfoCapacity)
                ctxt->nodeInfoStack[ctxt->nodeInfoCount++] = {ctxt->currentNode, beginPos,
                                                              beginLine, 0, 0};
        }
        return 0;
    }
    xmlFatalErrFormatStrIntStr(ctxt, XML_ERR_GT_REQUIRED, "Couldn't find end of Start Tag %s line %d\n",
                               name, line, nullptr);
    nodePop(ctxt);
    closeNow();
    return -1;
}

// Closes the innermost open element and undoes what parseElementStart pushed for it. A wrong name
// in the end tag is reported but still closes that element, so the stacks stay in step. With
// nothing open it does nothing.
void parseElementEnd(xmlParserCtxtPtr ctxt) {
    if (ctxt->nameCount <= 0) return;
    OSTREL_ASSERT(!ctxt->pushInfoStack || ctxt->nameCount <= tagStack(ctxt)->capacity);
    // A copy, so the prefix, URI and namespace count stay readable through the callback and the
    // pops below.
    xmlStartTag tag = ctxt->pushInfoStack ? *tagAt(ctxt, ctxt->nameCount - 1)
                                          : xmlStartTag{nullptr, nullptr, 0, 0, 0, 0};
    const xmlChar *name = ctxt->nameStack[ctxt->nameCount - 1];
    xmlSAXHandler *sax = ctxt->saxHandler;
    // xmlParseEndTag sends the event and pops the name and space entries itself, so nothing more
    // may be popped here. No namespaces were counted for such an element.
    if (!ctxt->sax2) {
        xmlParseEndTag(ctxt);
        return;
    }
    if (!(CUR(ctxt) == '<' && NXT(ctxt, 1) == '/')) {
        xmlFatalErrCode(ctxt, XML_ERR_LTSLASH_REQUIRED, nullptr);
        // The element stays open, as nothing has been consumed or popped.
        return;
    }
    skipBytes(ctxt, 2);
    const xmlChar *found = nullptr;
    bool match = false;
    // Most end tags close the element just opened: compare the window with
    // the open name's bytes and skip the name parse and its lookup.
    xmlParserInputPtr in = ctxt->input;
    const xmlChar *p = in->cur;
    // Length of the prefix with its colon. For an open "svg:rect", pn is 4 and ln is 4, and the
    // byte at p[8] has to end the name.
    size_t pn = tag.prefix ? static_cast<size_t>(tag.prefixLen) + 1 : 0;
    size_t ln = static_cast<size_t>(tag.nameLen);
    // The byte after the name must be '>' or a blank; otherwise "</ab>" would pass as the end of
    // "a".
    if ((!tag.prefix || (windowHas(in, p, tag.prefix, pn - 1) && p[pn - 1] == ':')) &&
        windowHas(in, p + pn, name, ln) && (p[pn + ln] == '>' || isBlankByte(p[pn + ln]))) {
        match = true;
        if (p[pn + ln] == '>') {
            // The commonest end tag, "</name>", in one step.
            skipBytes(ctxt, static_cast<int>(pn + ln + 1));
            goto matched;
        }
        skipBytes(ctxt, static_cast<int>(pn + ln));
    } else if (tag.prefix) {
        const xmlChar *pf = nullptr;
        found = parseQName(ctxt, &pf);
        // Comparing pointers is enough because names come from the dictionary, which holds one
        // copy of each string.
        match = found == name && pf == tag.prefix;
    } else {
        found = xmlParseName(ctxt);
        match = found == name;
    }
    grow(ctxt);
    skipBlanks(ctxt);
    if (CUR(ctxt) != '>')
        xmlFatalErrCode(ctxt, XML_ERR_GT_REQUIRED, nullptr);
    else
        skipBytes(ctxt, 1);
matched:
    if (!match) {
        xmlFatalErrFormatStrIntStr(ctxt, XML_ERR_TAG_NAME_MISMATCH,
                                   "Opening and ending tag mismatch: %s line %d and %s\n", name,
                                   tag.line, found ? found : ux("unparsable"));
    }
    // The event carries the name from the start tag even after a mismatch, so handlers see
    // balanced pairs. The pops follow it, keeping the bindings in place during the call.
    if (saxOn(ctxt) && sax->endElementNs) sax->endElementNs(ctxt->userData, name, tag.prefix, tag.URI);
    spacePop(ctxt);
    if (tag.nsNr) nsPop(ctxt, tag.nsNr);
    popName(ctxt);
    if (ctxt->recordNodeInfo && ctxt->nodeInfoCount > 0) {
        // Completes the entry that parseElementStart left open. The cursor is now past the end
        // tag, which gives the end position.
        xmlParserNodeInfo info = ctxt->nodeInfoStack[--ctxt->nodeInfoCount];
        info.endPos =
            ctxt->input->consumed + static_cast<unsigned long>(ctxt->input->cur - ctxt->input->base);
        info.endLine = static_cast<unsigned long>(ctxt->input->line);
        if (info.node) xmlParserAddNodeInfo(ctxt, &info);
    }
}

// Reads content until the input ends, the parser stops, or an end tag turns up for an element that
// was open on entry. That tag is left unread for the caller. Nested elements are handled in this
// same loop through the name stack, without recursion here.
void parseContentInternal(xmlParserCtxtPtr ctxt) {
    int depth = ctxt->nameCount;
    grow(ctxt);
    while (!isEof(ctxt) && CUR(ctxt) != 0) {
        CursorMark before(ctxt->input);
        int inputId = ctxt->input->id;
        unsigned c = CUR(ctxt);
        if (c == '&') {
            parseReference(ctxt);
        } else if (c == '<') {
            unsigned n = NXT(ctxt, 1);
            if (n == '!') {
                if (CMPN(ctxt, "<![CDATA[", 9)) {
                    xmlParseCDSect(ctxt);
                } else if (CMPN(ctxt, "<!--", 4)) {
                    xmlParseComment(ctxt);
                    ctxt->state = XML_PARSER_CONTENT;
                } else {
                    // Only the '<' is skipped, so the rest of the bad markup is then read as
                    // character data.
                    skipBytes(ctxt, 1);
                    xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "StartTag: invalid element name\n");
                }
            } else if (n == '/') {
                // Entered inside "<a>" with a count of 1, "<b>" raises it to 2 and "</b>" brings
                // it back to 1; "</a>" then finds 1 <= 1 and ends the loop.
                if (ctxt->nameCount <= depth) break;
                parseElementEnd(ctxt);
            } else if (n == '?') {
                xmlParsePI(ctxt);
            } else {
                // The result is not needed: an element left open shows in nameCount, and a failure
                // that consumed nothing is caught by the check below.
                parseElementStart(ctxt);
            }
        } else {
            xmlParseCharData(ctxt, 0);
        }
        grow(ctxt);
        shrink(ctxt);
        // The same cursor in the same input means this round consumed nothing, and the next would
        // do the same for ever, so the parser is halted.
        if (!isEof(ctxt) && before.same(ctxt->input) && inputId == ctxt->input->id) {
            xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "detected an error in element content\n");
            haltParser(ctxt);
            break;
        }
    }
}

}  // namespace ostrel

using namespace ostrel;

namespace {

// Fatal 77 for the innermost open element.
void prematureEnd(xmlParserCtxtPtr ctxt) {
    // At least one element must be open, since the top entry is read without a test. Both callers
    // make sure of it. The line is 0 when no tag records exist.
    int line = ctxt->pushInfoStack ? tagAt(ctxt, ctxt->nameCount - 1)->line : 0;
    xmlFatalErrFormatStrIntStr(ctxt, XML_ERR_TAG_NOT_FINISHED,
                               "Premature end of data in tag %s line %d\n",
                               ctxt->nameStack[ctxt->nameCount - 1], line, nullptr);
}

}  // namespace

extern "C" {

// Delivers plain ASCII text straight from the window without copying, and hands over to
// charDataSlow at the first byte that needs more care. With cdata set it goes there directly.
void xmlParseCharData(xmlParserCtxtPtr ctxt, int cdata) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    shrink(ctxt);
    grow(ctxt);
    xmlParserInputPtr in = ctxt->input;
    if (!cdata) {
        for (;;) {
            const xmlChar *p = in->cur, *start = p;
            int lines = 0;
            const xmlChar *lastLf = nullptr;
            for (;;) {
                p = scanTextRun(p, in->end, &lines, &lastLf);
                // The scan stops at each ']' because it may begin "]]>". A lone one is passed over
                // below and stays in the same run.
                if (*p != ']') break;
                if (p[1] == ']' && p[2] == '>') {
                    setRunEnd(in, start, p, lines, lastLf);
                    if (p > start) deliverText(ctxt, start, static_cast<int>(p - start), true);
                    xmlFatalErrCode(ctxt, XML_ERR_MISPLACED_CDATA_END, nullptr);
                    // Skipping one bracket is enough to get past the error: after "a]]>b" the next
                    // call starts at "]>b", which is ordinary text.
                    if (!isEof(ctxt)) skipBytes(ctxt, 1);
                    return;
                }
                p++;
            }
            // The position is set before delivery because areBlanks judges a run by the byte at
            // the cursor, which must be the one after the text.
            setRunEnd(in, start, p, lines, lastLf);
            if (p > start) {
                deliverText(ctxt, start, static_cast<int>(p - start), true);
                if (ctxt->state != XML_PARSER_CONTENT && ctxt->state != XML_PARSER_START) return;
            }
            // Stepping over the carriage return makes the next run begin with the line feed, so
            // the pair reaches the handler as one line feed without any copying.
            if (*p == 0xD && p[1] == 0xA) {
                in->cur = p + 1;
                bumpColumn(in);
                continue;
            }
            if (*p == '<' || *p == '&') return;
            // The scan stopped at the window's end or at a special byte. After a refill the byte
            // is looked at again, through the input pointer taken anew.
            grow(ctxt);
            shrink(ctxt);
            in = ctxt->input;
            if (isEof(ctxt)) return;
            unsigned c = *in->cur;
            // Zero, bytes from 0x80 up, control characters and a carriage return not handled above
            // need the decoding loop. Anything else is scanned here again.
            if (c == 0 || c >= 0x80 || (c < 0x20 && c != 0x9 && c != 0xA) || c == 0xD) break;
        }
    }
    charDataSlow(ctxt, cdata != 0);
}

// Collects the whole section and delivers it in one event. r, s and c are three characters in a
// row, and r is stored only once the three are known not to be "]]>".
void xmlParseCDSect(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<![CDATA[", 9)) return;
    CallScope scope(ctxt);
    skipBytes(ctxt, 9);
    ctxt->state = XML_PARSER_CDATA_SECTION;
    ByteBuf buf(100);
    int maxLen = maxTextLength(ctxt);
    // For "ab]]>" the loop stores a, then b, and stops with r, s and c at "]]>", so the text is
    // "ab". An empty section starts in that position and stores nothing.
    int r, rl, s, sl, cl, c, count = 0;
    r = currentChar(ctxt, &rl);
    if (!isCharCp(static_cast<uint32_t>(r)) || rl == 0) goto fail;
    nextCharLen(ctxt, r, rl);
    s = currentChar(ctxt, &sl);
    if (!isCharCp(static_cast<uint32_t>(s)) || sl == 0) goto fail;
    nextCharLen(ctxt, s, sl);
    c = currentChar(ctxt, &cl);
    while (cl != 0 && isCharCp(static_cast<uint32_t>(c)) && c != 0 &&
           !(r == ']' && s == ']' && c == '>')) {
        if (!buf.addChar(r)) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        // Moves the three along by one. c is still at the cursor here and is consumed only after
        // the window upkeep.
        r = s, rl = sl, s = c, sl = cl;
        if (++count > 50) {
            shrink(ctxt);
            grow(ctxt);
            if (isEof(ctxt)) return;
            count = 0;
        }
        nextCharLen(ctxt, c, cl);
        c = currentChar(ctxt, &cl);
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrText(ctxt, XML_ERR_CDATA_NOT_FINISHED, "CData section too big found\n");
            return;
        }
    }
    // A '>' without two brackets before it does not end the loop, so any other c here means the
    // input ended or held an invalid character.
    if (c != '>') {
        xmlFatalErrFormatStr(ctxt, XML_ERR_CDATA_NOT_FINISHED, "CData section not finished\n%.50s\n",
                             buf.data() ? buf.data() : ux(""));
        return;
    }
    nextCharLen(ctxt, c, cl);
    ctxt->state = XML_PARSER_CONTENT;
    if (saxOn(ctxt)) {
        xmlSAXHandler *sax = ctxt->saxHandler;
        // An empty section is still reported, with an empty string in place of a null pointer and
        // a length of 0.
        const xmlChar *text = buf.data() ? buf.data() : ux("");
        if (sax->cdataBlock)
            sax->cdataBlock(ctxt->userData, text, static_cast<int>(buf.size()));
        else if (sax->characters)
            sax->characters(ctxt->userData, text, static_cast<int>(buf.size()));
    }
    return;
fail:
    xmlFatalErrCode(ctxt, XML_ERR_CDATA_NOT_FINISHED, nullptr);
    if (!isEof(ctxt)) ctxt->state = XML_PARSER_CONTENT;
}

// Gathers the comment text and reports it once "-->" is reached. Each round copies one ASCII run
// from the window, then deals with the single character or hyphen that stopped it.
void xmlParseComment(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<!--", 4)) return;
    CallScope scope(ctxt);
    int saved = ctxt->state;
    ctxt->state = XML_PARSER_COMMENT;
    // Every way out, errors included, gives the caller its state back
    // unless the parser stopped, so a recovering push parse never meets
    // the comment state between chunks.
    ScopeGuard restoreState([&] {
        if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(saved);
    });
    int inputId = ctxt->input->id;
    skipBytes(ctxt, 4);
    shrink(ctxt);
    grow(ctxt);
    ByteBuf buf(100);
    int maxLen = maxTextLength(ctxt);
    // A comment that ends in another input than it began in is an error, but the event is still
    // attempted afterwards.
    auto finish = [&]() {
        if (ctxt->input->id != inputId)
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                            "comment doesn't start and stop in the same entity\n");
        if (saxOn(ctxt) && ctxt->saxHandler->comment)
            ctxt->saxHandler->comment(ctxt->userData, buf.data() ? buf.data() : ux(""));
    };
    // Decoding loop (the window scan below keeps to ASCII runs).
    int l = 0;
    for (;;) {
        xmlParserInputPtr in = ctxt->input;
        const xmlChar *p = in->cur, *start = p;
        while ((*p >= 0x20 && *p < 0x80 && *p != '-') || *p == 0x9 || *p == 0xA) {
            // Line and column are kept by hand, as this scan goes round the helpers that advance
            // the cursor.
            if (*p == 0xA) in->line++, in->column = 1;
            else bumpColumn(in);
            p++;
        }
        // The run has to be copied before grow, which may move the window and leave start and p
        // pointing at old memory.
        if (p > start && !buf.add(start, static_cast<size_t>(p - start))) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        in->cur = p;
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrText(ctxt, XML_ERR_COMMENT_NOT_FINISHED, "Comment too big found");
            return;
        }
        grow(ctxt);
        if (isEof(ctxt)) return;
        if (CUR(ctxt) == '-' && NXT(ctxt, 1) == '-') {
            if (NXT(ctxt, 2) == '>') {
                skipBytes(ctxt, 3);
                finish();
                return;
            }
            if (buf.size())
                xmlFatalErrFormatStr(ctxt, XML_ERR_HYPHEN_IN_COMMENT,
                                     "Double hyphen within comment: <!--%.50s\n", buf.data());
            else
                xmlFatalErrText(ctxt, XML_ERR_HYPHEN_IN_COMMENT, "Double hyphen within comment\n");
            if (!buf.add(ux("--"), 2)) return;
            skipBytes(ctxt, 2);
            continue;
        }
        // What gets here is a single hyphen, a byte the scan refuses, or the end of the input.
        int c = currentChar(ctxt, &l);
        if (c == '-') {
            buf.add(ux("-"), 1);
            skipBytes(ctxt, 1);
            continue;
        }
        if (c == 0 || l == 0) {
            if (buf.size())
                xmlFatalErrFormatStr(ctxt, XML_ERR_COMMENT_NOT_FINISHED,
                                     "Comment not terminated \n<!--%.50s\n", buf.data());
            else
                xmlFatalErrText(ctxt, XML_ERR_COMMENT_NOT_FINISHED, "Comment not terminated\n");
            return;
        }
        if (!isCharCp(static_cast<uint32_t>(c))) {
            xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR,
                                 "xmlParseComment: invalid xmlChar value %d\n", c);
            return;
        }
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        nextCharLen(ctxt, c, l);
    }
}

// Returns the target name even when it reports the name as reserved or badly formed, so that the
// caller can still read the rest of the instruction. Null means there was no name.
const xmlChar *xmlParsePITarget(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    const xmlChar *name = xmlParseName(ctxt);
    // The letters are tested in order, so a shorter name stops at its closing zero and nothing
    // past it is read.
    if (name && (name[0] == 'x' || name[0] == 'X') && (name[1] == 'm' || name[1] == 'M') &&
        (name[2] == 'l' || name[2] == 'L')) {
        if (name[3] == 0) {
            if (std::strcmp(cs(name), "xml") == 0)
                xmlFatalErrText(ctxt, XML_ERR_RESERVED_XML_NAME,
                                "XML declaration allowed only at the start of the document\n");
            else
                xmlFatalErrCode(ctxt, XML_ERR_RESERVED_XML_NAME, nullptr);
            return name;
        }
        // Longer names that begin with these letters only earn a warning, and the two known ones
        // not even that.
        if (std::strcmp(cs(name), "xml-stylesheet") != 0 && std::strcmp(cs(name), "xml-model") != 0)
            xmlWarnFormat(ctxt, XML_ERR_RESERVED_XML_NAME,
                          "xmlParsePITarget: invalid name prefix 'xml'\n", nullptr, nullptr);
    }
    if (name && std::strchr(cs(name), ':'))
        xmlNsError(ctxt, XML_NS_ERR_COLON, "colons are forbidden from PI names '%s'\n", name,
                   nullptr, nullptr);
    return name;
}

void xmlParsePI(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !(CUR(ctxt) == '<' && NXT(ctxt, 1) == '?')) return;
    CallScope scope(ctxt);
    int saved = ctxt->state;
    ctxt->state = XML_PARSER_PI;
    int inputId = ctxt->input->id;
    skipBytes(ctxt, 2);
    shrink(ctxt);
    const xmlChar *target = xmlParsePITarget(ctxt);
    if (!target) {
        xmlFatalErrCode(ctxt, XML_ERR_PI_NOT_STARTED, nullptr);
        if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(saved);
        return;
    }
    xmlSAXHandler *sax = ctxt->saxHandler;
    // Puts the caller's state back; a parser that has stopped keeps its own.
    auto restore = [&]() {
        if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(saved);
    };
    if (CUR(ctxt) == '?' && NXT(ctxt, 1) == '>') {
        if (ctxt->input->id != inputId)
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                            "PI declaration doesn't start and stop in the same entity\n");
        skipBytes(ctxt, 2);
        // Null data marks an instruction that has nothing after its target. One with only blanks
        // there, as in "<?a ?>", gets an empty string below.
        if (saxOn(ctxt) && sax->processingInstruction)
            sax->processingInstruction(ctxt->userData, target, nullptr);
        restore();
        return;
    }
    // Missing space is reported but does not end the instruction; whatever follows the target is
    // taken as its data.
    if (xmlSkipBlankChars(ctxt) == 0)
        xmlFatalErrFormatStr(ctxt, XML_ERR_SPACE_REQUIRED, "ParsePI: PI %s space expected\n", target);
    ByteBuf buf(100);
    int maxLen = maxTextLength(ctxt);
    int l = 0, count = 0;
    int c = currentChar(ctxt, &l);
    // A '?' without '>' after it is ordinary data.
    while (c != 0 && l != 0 && isCharCp(static_cast<uint32_t>(c)) &&
           !(c == '?' && NXT(ctxt, 1) == '>')) {
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        if (++count > 50) {
            shrink(ctxt);
            grow(ctxt);
            if (isEof(ctxt)) return;
            count = 0;
        }
        nextCharLen(ctxt, c, l);
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrFormatStr(ctxt, XML_ERR_PI_NOT_FINISHED, "PI %s too big found", target);
            restore();
            return;
        }
        c = currentChar(ctxt, &l);
    }
    // The loop leaves c at '?' only when '>' follows, so any other value means the end was never
    // found.
    if (c != '?') {
        xmlFatalErrFormatStr(ctxt, XML_ERR_PI_NOT_FINISHED, "ParsePI: PI %s never end ...\n", target);
        restore();
        return;
    }
    if (ctxt->input->id != inputId)
        xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY,
                        "PI declaration doesn't start and stop in the same entity\n");
    skipBytes(ctxt, 2);
    const xmlChar *data = buf.data() ? buf.data() : ux("");
    // The catalog instruction only counts ahead of the document's content, judged by the state
    // saved on entry because the current one is that of the instruction itself.
    if ((saved == XML_PARSER_START || saved == XML_PARSER_MISC) &&
        std::strcmp(cs(target), "oasis-xml-catalog") == 0) {
        int pref = seam::catalogPreference();
        if (pref == 2 || pref == 3) {
            // catalog = "URL"
            const xmlChar *p = data;
            while (isBlankByte(*p)) p++;
            // ok carries the result through each step, so one failure spoils the whole. For
            // catalog="a.xml" the address is a.xml and urlLen is 5.
            bool ok = std::strncmp(cs(p), "catalog", 7) == 0;
            const xmlChar *url = nullptr;
            size_t urlLen = 0;
            if (ok) {
                p += 7;
                while (isBlankByte(*p)) p++;
                ok = *p == '=';
                if (ok) p++;
                while (isBlankByte(*p)) p++;
                xmlChar q = *p;
                ok = ok && (q == '"' || q == '\'');
                if (ok) {
                    url = ++p;
                    while (*p && *p != q) p++;
                    // The inner loop also stops at the closing zero, which never equals a quote,
                    // so an unclosed value fails here.
                    ok = *p == q;
                    urlLen = static_cast<size_t>(p - url);
                    if (ok) p++;
                    while (isBlankByte(*p)) p++;
                    // Only blanks may follow the closing quote.
                    ok = ok && *p == 0;
                }
            }
            if (!ok) {
                xmlWarnFormat(ctxt, XML_WAR_CATALOG_PI, "Catalog PI syntax error: %s\n", data, nullptr);
            } else if (xmlChar *u = dupBytes(url, urlLen)) {
                // Under the no-network option a document may only name
                // local catalogs.
                bool remote = std::strstr(cs(u), "://") && std::strncmp(cs(u), "file://", 7) != 0;
                if (!(remote && (ctxt->options & XML_PARSE_NO_NETWORK)))
                    ctxt->catalogs = seam::catalogAddLocal(ctxt->catalogs, u);
                xmlFree(u);
            }
        }
    }
    if (saxOn(ctxt) && sax->processingInstruction)
        sax->processingInstruction(ctxt->userData, target, data);
    restore();
}

// End tag handling for contexts without SAX2. Like parseElementEnd it closes the open element
// whatever name it finds, but pops only the name and space entries.
void xmlParseEndTag(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    if (!(CUR(ctxt) == '<' && NXT(ctxt, 1) == '/')) {
        xmlFatalErrText(ctxt, XML_ERR_LTSLASH_REQUIRED, "xmlParseEndTag: '</' not found\n");
        return;
    }
    skipBytes(ctxt, 2);
    const xmlChar *name = xmlParseName(ctxt);
    grow(ctxt);
    xmlSkipBlankChars(ctxt);
    if (CUR(ctxt) != '>')
        xmlFatalErrCode(ctxt, XML_ERR_GT_REQUIRED, nullptr);
    else
        skipBytes(ctxt, 1);
    const xmlChar *open = ctxt->currentName;
    // Both names come from the dictionary, so unequal pointers mean unequal names. No start line
    // is looked up on this path and the message gives 0.
    if (name != open)
        xmlFatalErrFormatStrIntStr(ctxt, XML_ERR_TAG_NAME_MISMATCH,
                                   "Opening and ending tag mismatch: %s line %d and %s\n",
                                   open ? open : ux(""), 0, name ? name : ux("unparsable"));
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (saxOn(ctxt) && sax->endElement && open) sax->endElement(ctxt->userData, open);
    namePop(ctxt);
    spacePop(ctxt);
}

void xmlParseContent(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    int depth = ctxt->nameCount;
    parseContentInternal(ctxt);
    // Only elements opened since entry count as unfinished; those already open belong to the
    // caller.
    if (!isEof(ctxt) && ctxt->nameCount > depth) {
        prematureEnd(ctxt);
    }
}

void xmlParseElement(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    int r = parseElementStart(ctxt);
    // 1 means the element is already complete and -1 that none was opened, so neither has content
    // or an end tag to read.
    if (r != 0) return;
    parseContentInternal(ctxt);
    if (isEof(ctxt)) return;
    // The content ran out before the end tag. Otherwise the loop stopped at "</" for this element,
    // which parseElementEnd then reads.
    if (CUR(ctxt) == 0) {
        prematureEnd(ctxt);
        return;
    }
    parseElementEnd(ctxt);
}

}  // extern "C"
