// Readings of one document through the parser's entry points and expat.
#include "differ.hpp"

#include <ostrel/ostrel.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "../conformance/xmlconf.hpp"

#if defined(OSTREL_HAVE_EXPAT)
#include <expat.h>
#endif

namespace differ {
namespace {

const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// The pointer is borrowed from the string, so it is good only while that string lives and stays
// unchanged.
const xmlChar *ux(const std::string &s) { return ux(s.c_str()); }
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

// Counts the errors raised while it lives; warnings do not count.  The
// receiver in place before is put back afterwards.
struct Errors {
    int count = 0;
    int firstDomain = 0;
    std::string first;
    // These two initialisers run before the constructor body, so they still see the previous
    // receiver; reading it after the install would save this object instead.
    xmlStructuredErrorFunc savedFunc = *__xmlStructuredError();
    void *savedCtx = *__xmlStructuredErrorContext();
    Errors() { xmlSetStructuredErrorFunc(this, sink); }
    ~Errors() { xmlSetStructuredErrorFunc(savedCtx, savedFunc); }
    Errors(const Errors &) = delete;
    Errors &operator=(const Errors &) = delete;
    static void sink(void *self, xmlErrorPtr e) {
        auto *me = static_cast<Errors *>(self);
        if (e->level < XML_LEVEL_ERROR) return;
        // Every error is counted, but only the first one's message and domain are kept, since
        // later errors are often consequences of it.
        if (me->count++ == 0) {
            me->first = e->message ? e->message : "";
            me->firstDomain = e->domain;
        }
    }
};

// Takes ownership of doc, which may be null when the read failed. errs is a reference because
// callers run the parse inside the argument list: the counts are read here, after the parse has
// finished. The canonical form must be taken before the document is freed.
Result fromDoc(xmlDocPtr doc, const Errors &errs) {
    Result r;
    r.wellFormed = doc && errs.count == 0;
    r.firstError = errs.first;
    r.firstDomain = errs.firstDomain;
    if (r.wellFormed) r.canonical = xmlconf::canonical(doc);
    xmlFreeDoc(doc);
    return r;
}

// The builder of a canonical form from events: a plain tree (qualified
// names as written, namespace declarations as attributes), which the
// conformance runner's writer then prints.
class EventTree {
public:
    EventTree() : doc_(xmlNewDoc(ux("1.0"))) {}
    ~EventTree() { xmlFreeDoc(doc_); }
    EventTree(const EventTree &) = delete;
    EventTree &operator=(const EventTree &) = delete;

    // Opens an element under the current one and records its start tag. atts is sorted in place,
    // so the caller's vector comes back reordered.
    void start(const std::string &qname, std::vector<std::pair<std::string, std::string>> &atts) {
        flush();
        xmlNodePtr e = xmlNewDocNode(doc_, nullptr, ux(qname), nullptr);
        // Linked at the head: appending walks the list, and an element may
        // carry 100,000 attributes (the writer sorts them anyway).
        for (auto &[k, v] : atts) {
            // Made without an owner element, so the parent, document and sibling links are all set
            // by hand below. With attributes a then b, the list ends as b, a.
            xmlAttrPtr a = xmlNewProp(nullptr, ux(k), ux(v));
            if (!a) continue;
            a->parent = e;
            a->doc = doc_;
            a->next = e->properties;
            if (e->properties) e->properties->prev = a;
            e->properties = a;
        }
        // Only the first top-level element is set as root. A further one, possible in a malformed
        // document, is appended beside it, because setting the root again would replace the first.
        if (cur_)
            xmlAddChild(cur_, e);
        else if (!xmlDocGetRootElement(doc_))
            xmlDocSetRootElement(doc_, e);
        else
            xmlAddChild(reinterpret_cast<xmlNodePtr>(doc_), e);
        cur_ = e;
        std::string tag = "<" + qname;
        // Sorting makes the recorded tag independent of the order in which a parser reports
        // attributes: y="2" then x="1" under e gives <e x="1" y="2">.
        std::sort(atts.begin(), atts.end());
        for (auto &[k, v] : atts) tag += " " + k + "=\"" + v + "\"";
        add(tag + ">");
    }
    void end() {
        flush();
        add("</>");
        // The root's parent is the document node, not an element, so closing the root leaves cur_
        // null and what follows is treated as top level. A surplus end event does no harm.
        if (cur_) cur_ = cur_->parent && cur_->parent->type == XML_ELEMENT_NODE ? cur_->parent : nullptr;
    }
    // Only buffers. Parsers may split one run of text anywhere, so "ab" followed by "c" must be
    // recorded as the single T[abc] that flush() writes at the next markup event.
    void text(const char *s, size_t n) { text_.append(s, n); }
    void pi(const std::string &target, const std::string &data, bool inSubset) {
        flush();
        add("<?" + target + " " + data + "?>");
        xmlNodePtr p = xmlNewDocPI(doc_, ux(target), data.empty() ? nullptr : ux(data));
        // Instructions inside the DOCTYPE hang under the DTD node, which is created on first need
        // with a placeholder name; later ones are appended to the same node and so keep their
        // order.
        if (inSubset) {
            if (!doc_->intSubset) xmlCreateIntSubset(doc_, ux("subset"), nullptr, nullptr);
            xmlAddChild(reinterpret_cast<xmlNodePtr>(doc_->intSubset), p);
        } else if (cur_) {
            xmlAddChild(cur_, p);
        } else {
            xmlAddChild(reinterpret_cast<xmlNodePtr>(doc_), p);
        }
    }
    void mark(const char *what) {
        flush();
        add(what);
    }
    // Flushes first, so text still buffered reaches the tree. This can also extend events, so a
    // caller wanting the stream as the parse left it copies it beforehand.
    std::string canonical() {
        flush();
        return xmlconf::canonical(doc_);
    }
    std::string events, markup;

private:
    void add(const std::string &s) {
        events += s;
        markup += s;
    }
    // The only place that writes to events but not to markup, which is the whole difference
    // between the two streams. Text outside any element is recorded in events but gets no tree
    // node. An empty run leaves no trace.
    void flush() {
        if (text_.empty()) return;
        events += "T[" + text_ + "]";
        if (cur_) xmlAddChild(cur_, xmlNewDocText(doc_, ux(text_)));
        text_.clear();
    }
    xmlDocPtr doc_;
    xmlNodePtr cur_ = nullptr;
    std::string text_;
};

// --- our SAX events ---------------------------------------------------------

EventTree *treeOf(void *ctx) {
    // The callbacks receive the parser context itself as user data, because the default SAX2
    // handlers need it; the tree therefore travels in appPrivate, which must be set before parsing
    // starts.
    return static_cast<EventTree *>(static_cast<xmlParserCtxtPtr>(ctx)->appPrivate);
}

void onStartDocument(void *ctx) {
    // The default handler runs first because it creates the context's document, where the default
    // declaration handlers kept by recordingHandler() store the DTD and entities.
    xmlSAX2StartDocument(ctx);
    treeOf(ctx)->mark("D");
}
void onEndDocument(void *ctx) {
    xmlSAX2EndDocument(ctx);
    treeOf(ctx)->mark("E");
}
void onStartElementNs(void *ctx, const xmlChar *local, const xmlChar *prefix, const xmlChar *,
                      int nbNs, const xmlChar **ns, int nbAtts, int, const xmlChar **atts) {
    std::vector<std::pair<std::string, std::string>> a;
    // Namespaces come as prefix and URI pairs; a null prefix is the default namespace and is
    // written as plain xmlns.
    for (int i = 0; i < nbNs; i++)
        a.emplace_back(ns[2 * i] ? "xmlns:" + str(ns[2 * i]) : "xmlns", str(ns[2 * i + 1]));
    for (int i = 0; i < nbAtts; i++) {
        // Each attribute takes five pointers: local name, prefix, URI, start of value and end of
        // value. The value is not zero-terminated, so its length is at[4] - at[3].
        const xmlChar **at = &atts[5 * i];
        std::string name = at[1] ? str(at[1]) + ":" + str(at[0]) : str(at[0]);
        a.emplace_back(name, std::string(reinterpret_cast<const char *>(at[3]),
                                         static_cast<size_t>(at[4] - at[3])));
    }
    treeOf(ctx)->start(prefix ? str(prefix) + ":" + str(local) : str(local), a);
}
void onEndElementNs(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    treeOf(ctx)->end();
}
void onCharacters(void *ctx, const xmlChar *ch, int len) {
    treeOf(ctx)->text(reinterpret_cast<const char *>(ch), static_cast<size_t>(len));
}
void onPi(void *ctx, const xmlChar *target, const xmlChar *data) {
    treeOf(ctx)->pi(str(target), str(data), static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0);
}

// Starts from the default SAX2 handlers, so DTD and entity declarations still work, then redirects
// content to the EventTree. Whitespace and CDATA share the text callback, and comments are dropped
// without a flush, so a<!--x-->b is recorded as T[ab].
xmlSAXHandler recordingHandler() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    xmlSAXVersion(&h, 2);
    h.startDocument = onStartDocument;
    h.endDocument = onEndDocument;
    h.startElementNs = onStartElementNs;
    h.endElementNs = onEndElementNs;
    h.characters = onCharacters;
    h.ignorableWhitespace = onCharacters;
    h.cdataBlock = onCharacters;
    h.processingInstruction = onPi;
    h.comment = nullptr;
    return h;
}

// Takes ownership of the context and of any document left in it; the tree stays with the caller.
// The streams are copied before canonical() can flush more text into them.
Result fromEvents(xmlParserCtxtPtr ctxt, EventTree &tree, const Errors &errs) {
    Result r;
    r.wellFormed = ctxt->wellFormed && ctxt->nsWellFormed && errs.count == 0;
    r.firstError = errs.first;
    r.firstDomain = errs.firstDomain;
    r.events = tree.events;
    r.markup = tree.markup;
    if (r.wellFormed) r.canonical = tree.canonical();
    // Freeing a parser context does not free its document, so that goes first.
    xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    return r;
}

// Feeds bytes to a push context in chunks of the given sizes, in turn.
void feed(xmlParserCtxtPtr ctxt, const std::string &bytes, const std::vector<int> &chunks) {
    size_t i = 0, k = 0;
    while (i < bytes.size()) {
        // The sizes repeat in a cycle and the last chunk is cut to what remains: 10 bytes with {3}
        // go in as 3, 3, 3, 1. The floor of 1 keeps a zero size from looping forever. The list
        // itself must not be empty, as its size is the divisor.
        size_t n = std::min(bytes.size() - i, static_cast<size_t>(std::max(1, chunks[k++ % chunks.size()])));
        if (xmlParseChunk(ctxt, bytes.data() + i, static_cast<int>(n), 0) != 0) break;
        i += n;
    }
    // The closing call is made after an early break as well as at the end of the bytes; it is what
    // lets the parser notice a truncated document.
    xmlParseChunk(ctxt, nullptr, 0, 1);
}

// Source for the I/O callback. It only points at the bytes and sizes, so both must outlive the
// read.
struct Pieces {
    const std::string *bytes;
    const std::vector<int> *sizes;
    size_t pos = 0, k = 0;
    static int read(void *self, char *buf, int len) {
        auto *p = static_cast<Pieces *>(self);
        size_t left = p->bytes->size() - p->pos;
        // The smallest of what is left, what was asked for and the next size: 5 bytes with sizes
        // {1, 7} give 1, then 4, then 0, which means end of input. Sizes must be positive, since a
        // 0 would end the input early.
        size_t n = std::min({left, static_cast<size_t>(len),
                             static_cast<size_t>((*p->sizes)[p->k++ % p->sizes->size()])});
        std::memcpy(buf, p->bytes->data() + p->pos, n);
        p->pos += n;
        return static_cast<int>(n);
    }
};

// Contexts are created on first use and kept for the whole run, so state left by one document can
// show up in the next. Slot 0 serves memory reads and slot 1 file reads; callers must not free
// them.
xmlParserCtxtPtr sharedCtxt(int which) {
    static xmlParserCtxtPtr ctxts[2] = {nullptr, nullptr};
    if (!ctxts[which]) ctxts[which] = xmlNewParserCtxt();
    return ctxts[which];
}

}  // namespace

int readOptions() { return XML_PARSE_SUBST_ENTITIES | XML_PARSE_DEFAULT_ATTRS | XML_PARSE_NO_NETWORK; }

Result readMemory(const std::string &bytes, const std::string &url) {
    // Has to exist before the read starts, or errors raised during the parse would go to the
    // previous receiver.
    Errors errs;
    return fromDoc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                 nullptr, readOptions()),
                   errs);
}

Result readFile(const std::string &path) {
    Errors errs;
    return fromDoc(xmlReadFile(path.c_str(), nullptr, readOptions()), errs);
}

Result readFd(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    Errors errs;
    // A failed open turns into a null document and so a rejected result, with no error message to
    // go with it.
    Result r = fromDoc(fd < 0 ? nullptr : xmlReadFd(fd, path.c_str(), nullptr, readOptions()), errs);
    // The library leaves a descriptor it was handed open, so it is closed here once the parse is
    // over.
    if (fd >= 0) close(fd);
    return r;
}

Result readIO(const std::string &bytes, const std::string &url, const std::vector<int> &pieces) {
    Pieces p{&bytes, &pieces};
    Errors errs;
    // No close callback is needed: p is a local that outlives the read.
    return fromDoc(xmlReadIO(Pieces::read, nullptr, &p, url.c_str(), nullptr, readOptions()), errs);
}

Result readMemoryReused(const std::string &bytes, const std::string &url) {
    Errors errs;
    return fromDoc(xmlCtxtReadMemory(sharedCtxt(0), bytes.data(), static_cast<int>(bytes.size()),
                                     url.c_str(), nullptr, readOptions()),
                   errs);
}

Result readFileReused(const std::string &path) {
    Errors errs;
    return fromDoc(xmlCtxtReadFile(sharedCtxt(1), path.c_str(), nullptr, readOptions()), errs);
}

Result readPush(const std::string &bytes, const std::string &url, const std::vector<int> &chunks) {
    Errors errs;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, url.c_str());
    if (!ctxt) return {};
    // The context was created with no initial bytes, so the options are in force before the first
    // chunk is parsed.
    xmlCtxtUseOptions(ctxt, readOptions());
    feed(ctxt, bytes, chunks);
    xmlDocPtr doc = ctxt->document;
    // Detached so that the document survives the context and passes to fromDoc. The verdict flags
    // must also be read before the context is freed.
    ctxt->document = nullptr;
    bool wf = ctxt->wellFormed && ctxt->nsWellFormed;
    xmlFreeParserCtxt(ctxt);
    // A push context keeps the partial tree of a malformed document, whereas the xmlRead calls
    // return null; dropping it here gives both the same verdict.
    if (!wf) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return fromDoc(doc, errs);
}

Result saxMemory(const std::string &bytes, const std::string &url) {
    Errors errs;
    EventTree tree;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return {};
    *ctxt->saxHandler = recordingHandler();
    ctxt->appPrivate = &tree;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                      url.c_str(), nullptr, readOptions());
    // Content went to the tree, so the returned document is of no use. This relies on the read
    // having detached it from the context, as fromEvents() frees whatever the context still holds.
    xmlFreeDoc(doc);
    return fromEvents(ctxt, tree, errs);
}

Result saxPush(const std::string &bytes, const std::string &url, const std::vector<int> &chunks) {
    Errors errs;
    EventTree tree;
    xmlSAXHandler h = recordingHandler();
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&h, nullptr, nullptr, 0, url.c_str());
    if (!ctxt) return {};
    // The callbacks cast their user data to the parser context, and none was passed at creation.
    ctxt->userData = ctxt;
    ctxt->appPrivate = &tree;
    xmlCtxtUseOptions(ctxt, readOptions());
    feed(ctxt, bytes, chunks);
    return fromEvents(ctxt, tree, errs);
}

// One error counter spans the parse, the save and the second parse, so an error while saving also
// makes the result not well-formed. A document that fails the first parse gives an empty, rejected
// result.
Result roundTrip(const std::string &bytes, const std::string &url) {
    Errors errs;
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                  nullptr, readOptions());
    if (!doc || errs.count) {
        xmlFreeDoc(doc);
        return {};
    }
    xmlChar *out = nullptr;
    int len = 0;
    xmlDocDumpMemory(doc, &out, &len);
    xmlFreeDoc(doc);
    std::string saved = out ? std::string(reinterpret_cast<char *>(out), static_cast<size_t>(len)) : "";
    xmlFree(out);
    return fromDoc(xmlReadMemory(saved.data(), static_cast<int>(saved.size()), url.c_str(), nullptr,
                                 readOptions()),
                   errs);
}

std::vector<int> randomChunks(uint64_t seed, int count, int max) {
    std::vector<int> out;
    // The state must not be zero, because shifts and xors would keep it there. Setting the low bit
    // ensures that, at the price that seeds 6 and 7 give the same sequence.
    uint64_t s = seed | 1;
    for (int i = 0; i < count; i++) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        // The top four bits pick the range, so 2 values in 16 allow a piece up to max and the rest
        // stay within 16. Other bits give the size: a remainder of 0 to m - 1, plus 1, is never
        // zero. max must be positive.
        uint64_t v = s * 0x2545F4914F6CDD1Dull;
        // Mostly small pieces, now and then a large one.
        int m = (v >> 60) < 2 ? max : 16;
        out.push_back(1 + static_cast<int>((v >> 8) % static_cast<uint64_t>(m)));
    }
    return out;
}

// --- expat --------------------------------------------------------------------

#if defined(OSTREL_HAVE_EXPAT)
namespace {

struct ExpatState {
    EventTree tree;
    // Expat reports namespace declarations before the start tag they belong to, so they wait here
    // until exStart() takes them.
    std::vector<std::pair<std::string, std::string>> pendingNs;
    bool inSubset = false;
    bool skipped = false;
};

// "uri\1local\1prefix", "uri\1local" or "local" back to the written name.
std::string writtenName(const XML_Char *n) {
    std::string s(n);
    size_t a = s.find('\1');
    if (a == std::string::npos) return s;
    size_t b = s.find('\1', a + 1);
    if (b == std::string::npos) return s.substr(a + 1);
    return s.substr(b + 1) + ":" + s.substr(a + 1, b - a - 1);
}

void XMLCALL exStart(void *u, const XML_Char *name, const XML_Char **atts) {
    auto *st = static_cast<ExpatState *>(u);
    std::vector<std::pair<std::string, std::string>> a = std::move(st->pendingNs);
    // A moved-from vector has unspecified contents, so it is cleared before the next element's
    // declarations are collected.
    st->pendingNs.clear();
    for (int i = 0; atts[i]; i += 2) a.emplace_back(writtenName(atts[i]), atts[i + 1]);
    st->tree.start(writtenName(name), a);
}
void XMLCALL exEnd(void *u, const XML_Char *) { static_cast<ExpatState *>(u)->tree.end(); }
void XMLCALL exText(void *u, const XML_Char *s, int len) {
    static_cast<ExpatState *>(u)->tree.text(s, static_cast<size_t>(len));
}
void XMLCALL exPi(void *u, const XML_Char *target, const XML_Char *data) {
    auto *st = static_cast<ExpatState *>(u);
    st->tree.pi(target, data ? data : "", st->inSubset);
}
void XMLCALL exNsStart(void *u, const XML_Char *prefix, const XML_Char *uri) {
    auto *st = static_cast<ExpatState *>(u);
    // A null URI is the undeclaration xmlns="", recorded with an empty value just as
    // onStartElementNs() does.
    st->pendingNs.emplace_back(prefix ? std::string("xmlns:") + prefix : "xmlns", uri ? uri : "");
}
void XMLCALL exDoctypeStart(void *u, const XML_Char *, const XML_Char *sysid, const XML_Char *,
                            int) {
    auto *st = static_cast<ExpatState *>(u);
    st->inSubset = true;
    if (sysid) st->skipped = true;  // an external subset neither side reads
}
void XMLCALL exDoctypeEnd(void *u) { static_cast<ExpatState *>(u)->inSubset = false; }
void XMLCALL exSkipped(void *u, const XML_Char *, int) {
    static_cast<ExpatState *>(u)->skipped = true;
}
void XMLCALL exNotation(void *u, const XML_Char *, const XML_Char *, const XML_Char *,
                        const XML_Char *) {
    static_cast<ExpatState *>(u)->skipped = true;  // printed in a DOCTYPE of their own
}

}  // namespace

bool expatAvailable() { return true; }

Result expatRead(const std::string &bytes, bool *skipped) {
    ExpatState st;
    // The separator U+0001 is not a legal XML 1.0 character, so it cannot occur in a name or URI
    // and writtenName() can split on it.
    XML_Parser p = XML_ParserCreateNS(nullptr, '\1');
    // Adds the prefix as a third part of prefixed names; without it the written name could not be
    // restored.
    XML_SetReturnNSTriplet(p, 1);
    XML_SetUserData(p, &st);
    XML_SetElementHandler(p, exStart, exEnd);
    XML_SetCharacterDataHandler(p, exText);
    XML_SetProcessingInstructionHandler(p, exPi);
    XML_SetStartNamespaceDeclHandler(p, exNsStart);
    XML_SetDoctypeDeclHandler(p, exDoctypeStart, exDoctypeEnd);
    XML_SetSkippedEntityHandler(p, exSkipped);
    XML_SetNotationDeclHandler(p, exNotation);
    Result r;
    // The whole document goes in as one final buffer, so unclosed elements are reported too.
    // events and markup stay empty in this result: only the verdict and canonical form can be
    // compared.
    r.wellFormed = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    if (!r.wellFormed) r.firstError = XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    if (r.wellFormed) r.canonical = st.tree.canonical();
    *skipped = st.skipped;
    return r;
}
#else
bool expatAvailable() { return false; }
// Reports everything as skipped, so a caller that honours the flag never compares against this
// empty result.
Result expatRead(const std::string &, bool *skipped) {
    *skipped = true;
    return {};
}
#endif

}  // namespace differ
