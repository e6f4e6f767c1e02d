// The error-raising path: records, dispatch to exactly one receiver, the
// default report layout with its source excerpt, and the printf-style
// reporters of the default SAX tables.
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include "core/error.hpp"
#include "core/init_seams.hpp"
#include "core/util.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace ostrel {
namespace {

// A message starts in a 150-byte buffer and may grow up to 64000 bytes, terminator included;
// longer text is cut. The excerpt width also sizes the stack buffer in printExcerpt, which needs
// one more byte for the terminator.
constexpr size_t kFirstMessageSize = 150;
constexpr size_t kMaxMessageSize = 64000;
constexpr int kExcerptWidth = 80;

// Domains whose context argument is a parser context.
bool isParserDomain(int domain) {
    // The answer decides whether __xmlRaiseError casts its untyped ctx to xmlParserCtxt and reads
    // its fields. A domain may be listed only if its raisers pass a parser context or NULL; with
    // another type behind the pointer, the cast would read foreign memory.
    switch (domain) {
    case XML_DOMAIN_PARSER:
    case XML_DOMAIN_NAMESPACE:
    case XML_DOMAIN_DTD:
    case XML_DOMAIN_HTML:
    case XML_DOMAIN_IO:
    case XML_DOMAIN_VALID:
        return true;
    default:
        return false;
    }
}

// The word the default report prints for each domain.
constexpr const char *kDomainWords[] = {
    "",                   // none
    "parser ",            // parser
    "",                   // tree
    "namespace ",         // namespace
    "validity ",          // DTD
    "HTML parser ",       // HTML
    "memory ",            // memory
    "output ",            // output
    "I/O ",               // I/O
    "",                   // unused
    "",                   // HTTP
    "XInclude ",          // XInclude
    "XPath ",             // XPath
    "parser ",            // XPointer
    "regexp ",            // regexp
    "",                   // datatype
    "Schemas parser ",    // schemas parser
    "Schemas validity ",  // schemas validity
    "Relax-NG parser ",   // RELAX NG parser
    "Relax-NG validity ", // RELAX NG validity
    "Catalog ",           // catalog
    "C14N ",              // C14N
    "XSLT ",              // XSLT
    "validity ",          // valid
    "",                   // check
    "",                   // writer
    "module ",            // module
    "encoding ",          // I18N
    "schematron ",        // schematron
    "internal buffer ",   // buffer
    "URI ",               // URI
};

// The table is indexed by the domain number itself, so its entries must keep the order of the
// domain constants, with an empty string holding the place of a domain that prints no word. A
// number outside the table gives an empty word too.
const char *domainWord(int domain) {
    if (domain < 0 || domain >= static_cast<int>(std::size(kDomainWords))) return "";
    return kDomainWords[domain];
}

const char *levelWord(int level) {
    switch (level) {
    case XML_LEVEL_NONE: return ": ";
    case XML_LEVEL_WARNING: return "warning : ";
    case XML_LEVEL_ERROR:
    case XML_LEVEL_FATAL: return "error : ";
    default: return "";
    }
}

// Domains whose errors without a file name print "Entity: line N: ".
bool printsEntityLine(int domain) {
    return domain == XML_DOMAIN_PARSER || domain == XML_DOMAIN_DTD ||
           domain == XML_DOMAIN_SCHEMASP || domain == XML_DOMAIN_SCHEMASV ||
           domain == XML_DOMAIN_RELAXNGP || domain == XML_DOMAIN_RELAXNGV;
}

// The line of the input around its cursor, with a caret under the cursor.
void printExcerpt(const Channel &out, const xmlParserInput *input) {
    if (!input || !input->cur) return;
    const xmlChar *cur = input->cur;
    const xmlChar *base = input->base ? input->base : cur;
    // Off a line end, back to the start of the line (at most 80 back).
    while (cur > base && (*cur == '\n' || *cur == '\r')) cur--;
    // Steps back until a line break, the start of the buffer or 80 characters. On a line longer
    // than that, the excerpt starts in mid-line.
    int n = 0;
    while (n < kExcerptWidth && cur > base && *cur != '\n' && *cur != '\r') {
        cur--;
        n++;
    }
    // When the walk stopped on a line break, that character belongs to the line before, so the
    // excerpt starts one further on. A walk stopped by the buffer start or by the width is already
    // on its first character.
    if (*cur == '\n' || *cur == '\r') cur++;
    // Taken from the original cursor, so a cursor on a line end keeps its place. For "ab\n" with
    // the cursor on the newline, cur ends on 'a', col is 2, and the caret lands just after the
    // 'b'.
    ptrdiff_t col = input->cur - cur;

    char content[kExcerptWidth + 1];
    n = 0;
    while (n < kExcerptWidth && cur[n] && cur[n] != '\n' && cur[n] != '\r') {
        content[n] = static_cast<char>(cur[n]);
        n++;
    }
    content[n] = 0;
    out("%s\n", content);

    // Tabs stay tabs so the caret lines up under tab-indented source.
    char *p = content;
    n = 0;
    // Reuses the copied text as the caret line by blanking everything before the caret. The bound
    // of 79 keeps the caret at index 79 at the latest and its terminator at index 80, the last
    // byte of content. Text shorter than col stops the loop at its own terminator.
    while (n < col && n < kExcerptWidth - 1 && *p) {
        if (*p != '\t') *p = ' ';
        p++;
        n++;
    }
    *p++ = '^';
    *p = 0;
    out("%s\n", content);
}

// The default multi-line report of one error.
void printDefaultReport(const Channel &out, const xmlError *err, const xmlParserCtxt *ctxt) {
    if (!out.fn) return;
    int domain = err->domain;
    xmlParserInputPtr input = nullptr, entity = nullptr;
    // With a parser context the location comes from its current inputs, and the file stored in the
    // record is not consulted. The record's own file and line serve only reports raised without a
    // context.
    if (ctxt) {
        reportInputs(ctxt, &input, &entity);
        if (input) {
            if (input->filename)
                out("%s:%d: ", input->filename, input->line);
            else if (err->line != 0 && domain == XML_DOMAIN_PARSER)
                out("Entity: line %d: ", input->line);
        }
    } else if (err->file) {
        out("%s:%d: ", err->file, err->line);
    } else if (err->line != 0 && printsEntityLine(domain)) {
        out("Entity: line %d: ", err->line);
    }
    auto *node = static_cast<const xmlNode *>(err->node);
    if (node && node->type == XML_ELEMENT_NODE) out("element %s: ", node->name);
    out("%s%s", domainWord(domain), levelWord(err->level));
    // The message is NULL when its buffer could not be allocated, so the report names that
    // condition instead.
    if (!err->message) {
        out("%s\n", "out of memory error");
    } else {
        size_t len = std::strlen(err->message);
        // Adds a newline only where the message lacks one. The length test comes first because an
        // empty message has no last character to look at.
        out(len == 0 || err->message[len - 1] == '\n' ? "%s" : "%s\n", err->message);
    }
    if (ctxt) {
        printExcerpt(out, input);
        if (entity) {
            if (entity->filename)
                out("%s:%d: \n", entity->filename, entity->line);
            else if (err->line != 0 && domain == XML_DOMAIN_PARSER)
                out("Entity: line %d: \n", entity->line);
            printExcerpt(out, entity);
        }
    }
    // For XPath errors extra1 is printed as the expression and extraInt as the offset of the caret
    // below it. The offset must lie inside the expression and below 100: at 99 the caret takes
    // marker[99] and the terminator marker[100], the last byte.
    if (domain == XML_DOMAIN_XPATH && err->extra1 && err->extraInt >= 0 && err->extraInt < 100 &&
        static_cast<size_t>(err->extraInt) < std::strlen(err->extra1)) {
        char marker[101];
        std::memset(marker, ' ', static_cast<size_t>(err->extraInt));
        marker[err->extraInt] = '^';
        marker[err->extraInt + 1] = 0;
        out("%s\n", err->extra1);
        out("%s\n", marker);
    }
}

// The file of a node: the href of the XInclude start marker the node came
// through, else its document's URL.  *owned receives a block to free.
const char *fileOfNode(const xmlNode *node, xmlChar **owned) {
    *owned = nullptr;
    if (node->doc && node->doc->url) {
        // Counts the inclusions that were closed before the node. Going backwards, an end marker
        // raises the count and its start marker lowers it again, so a finished inclusion beside
        // the node cancels out. A start marker met at zero is one that encloses the node.
        int inclusions = 0;
        // A tree with broken links (the consistency checker reports on
        // such trees) may lead the walk round in a circle: a marker node
        // compared at doubling distances (Brent) notices, and the walk
        // stops there as it would at the top.
        const xmlNode *mark = node;
        // lap runs 1, 2, 4 and so on, so the mark moves after 1, 3, 7 steps in all. Once the mark
        // lies on a ring and lap is at least the ring's length, the walk meets the mark again
        // before it moves.
        size_t steps = 0, lap = 1;
        for (const xmlNode *prev = node; prev;) {
            // Goes through the earlier siblings and then up to the parent, never down into a
            // sibling's children. Markers are therefore found only beside the node or beside one
            // of its ancestors.
            prev = prev->prev ? prev->prev : prev->parent;
            if (!prev || prev == mark) break;
            if (++steps == lap) {
                mark = prev;
                lap *= 2;
                steps = 0;
            }
            if (prev->type == XML_XINCLUDE_START) {
                if (inclusions == 0) {
                    *owned = seam::nodeProp(prev, "href");
                    break;
                }
                inclusions--;
            } else if (prev->type == XML_XINCLUDE_END) {
                inclusions++;
            }
        }
    }
    // A start marker without an href leaves *owned NULL, and the document's URL is used as if no
    // marker had been found.
    if (*owned) return reinterpret_cast<const char *>(*owned);
    if (node->doc && node->doc->url) return reinterpret_cast<const char *>(node->doc->url);
    return nullptr;
}

// The line of a node: its nearest element's (at most ten steps up), or the
// tree's answer when that number is unknown or did not fit.
int lineOfNode(const xmlNode *node, int line) {
    // The line passed in survives when no element turns up within the ten steps; otherwise the
    // element's own number replaces it.
    const xmlNode *n = node;
    for (int steps = 0; n && n->type != XML_ELEMENT_NODE && steps < 10; steps++) n = n->parent;
    if (n && n->type == XML_ELEMENT_NODE) line = n->line;
    if (line == 0 || line == 65535) {
        long l = seam::nodeLine(node);
        // A line that is not positive or does not fit an int is reported as 0, which the report
        // code treats as unknown.
        line = l > 0 && l <= 0x7fffffffL ? static_cast<int>(l) : 0;
    }
    return line;
}

// These four are recognised by address so that __xmlRaiseError can print the whole record itself.
// Called as plain channels they would receive only the message text.
bool isDefaultReporter(xmlGenericErrorFunc fn) {
    return fn == xmlParserError || fn == xmlParserWarning || fn == xmlParserValidityError ||
           fn == xmlParserValidityWarning;
}

bool isStandardPrinter(xmlGenericErrorFunc fn) {
    using AnyFn = void (*)();
    // fprintf takes a FILE pointer where the handler type takes void, so both sides are cast to
    // one neutral function type. They are only compared here, never called through it.
    return fn == xmlGenericErrorDefaultFunc ||
           reinterpret_cast<AnyFn>(fn) == reinterpret_cast<AnyFn>(&::fprintf);
}

// Whether the previous validity error ended in ':' (its continuation
// follows without a location).  Process-wide, as the reporter's contract
// says; atomic only to keep concurrent reporters well-defined.
std::atomic<bool> validityContinues{false};

}  // namespace

// Formats into a block from xmlMalloc that the caller must free with xmlFree. Returns NULL for a
// NULL format or when the first allocation fails; a later failure to grow gives shortened text
// instead.
char *formatMessage(const char *fmt, va_list ap) {
    if (!fmt) return nullptr;
    size_t size = kFirstMessageSize;
    auto *buf = static_cast<char *>(xmlMalloc(size));
    if (!buf) return nullptr;
    for (;;) {
        va_list aq;
        // vsnprintf uses up the list it is given, and another round may need the arguments from
        // the start, so each round works on a fresh copy.
        va_copy(aq, ap);
        int n = std::vsnprintf(buf, size, fmt, aq);
        va_end(aq);
        if (n >= 0 && static_cast<size_t>(n) < size) break;
        if (n < 0) buf[size - 1] = 0;
        if (size >= kMaxMessageSize) break;
        // n leaves out the terminator, so the new size always covers it. A 400-character message
        // gives n = 400 and a size of 150 + 401 = 551, which the second round fits. A
        // 70000-character one is capped at 64000, and the size test above ends the loop after the
        // next round.
        size_t next = size + (n >= 0 ? static_cast<size_t>(n) + 1 : 100);
        if (next > kMaxMessageSize) next = kMaxMessageSize;
        auto *grown = static_cast<char *>(xmlRealloc(buf, next));
        if (!grown) break;  // the truncated text in the old block stands
        buf = grown;
        size = next;
    }
    return buf;
}

void reportInputs(const xmlParserCtxt *ctxt, xmlParserInputPtr *input, xmlParserInputPtr *entity) {
    *input = ctxt->input;
    *entity = nullptr;
    // An input without a file name that sits on top of another is taken for an entity. The input
    // below it then gives the main location: with three inputs the entity is the top one, index 2,
    // and *input becomes index 1. Otherwise *entity stays NULL.
    if (*input && !(*input)->filename && ctxt->inputCount > 1 && ctxt->inputStack) {
        *entity = *input;
        *input = ctxt->inputStack[ctxt->inputCount - 2];
    }
}

}  // namespace ostrel

using ostrel::Channel;

namespace ostrel {
namespace {
// Kept per thread and only ever raised, so a caller can compare two readings to learn whether its
// own thread reported a lack of memory in between.
thread_local unsigned long tNoMemoryReports = 0;
}  // namespace

unsigned long noMemoryReports() { return tNoMemoryReports; }
}  // namespace ostrel

extern "C" {

void __xmlRaiseError(xmlStructuredErrorFunc schannel, xmlGenericErrorFunc channel, void *data,
                     void *ctx, void *nod, int domain, int code, xmlErrorLevel level,
                     const char *file, int line, const char *str1, const char *str2,
                     const char *str3, int int1, int col, const char *msg, ...) {
    if (code == XML_ERR_OK) return;
    // Counted before the warning filter and before a receiver is chosen, so a report that nobody
    // gets to see still counts.
    if (code == XML_ERR_NO_MEMORY) ++ostrel::tNoMemoryReports;
    // A suppressed warning leaves here before any record is touched, so the previous last error
    // stays in place.
    if (level == XML_LEVEL_WARNING && *__xmlGetWarningsDefaultValue() == 0) return;

    // 1. The structured receiver: the context's SAX2 slot, else the thread's.
    xmlParserCtxtPtr ctxt = ostrel::isParserDomain(domain) ? static_cast<xmlParserCtxtPtr>(ctx)
                                                           : nullptr;
    // The structuredError slot is read only from a table that carries the SAX2 mark. A receiver
    // passed in by the caller takes precedence over this slot.
    if (ctxt && !schannel && ctxt->saxHandler && ctxt->saxHandler->initialized == XML_SAX2_MAGIC &&
        ctxt->saxHandler->structuredError) {
        schannel = ctxt->saxHandler->structuredError;
        data = ctxt->userData;
    }
    if (!schannel) {
        schannel = *__xmlStructuredError();
        // data is replaced only when the thread has a structured receiver. Otherwise the caller's
        // own data must survive, since it may belong to the generic channel passed with it.
        if (schannel) data = *__xmlStructuredErrorContext();
    }

    // 2. The message.
    char *str;
    if (!msg) {
        str = ostrel::dupCStr("No error message provided");
    } else {
        va_list ap;
        va_start(ap, msg);
        str = ostrel::formatMessage(msg, ap);
        va_end(ap);
    }

    // 3. Position and target record.
    auto *node = static_cast<const xmlNode *>(nod);
    xmlChar *ownedFile = nullptr;
    xmlErrorPtr threadLast = __xmlLastError();
    xmlErrorPtr to = threadLast;
    if (ctxt) {
        // A file given by the caller keeps the caller's position as a whole; otherwise file, line
        // and column are all taken from the same input. The choice of input follows the rule in
        // reportInputs.
        if (!file && ctxt->input) {
            xmlParserInputPtr in = ctxt->input;
            if (!in->filename && ctxt->inputCount > 1 && ctxt->inputStack)
                in = ctxt->inputStack[ctxt->inputCount - 2];
            if (in) {
                file = in->filename;
                line = in->line;
                col = in->column;
            }
        }
        to = &ctxt->lastError;
    } else if (node && !file && node->type != XML_NAMESPACE_DECL) {
        file = ostrel::fileOfNode(node, &ownedFile);
        line = ostrel::lineOfNode(node, line);
    }

    // 4. Fill the record.
    xmlResetError(to);
    to->domain = domain;
    to->code = code;
    to->message = str;
    to->level = level;
    // The strings are duplicated because the record outlives this call, and ownedFile is freed
    // below. ctx and nod are stored as bare pointers, which the record does not own.
    to->file = ostrel::dupCStr(file);
    to->line = line;
    to->extra1 = ostrel::dupCStr(str1);
    to->extra2 = ostrel::dupCStr(str2);
    to->extra3 = ostrel::dupCStr(str3);
    to->extraInt = int1;
    to->column = col;
    to->context = ctx;
    to->node = nod;
    if (ownedFile) xmlFree(ownedFile);
    // An error of a parser context is kept in the context and also copied to the thread, so both
    // xmlCtxtGetLastError and xmlGetLastError find it.
    if (to != threadLast) xmlCopyError(to, threadLast);

    // 5. Exactly one receiver.
    if (schannel) {
        // The receiver gets the live record, not a copy. Its strings last only until the next
        // error reuses or resets that record, so a receiver that wants to keep it needs
        // xmlCopyError.
        schannel(data, to);
        return;
    }
    if (!channel) {
        if (ctxt && !*__xmlStructuredError() && ctxt->saxHandler) {
            // Only warnings go to the warning slot; every other level, fatal ones included, goes
            // to the error slot. A NULL slot silences the report, though the record has been
            // stored by then.
            channel = level == XML_LEVEL_WARNING ? ctxt->saxHandler->warning : ctxt->saxHandler->error;
            data = ctxt->userData;
        } else {
            channel = *__xmlGenericError();
            data = ctxt ? static_cast<void *>(ctxt) : *__xmlGenericErrorContext();
        }
    }
    if (!channel) return;
    if (ostrel::isDefaultReporter(channel)) {
        ostrel::printDefaultReport(ostrel::genericChannel(), to, ctxt);
    } else if (ostrel::isStandardPrinter(channel)) {
        // fprintf with no stream would crash; standard error is what the
        // default function would choose.
        if (channel != xmlGenericErrorDefaultFunc && !data) data = stderr;
        ostrel::printDefaultReport(Channel{channel, data}, to, ctxt);
    } else {
        // The text is already formatted and may contain percent signs from the document, so it is
        // passed as an argument and not as the format.
        channel(data, "%s", to->message ? to->message : "");
    }
}

void __xmlSimpleError(int domain, int code, void *node, const char *msg, const char *extra) {
    // For this code msg is ignored in favour of a fixed text, and the level is fatal.
    if (code == XML_ERR_NO_MEMORY) {
        if (extra)
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_LEVEL_FATAL,
                            nullptr, 0, extra, nullptr, nullptr, 0, 0,
                            "Memory allocation failed : %s\n", extra);
        else
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_LEVEL_FATAL,
                            nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                            "Memory allocation failed\n");
    } else if (msg) {
        // extra is the only argument behind msg, so the format may use at most one string
        // conversion. It is also stored as extra1.
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_LEVEL_ERROR,
                        nullptr, 0, extra, nullptr, nullptr, 0, 0, msg, extra);
    } else {
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_LEVEL_ERROR,
                        nullptr, 0, extra, nullptr, nullptr, 0, 0, nullptr);
    }
}

// --- records -----------------------------------------------------------------

void xmlResetError(xmlErrorPtr err) {
    // The code marks whether the record is in use: one with XML_ERR_OK is taken to own no strings,
    // and nothing is freed. Clearing the whole record at the end makes a second reset harmless.
    if (!err || err->code == XML_ERR_OK) return;
    xmlFree(err->message);
    xmlFree(err->file);
    xmlFree(err->extra1);
    xmlFree(err->extra2);
    xmlFree(err->extra3);
    std::memset(err, 0, sizeof(*err));
}

int xmlCopyError(xmlErrorPtr from, xmlErrorPtr to) {
    if (!from || !to) return -1;
    // Copies first, so that copying a record onto itself frees nothing it
    // still needs.
    char *message = ostrel::dupCStr(from->message);
    char *file = ostrel::dupCStr(from->file);
    char *e1 = ostrel::dupCStr(from->extra1);
    char *e2 = ostrel::dupCStr(from->extra2);
    char *e3 = ostrel::dupCStr(from->extra3);
    // Unlike xmlResetError, this frees the target's strings without looking at its code. The
    // target must therefore be a zeroed or valid record, never uninitialised memory.
    xmlFree(to->message);
    xmlFree(to->file);
    xmlFree(to->extra1);
    xmlFree(to->extra2);
    xmlFree(to->extra3);
    to->domain = from->domain;
    to->code = from->code;
    to->level = from->level;
    to->line = from->line;
    to->node = from->node;
    to->extraInt = from->extraInt;
    to->column = from->column;
    to->context = from->context;
    to->message = message;
    to->file = file;
    to->extra1 = e1;
    to->extra2 = e2;
    to->extra3 = e3;
    return 0;
}

xmlErrorPtr xmlGetLastError(void) {
    xmlErrorPtr e = __xmlLastError();
    // Points into the thread's own record, so the next error raised on this thread changes what
    // the caller sees.
    return e->code == XML_ERR_OK ? nullptr : e;
}

void xmlResetLastError(void) {
    xmlErrorPtr e = __xmlLastError();
    if (e->code != XML_ERR_OK) xmlResetError(e);
}

xmlErrorPtr xmlCtxtGetLastError(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!ctxt || ctxt->lastError.code == XML_ERR_OK) return nullptr;
    return &ctxt->lastError;
}

void xmlCtxtResetLastError(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!ctxt) return;
    // The context keeps this code apart from the record, so it is cleared even when the record is
    // already empty.
    ctxt->lastErrorCode = XML_ERR_OK;
    if (ctxt->lastError.code != XML_ERR_OK) xmlResetError(&ctxt->lastError);
}

// --- handlers ------------------------------------------------------------------

void xmlGenericErrorDefaultFunc(void *, const char *msg, ...) {
    // The context is used as a FILE pointer. An empty slot is filled with stderr and stays so for
    // later calls, even when there is no message to print.
    void **out = __xmlGenericErrorContext();
    if (!*out) *out = stderr;
    if (!msg) return;
    va_list ap;
    va_start(ap, msg);
    std::vfprintf(static_cast<FILE *>(*out), msg, ap);
    va_end(ap);
}

// A NULL handler restores the default one, but ctx is stored either way. In that case ctx must be
// a FILE pointer or NULL, because the default handler prints to it.
void xmlSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler) {
    *__xmlGenericErrorContext() = ctx;
    *__xmlGenericError() = handler ? handler : xmlGenericErrorDefaultFunc;
}

// Here a NULL handler stays NULL, which switches structured reporting off for the thread and lets
// errors reach the generic channels again.
void xmlSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler) {
    *__xmlStructuredErrorContext() = ctx;
    *__xmlStructuredError() = handler;
}

// Takes the address of a handler, not the handler itself, and leaves the generic context as it
// was.
void initGenericErrorDefaultFunc(xmlGenericErrorFunc *handler) {
    *__xmlGenericError() = handler ? *handler : xmlGenericErrorDefaultFunc;
}

// --- printf-style reporters ------------------------------------------------------

void xmlParserPrintFileInfo(xmlParserInputPtr input) {
    if (!input) return;
    if (input->filename)
        ostrel::genericPrintf("%s:%d: ", input->filename, input->line);
    else
        ostrel::genericPrintf("Entity: line %d: ", input->line);
}

void xmlParserPrintFileContext(xmlParserInputPtr input) {
    ostrel::printExcerpt(ostrel::genericChannel(), input);
}

}  // extern "C"

namespace {

// Prints a reporter's formatted message through the generic channel.
void printFormatted(const char *msg, va_list ap) {
    char *str = ostrel::formatMessage(msg, ap);
    ostrel::genericPrintf("%s", str ? str : "");
    xmlFree(str);
}

// The body of xmlParserError and xmlParserWarning.
void reportWithContext(void *ctx, const char *word, const char *msg, va_list ap) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlParserInputPtr input = nullptr, entity = nullptr;
    if (ctxt) {
        // The location goes out before the word and the message, and the excerpt after them. For
        // an entity, the input that holds it comes first, followed by the entity's own location
        // and excerpt.
        ostrel::reportInputs(ctxt, &input, &entity);
        xmlParserPrintFileInfo(input);
    }
    ostrel::genericPrintf("%s", word);
    printFormatted(msg, ap);
    if (ctxt) {
        xmlParserPrintFileContext(input);
        if (entity) {
            xmlParserPrintFileInfo(entity);
            ostrel::genericPrintf("%s", "\n");
            xmlParserPrintFileContext(entity);
        }
    }
}

// The input a validity report is located in (see reportInputs).
xmlParserInputPtr validityInput(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr input = nullptr, entity = nullptr;
    if (ctxt) ostrel::reportInputs(ctxt, &input, &entity);
    return input;
}

}  // namespace

extern "C" {

void xmlParserError(void *ctx, const char *msg, ...) {
    va_list ap;
    va_start(ap, msg);
    reportWithContext(ctx, "error: ", msg, ap);
    va_end(ap);
}

void xmlParserWarning(void *ctx, const char *msg, ...) {
    va_list ap;
    va_start(ap, msg);
    reportWithContext(ctx, "warning: ", msg, ap);
    va_end(ap);
}

void xmlParserValidityError(void *ctx, const char *msg, ...) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlParserInputPtr input = nullptr;
    size_t len = msg ? std::strlen(msg) : 0;
    // Looks at the format, not the finished text, for a colon just before the last character, as
    // in "content:\n". Such a message is printed bare, without location, prefix or excerpt, and
    // the report after it leaves out its location but keeps the prefix.
    bool continuation = len >= 2 && msg[len - 2] == ':';
    if (len >= 2 && !continuation) {
        if (ctxt) {
            input = validityInput(ctxt);
            if (!ostrel::validityContinues.load(std::memory_order_relaxed))
                xmlParserPrintFileInfo(input);
        }
        ostrel::genericPrintf("%s", "validity error: ");
    }
    ostrel::validityContinues.store(continuation, std::memory_order_relaxed);
    va_list ap;
    va_start(ap, msg);
    printFormatted(msg, ap);
    va_end(ap);
    // input is set only in the branch that prints the prefix, so bare messages get no excerpt.
    if (ctxt && input) xmlParserPrintFileContext(input);
}

void xmlParserValidityWarning(void *ctx, const char *msg, ...) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlParserInputPtr input = nullptr;
    size_t len = msg ? std::strlen(msg) : 0;
    // Here the colon must be the very last character of the format to suppress the location and
    // excerpt. The prefix is printed in either case, and no state is carried over to the next
    // warning.
    if (ctxt && len != 0 && msg[len - 1] != ':') {
        input = validityInput(ctxt);
        xmlParserPrintFileInfo(input);
    }
    ostrel::genericPrintf("%s", "validity warning: ");
    va_list ap;
    va_start(ap, msg);
    printFormatted(msg, ap);
    va_end(ap);
    if (ctxt) xmlParserPrintFileContext(input);
}

}  // extern "C"
