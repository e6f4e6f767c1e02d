// The parser context: creation, reset and release, the option bits, the
// stacks, halting and the node position records.
#include <ostrel/dict.h>
#include <ostrel/hash.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <climits>
#include <cstring>

#include "core/parser_errors.hpp"
#include "core/util.hpp"
#include "parser/catalog_seam.hpp"
#include "parser/cursor.hpp"
#include "parser/sax2_seam.hpp"
#include "tree/record_pool.hpp"
#include "valid/valid_tables.hpp"

// Manages the life of a parser context: a zeroed block is filled with dictionary, SAX handler,
// stacks and defaults, can be reset for another document, and is finally torn down. Input, node
// and name stacks share one pattern, in which a push stores the value, moves the matching current
// pointer and returns the index, and a pop undoes this. Halting switches SAX off, moves the state
// to EOF and drops the input, at once or later depending on callDepth. Option bits are spread over
// context fields and handler callbacks. Node positions live in an array sorted by node address, so
// lookup and insertion share one binary search.
#define OSTREL_WEAK __attribute__((weak))

namespace ostrel::seam {

// The three accessors hand out the SAX2 callbacks as pointers; the code below installs one only
// when the pointer is non-null, and otherwise leaves the handler's own callback in place.
ignorableWhitespaceSAXFunc sax2IgnorableWhitespace() { return xmlSAX2IgnorableWhitespace; }
startElementSAXFunc sax2StartElement() { return xmlSAX2StartElement; }
endElementSAXFunc sax2EndElement() { return xmlSAX2EndElement; }

}  // namespace ostrel::seam

namespace ostrel {
namespace {

constexpr int kInputStackInit = 5;
constexpr int kStackInit = 10;

// Used for an identity test when a context is freed: the thread's default handler is shared and
// must not be released with one context.
xmlSAXHandler *threadDefaultSax() {
    return reinterpret_cast<xmlSAXHandler *>(__xmlDefaultSAXHandler());
}

// Grows a stack array by doubling (from init when empty).  False on
// failure, the array left as it was.
template <typename T>
bool growStack(T *&array, int &capacity, int init) {
    int want = capacity > 0 ? capacity * 2 : init;
    if (capacity > INT_MAX / 2) return false;
    // The result goes into a separate pointer because a failed realloc leaves the old block valid,
    // and array must still own it. A null array makes this a first allocation. From init 5 the
    // capacities run 5, 10, 20.
    auto *p = static_cast<T *>(xmlRealloc(array, static_cast<size_t>(want) * sizeof(T)));
    if (!p) return false;
    array = p;
    capacity = want;
    return true;
}

// Strings in the context come either from its dictionary or from the heap. Only heap strings are
// freed here, so the dictionary must still be alive when this runs. The reference parameter lets
// the field itself be nulled, which makes a second call harmless.
void freeOwned(xmlParserCtxtPtr ctxt, const xmlChar *&s) {
    if (s && !(ctxt->dict && xmlDictOwns(ctxt->dict, s)))
        xmlFree(const_cast<xmlChar *>(s));
    s = nullptr;
}

// Pops through inputPop so that count, slots and ctxt->input stay in step while each stream is
// freed. The final assignment also covers a context whose stack was already empty on entry.
void freeInputs(xmlParserCtxtPtr ctxt) {
    while (ctxt->inputCount > 0) {
        xmlParserInputPtr in = inputPop(ctxt);
        xmlFreeInputStream(in);
    }
    ctxt->input = nullptr;
}

// Gives xmlFree the two-argument shape that xmlHashFree expects; the name argument is not needed.
void freeDefault(void *payload, const xmlChar *) { xmlFree(payload); }

// The recycled records of the free lists are pooled or heap records.
void freeNodeList(xmlNodePtr list) {
    while (list) {
        // The link is read before the record is freed, as it lives inside that record.
        xmlNodePtr next = list->next;
        tree::freeRecord(list);
        list = next;
    }
}

// Setting up the embedded validation context.
void setupValidation(xmlParserCtxtPtr ctxt) {
    // Reads ctxt->validate, so that field must be set before this is called.
    xmlValidCtxt &v = ctxt->validationContext;
    v.callbackData = ctxt;
    v.flags = 2;  // embedded in a parser context
    v.errorCallback = xmlParserValidityError;
    // Warnings are silenced only when validation is on and the global warnings default is 0; in
    // the other three combinations the callback is installed.
    v.warningCallback = ctxt->validate && !*__xmlGetWarningsDefaultValue()
                            ? nullptr
                            : xmlParserValidityWarning;
}

}  // namespace

// Frees all inputs but the bottom one, which stays on the stack with its content emptied. Code
// that still looks at ctxt->input after a halt therefore finds a valid stream that is at its end,
// not a null pointer.
void releaseHaltedInput(xmlParserCtxtPtr ctxt) {
    ctxt->haltPending = 0;
    while (ctxt->inputCount > 1) xmlFreeInputStream(inputPop(ctxt));
    xmlParserInputPtr in = ctxt->input;
    if (!in) return;
    if (in->freeBase && in->base) in->freeBase(const_cast<xmlChar *>(in->base));
    // Cleared because base is about to point at static storage, which must never be passed to this
    // callback when the stream itself is freed later.
    in->freeBase = nullptr;
    if (in->buffer) xmlFreeParserInputBuffer(in->buffer);
    in->buffer = nullptr;
    // One zero byte: with cur equal to end there is nothing left to read, and a look at *cur still
    // yields a terminator.
    static const xmlChar kEmpty[1] = {0};
    in->base = in->cur = in->end = kEmpty;
    in->length = 0;
}

// With callDepth above 0 the release is only noted in haltPending, because it frees the memory
// that base and cur point into while calls are still active. SAX is disabled and the state set to
// EOF right away in both cases.
void haltParser(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    ctxt->saxDisabled = 1;
    ctxt->state = XML_PARSER_EOF;
    if (ctxt->callDepth > 0)
        ctxt->haltPending = 1;
    else
        releaseHaltedInput(ctxt);
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

// Expects zeroed memory or a context set up before, since it tests the dictionary, handler and
// stack pointers and allocates only those that are null. On failure it returns -1 and leaves what
// it has allocated in the context, for xmlFreeParserCtxt to release.
int xmlInitParserCtxt(xmlParserCtxtPtr ctxt) {
    if (!ctxt) {
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_PARSER,
                        XML_ERR_INTERNAL_ERROR, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr,
                        nullptr, 0, 0, "Got NULL parser context\n");
        return -1;
    }
    xmlInitParser();
    auto fail = [&]() {
        ostrel::xmlErrMemory(nullptr, "cannot initialize parser context\n");
        return -1;
    };
    if (!ctxt->dict) {
        ctxt->dict = xmlDictCreate();
        if (!ctxt->dict) return fail();
    }
    // Applied to a dictionary that was already present as well as to a new one.
    xmlDictSetLimit(ctxt->dict, kDictLimit);
    // A handler that is already there keeps its callbacks; only a new one is filled with the SAX2
    // defaults.
    if (!ctxt->saxHandler) {
        ctxt->saxHandler = allocZeroed<xmlSAXHandler>();
        if (!ctxt->saxHandler) return fail();
        seam::initSax2Handler(ctxt->saxHandler);
    }
    ctxt->attributeArray = nullptr;
    ctxt->attributeArrayCapacity = 0;

    if (!ctxt->inputStack) {
        ctxt->inputStack = allocArray<xmlParserInputPtr>(kInputStackInit);
        if (!ctxt->inputStack) {
            ctxt->inputCapacity = 0;
            return fail();
        }
        ctxt->inputCapacity = kInputStackInit;
    }
    // Must come before inputCount is zeroed below, or streams still on the stack would be lost
    // without being freed.
    freeInputs(ctxt);
    ctxt->state = XML_PARSER_START;
    ctxt->baseDirectory = nullptr;
    ctxt->hasExternalSubset = ctxt->hasParameterEntityRefs = ctxt->parsingExternal = 0;
    ctxt->xmlVersion = nullptr;
    ctxt->declaredEncoding = nullptr;
    ctxt->standalone = -1;
    ctxt->htmlMode = 0;
    ctxt->input = nullptr;
    ctxt->inputCount = 0;

    if (!ctxt->nodeStack) {
        ctxt->nodeStack = allocArray<xmlNodePtr>(kStackInit);
        ctxt->nodeCapacity = ctxt->nodeStack ? kStackInit : 0;
        if (!ctxt->nodeStack) return fail();
    }
    ctxt->nodeCount = 0;
    ctxt->currentNode = nullptr;
    if (!ctxt->nameStack) {
        ctxt->nameStack = allocArray<const xmlChar *>(kStackInit);
        ctxt->nameCapacity = ctxt->nameStack ? kStackInit : 0;
        if (!ctxt->nameStack) return fail();
    }
    ctxt->nameCount = 0;
    ctxt->currentName = nullptr;
    if (!ctxt->spaceStack) {
        ctxt->spaceStack = allocArray<int>(kStackInit);
        ctxt->spaceCapacity = ctxt->spaceStack ? kStackInit : 0;
        if (!ctxt->spaceStack) return fail();
    }
    // Unlike the other stacks, this one is never left empty: a bottom entry of -1 is in place from
    // the start, so currentSpace has a valid int to point at.
    ctxt->spaceStack[0] = -1;
    ctxt->spaceCount = 1;
    ctxt->currentSpace = &ctxt->spaceStack[0];

    ctxt->nsWellFormed = 1;
    ctxt->valid = 1;
    // The context is its own callback data until a caller sets something else.
    ctxt->userData = ctxt;
    ctxt->document = nullptr;
    ctxt->wellFormed = 1;

    // The global defaults are copied into fields, and those that are switched on are mirrored in
    // the option bits, so that code testing either one sees the same setting.
    ctxt->loadSubsetFlags = *__xmlLoadExtDtdDefaultValue();
    if (ctxt->loadSubsetFlags) ctxt->options |= XML_PARSE_LOAD_DTD;
    ctxt->validate = *__xmlDoValidityCheckingDefaultValue();
    ctxt->pedantic = *__xmlPedanticParserDefaultValue();
    if (ctxt->pedantic) ctxt->options |= XML_PARSE_PEDANTIC;
    ctxt->recordLineNumbers = *__xmlLineNumbersDefaultValue();
    ctxt->keepBlanks = *__xmlKeepBlanksDefaultValue();
    // The option has the opposite sense to the field: keepBlanks 0 sets XML_PARSE_DROP_BLANKS.
    if (!ctxt->keepBlanks) {
        ctxt->options |= XML_PARSE_DROP_BLANKS;
        if (auto f = seam::sax2IgnorableWhitespace()) ctxt->saxHandler->ignorableWhitespace = f;
    }
    // Placed after validate has been read from its default, which the choice of warning callback
    // depends on.
    setupValidation(ctxt);
    if (ctxt->validate) ctxt->options |= XML_PARSE_VALIDATE;
    ctxt->substituteEntities = *__xmlSubstituteEntitiesDefaultValue();
    if (ctxt->substituteEntities) ctxt->options |= XML_PARSE_SUBST_ENTITIES;

    ctxt->inSubset = 0;
    ctxt->pushCheckIndex = 0;
    ctxt->entityCount = ctxt->entityBytes = 0;
    ctxt->catalogs = nullptr;
    ctxt->entityDepth = 0;
    ctxt->inputCharset = 1;
    ctxt->nextInputId = 1;
    ctxt->entityCopyBytes = 0;
    ctxt->recordNodeInfo = 0;
    xmlInitNodeInfoSeq(&ctxt->nodeInfoSequence);
    ctxt->callDepth = ctxt->haltPending = 0;
    ctxt->endReported = 0;
    ctxt->blankRunEnd = ctxt->blankRunLength = 0;
    ctxt->recordPool = nullptr;
    ctxt->dictNames = 1;
    return 0;
}

// Zeroed allocation is what lets a half-finished xmlInitParserCtxt be cleaned up by
// xmlFreeParserCtxt: pointers not yet set are null there.
xmlParserCtxtPtr xmlNewParserCtxt(void) {
    auto *ctxt = allocZeroed<xmlParserCtxt>();
    if (!ctxt) {
        ostrel::xmlErrMemory(nullptr, "cannot allocate parser context\n");
        return nullptr;
    }
    if (xmlInitParserCtxt(ctxt) < 0) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

// Releases what the context owns, but not ctxt->document: the tree outlives the context, and
// whoever wants it, or wants it gone, must fetch the pointer before this call.
void xmlFreeParserCtxt(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    freeInputs(ctxt);
    xmlFree(ctxt->spaceStack);
    xmlFree(ctxt->nameStack);
    xmlFree(ctxt->nodeStack);
    xmlFree(ctxt->nodeInfoStack);
    xmlFree(ctxt->inputStack);
    xmlFree(ctxt->pushInfoStack);
    // These four need the dictionary to tell its strings from heap strings, which is one reason
    // why it is released near the end.
    freeOwned(ctxt, ctxt->xmlVersion);
    freeOwned(ctxt, ctxt->declaredEncoding);
    freeOwned(ctxt, ctxt->externalSubsetSystemId);
    freeOwned(ctxt, ctxt->externalSubsetPublicId);
    if (ctxt->saxHandler && ctxt->saxHandler != threadDefaultSax()) xmlFree(ctxt->saxHandler);
    xmlFree(ctxt->baseDirectory);
    xmlFree(ctxt->validationContext.nodeStack);
    // Push validation (the text reader's) may leave elements open.
    ostrel::releaseValidStates(&ctxt->validationContext);
    xmlFree(ctxt->validationContext.stateStack);
    xmlFree(const_cast<xmlChar **>(ctxt->attributeArray));
    xmlFree(ctxt->attributeValueAllocated);
    xmlFree(const_cast<xmlChar **>(ctxt->nsStack));
    // The defaults table owns heap payloads and needs a deallocator, while the types table is
    // freed without touching its values.
    if (ctxt->attributeDefaults) xmlHashFree(ctxt->attributeDefaults, freeDefault);
    if (ctxt->attributeTypes) xmlHashFree(ctxt->attributeTypes, nullptr);
    // Both lists are walked before the pool is released, since their records, and the next links
    // in them, may lie in pool memory. Attributes go through the same walk by way of a cast.
    freeNodeList(ctxt->freeElems);
    freeNodeList(reinterpret_cast<xmlNodePtr>(ctxt->freeAttrs));
    tree::pool::release(ctxt);
    xmlResetError(&ctxt->lastError);
    if (ctxt->catalogs) seam::catalogFreeLocal(ctxt->catalogs);
    xmlClearNodeInfoSeq(&ctxt->nodeInfoSequence);
    if (ctxt->dict) xmlDictFree(ctxt->dict);
    xmlFree(ctxt);
}

// Prepares the context for another document while keeping the dictionary, handler, stack arrays
// and option bits. Unlike xmlFreeParserCtxt it frees ctxt->document, so a caller who wants to keep
// the tree must take it and null the field first.
void xmlCtxtReset(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    freeInputs(ctxt);
    ctxt->inputCount = 0;
    ctxt->spaceCount = 1;
    if (ctxt->spaceStack) {
        // Restores the same bottom entry that xmlInitParserCtxt sets up.
        ctxt->spaceStack[0] = -1;
        ctxt->currentSpace = &ctxt->spaceStack[0];
    }
    ctxt->nodeCount = 0;
    ctxt->currentNode = nullptr;
    ctxt->nameCount = 0;
    ctxt->currentName = nullptr;
    ctxt->nsCount = 0;

    freeOwned(ctxt, ctxt->xmlVersion);
    freeOwned(ctxt, ctxt->declaredEncoding);
    // baseDirectory has another character type, so it goes through a local of the type freeOwned
    // takes. That nulls only the local, hence the separate assignment to the field.
    const xmlChar *base = reinterpret_cast<const xmlChar *>(ctxt->baseDirectory);
    freeOwned(ctxt, base);
    ctxt->baseDirectory = nullptr;
    freeOwned(ctxt, ctxt->externalSubsetSystemId);
    freeOwned(ctxt, ctxt->externalSubsetPublicId);
    if (ctxt->document) xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    // Follows xmlFreeDoc, so the tree is taken apart while the pool still exists.
    tree::pool::release(ctxt);

    ctxt->state = XML_PARSER_START;
    ctxt->standalone = -1;
    ctxt->htmlMode = 0;
    ctxt->lastErrorCode = 0;
    ctxt->hasExternalSubset = ctxt->hasParameterEntityRefs = ctxt->parsingExternal = 0;
    ctxt->nsWellFormed = 1;
    ctxt->wellFormed = 1;
    ctxt->inputCharset = 1;
    ctxt->valid = 1;
    ctxt->saxDisabled = 0;
    ctxt->inSubset = 0;
    ctxt->pushCheckIndex = 0;
    ctxt->recordNodeInfo = 0;
    ctxt->entityCopyBytes = 0;
    ctxt->entityCount = ctxt->entityBytes = 0;
    ctxt->entityDepth = 0;
    ctxt->haltPending = 0;
    ctxt->endReported = 0;
    ctxt->blankRunEnd = ctxt->blankRunLength = 0;
    // Only the length is dropped; the array and its capacity are reused for the next document.
    ctxt->nodeInfoSequence.length = 0;

    // The tables are nulled after being freed, because the context lives on and a later reset or
    // free tests these pointers again.
    if (ctxt->attributeDefaults) xmlHashFree(ctxt->attributeDefaults, freeDefault);
    ctxt->attributeDefaults = nullptr;
    if (ctxt->attributeTypes) xmlHashFree(ctxt->attributeTypes, nullptr);
    ctxt->attributeTypes = nullptr;
    if (ctxt->catalogs) seam::catalogFreeLocal(ctxt->catalogs);
    ctxt->catalogs = nullptr;
    if (ctxt->lastError.code != 0) xmlResetError(&ctxt->lastError);
}

// Goes one step further than a reset by also giving back the node position array.
void xmlClearParserCtxt(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    xmlClearNodeInfoSeq(&ctxt->nodeInfoSequence);
    xmlCtxtReset(ctxt);
}

void xmlStopParser(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    haltParser(ctxt);
    // Set after the halt, so the stop requested by the user is the code that remains.
    ctxt->lastErrorCode = XML_ERR_USER_STOP;
}

// Turns option bits into fields and handler changes, and returns the bits it did not recognise, so
// 0 means all were accepted. A null handler skips the callback changes but not the fields.
int xmlCtxtUseOptions(xmlParserCtxtPtr ctxt, int options) {
    if (!ctxt) return -1;
    xmlSAXHandler *sax = ctxt->saxHandler;
    int known = 0;
    // Tests a bit and also records it as known. In the conditions below it stands to the left of
    // &&, so an option counts as recognised even when there is no handler to change.
    auto bit = [&](int b) {
        if (options & b) known |= b;
        return (options & b) != 0;
    };
    ctxt->recovery = bit(XML_PARSE_RECOVER);
    ctxt->substituteEntities = bit(XML_PARSE_SUBST_ENTITIES);
    // The two options build one value: XML_PARSE_LOAD_DTD alone gives 2, XML_PARSE_DEFAULT_ATTRS
    // alone gives 4, both together give 6.
    ctxt->loadSubsetFlags = bit(XML_PARSE_LOAD_DTD) ? 2 : 0;
    if (bit(XML_PARSE_DEFAULT_ATTRS)) ctxt->loadSubsetFlags |= 4;
    ctxt->validate = bit(XML_PARSE_VALIDATE);
    if (ctxt->validate) {
        // Validity messages have their own callbacks, apart from those of the SAX handler, so both
        // sets must be silenced. The bits are tested directly here and recorded as known further
        // down.
        if (options & XML_PARSE_NO_WARNINGS) ctxt->validationContext.warningCallback = nullptr;
        if (options & XML_PARSE_NO_ERRORS) ctxt->validationContext.errorCallback = nullptr;
    }
    if (bit(XML_PARSE_NO_ERRORS) && sax) sax->error = nullptr, sax->fatalError = nullptr;
    if (bit(XML_PARSE_NO_WARNINGS) && sax) sax->warning = nullptr;
    ctxt->pedantic = bit(XML_PARSE_PEDANTIC);
    if (bit(XML_PARSE_DROP_BLANKS)) {
        ctxt->keepBlanks = 0;
        if (sax)
            if (auto f = seam::sax2IgnorableWhitespace()) sax->ignorableWhitespace = f;
    } else {
        ctxt->keepBlanks = 1;
    }
    // Removes the namespace-aware callbacks and installs the plain element pair in their place.
    if (bit(XML_PARSE_SAX1) && sax) {
        sax->startElementNs = nullptr;
        sax->endElementNs = nullptr;
        sax->initialized = 1;
        if (auto f = seam::sax2StartElement()) sax->startElement = f;
        if (auto f = seam::sax2EndElement()) sax->endElement = f;
    }
    // Inverted sense: the option switches dictNames off.
    ctxt->dictNames = bit(XML_PARSE_NO_DICT) ? 0 : 1;
    if (bit(XML_PARSE_CDATA_AS_TEXT) && sax) sax->cdataBlock = nullptr;
    // Replaces the kDictLimit set by xmlInitParserCtxt with 0.
    if (bit(XML_PARSE_HUGE) && ctxt->dict) xmlDictSetLimit(ctxt->dict, 0);
    // These have no field or callback to set here; the loop only marks them as known, so they
    // reach ctxt->options and are not returned as unrecognised.
    for (int b : {XML_PARSE_NO_NETWORK, XML_PARSE_CLEAN_NS, XML_PARSE_COMPACT_TEXT, XML_PARSE_OLD_NAME_RULES,
                  XML_PARSE_NO_BASE_FIX, XML_PARSE_OLD_SAX, XML_PARSE_IGNORE_ENCODING,
                  XML_PARSE_BIG_LINES})
        bit(b);
    // Bits are added to those already set, so ones from the defaults or an earlier call remain.
    ctxt->options |= known;
    // Applies whatever the options and the global line number default say.
    ctxt->recordLineNumbers = 1;
    return options & ~known;
}

// --- stacks --------------------------------------------------------------------

// Every stack keeps 0 <= count <= capacity, with slots when it has a count.
static inline bool stackSound(const void *stack, int count, int capacity) {
    // A null array passes while count is 0, the state before a first allocation.
    return count >= 0 && count <= capacity && (count == 0 || stack);
}

// Returns the index of the new entry, 0 for the first, or -1 on failure. After a failure the
// stream is not on the stack, so freeInputs will not free it and it remains with the caller.
int inputPush(xmlParserCtxtPtr ctxt, xmlParserInputPtr value) {
    if (!ctxt || !value) return -1;
    OSTREL_ASSERT(stackSound(ctxt->inputStack, ctxt->inputCount, ctxt->inputCapacity));
    // With the initial capacity of 5, the sixth push grows the array to 10.
    if (ctxt->inputCount >= ctxt->inputCapacity &&
        !growStack(ctxt->inputStack, ctxt->inputCapacity, kInputStackInit)) {
        ostrel::xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    ctxt->inputStack[ctxt->inputCount] = value;
    ctxt->input = value;
    return ctxt->inputCount++;
}

// Ownership of the stream passes to the caller, who has to free it; the entry below becomes the
// current input, or null when none is left.
xmlParserInputPtr inputPop(xmlParserCtxtPtr ctxt) {
    if (!ctxt || ctxt->inputCount <= 0) return nullptr;
    OSTREL_ASSERT(stackSound(ctxt->inputStack, ctxt->inputCount, ctxt->inputCapacity));
    ctxt->inputCount--;
    xmlParserInputPtr ret = ctxt->inputStack[ctxt->inputCount];
    ctxt->inputStack[ctxt->inputCount] = nullptr;
    ctxt->input = ctxt->inputCount > 0 ? ctxt->inputStack[ctxt->inputCount - 1] : nullptr;
    return ret;
}

int nodePush(xmlParserCtxtPtr ctxt, xmlNodePtr value) {
    if (!ctxt) return -1;
    OSTREL_ASSERT(stackSound(ctxt->nodeStack, ctxt->nodeCount, ctxt->nodeCapacity));
    // Tested before the push, so a count equal to xmlParserMaxDepth still gets through: with a
    // limit of N the stack can hold N + 1 nodes, and the next push reports the error and halts the
    // parser. Huge mode skips the limit.
    if (ctxt->nodeCount > xmlParserMaxDepth && !isHuge(ctxt)) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INTERNAL_ERROR,
                             "Excessive depth in document: %d use XML_PARSE_HUGE option\n",
                             xmlParserMaxDepth);
        haltParser(ctxt);
        return -1;
    }
    if (ctxt->nodeCount >= ctxt->nodeCapacity &&
        !growStack(ctxt->nodeStack, ctxt->nodeCapacity, kStackInit)) {
        ostrel::xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    ctxt->nodeStack[ctxt->nodeCount] = value;
    ctxt->currentNode = value;
    return ctxt->nodeCount++;
}

// Only takes the node off the stack; it is not freed. The new top becomes currentNode.
xmlNodePtr nodePop(xmlParserCtxtPtr ctxt) {
    if (!ctxt || ctxt->nodeCount <= 0) return nullptr;
    OSTREL_ASSERT(stackSound(ctxt->nodeStack, ctxt->nodeCount, ctxt->nodeCapacity));
    ctxt->nodeCount--;
    xmlNodePtr ret = ctxt->nodeStack[ctxt->nodeCount];
    ctxt->nodeStack[ctxt->nodeCount] = nullptr;
    ctxt->currentNode = ctxt->nodeCount > 0 ? ctxt->nodeStack[ctxt->nodeCount - 1] : nullptr;
    return ret;
}

// Stores the pointer, not a copy, so the string must stay valid while it is on the stack. There is
// no depth check here, unlike in nodePush.
int namePush(xmlParserCtxtPtr ctxt, const xmlChar *value) {
    if (!ctxt) return -1;
    OSTREL_ASSERT(stackSound(ctxt->nameStack, ctxt->nameCount, ctxt->nameCapacity));
    if (ctxt->nameCount >= ctxt->nameCapacity &&
        !growStack(ctxt->nameStack, ctxt->nameCapacity, kStackInit)) {
        ostrel::xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    ctxt->nameStack[ctxt->nameCount] = value;
    ctxt->currentName = value;
    return ctxt->nameCount++;
}

const xmlChar *namePop(xmlParserCtxtPtr ctxt) {
    if (!ctxt || ctxt->nameCount <= 0) return nullptr;
    OSTREL_ASSERT(stackSound(ctxt->nameStack, ctxt->nameCount, ctxt->nameCapacity));
    ctxt->nameCount--;
    const xmlChar *ret = ctxt->nameStack[ctxt->nameCount];
    // The vacated slot is cleared, so no stale pointer stays above the count.
    ctxt->nameStack[ctxt->nameCount] = nullptr;
    ctxt->currentName = ctxt->nameCount > 0 ? ctxt->nameStack[ctxt->nameCount - 1] : nullptr;
    return ret;
}

// --- node positions ----------------------------------------------------------------

void xmlInitNodeInfoSeq(xmlParserNodeInfoSeqPtr seq) {
    if (!seq) return;
    seq->capacity = 0;
    seq->length = 0;
    seq->array = nullptr;
}

void xmlClearNodeInfoSeq(xmlParserNodeInfoSeqPtr seq) {
    if (!seq) return;
    xmlFree(seq->array);
    xmlInitNodeInfoSeq(seq);
}

// Returns the index of the node if it is recorded, otherwise the index where it would have to be
// inserted to keep the array sorted by address. The caller must compare the entry to tell the two
// apart. A null argument gives the largest unsigned long.
unsigned long xmlParserFindNodeInfoIndex(const xmlParserNodeInfoSeqPtr seq,
                                         const xmlNodePtr node) {
    if (!seq || !node) return static_cast<unsigned long>(-1);
    // Binary search over 1..length, as positions are 1-based here.
    unsigned long lower = 1, upper = seq->length, middle = 0;
    while (lower <= upper) {
        middle = lower + (upper - lower) / 2;
        const xmlNode *n = seq->array[middle - 1].node;
        if (n == node) return middle - 1;
        if (reinterpret_cast<uintptr_t>(node) < reinterpret_cast<uintptr_t>(n))
            upper = middle - 1;
        else
            lower = middle + 1;
    }
    if (middle == 0) return 0;
    // The last probe is a neighbour of the insertion point. With addresses 10, 20, 30 and a search
    // for 25, middle goes 2, then 3; 30 is not below 25, so the result is index 2. A search for 35
    // also ends at 3, but 30 is below it, so the result is 3, the end.
    if (reinterpret_cast<uintptr_t>(seq->array[middle - 1].node) <
        reinterpret_cast<uintptr_t>(node))
        return middle;
    return middle - 1;
}

// The result points into the sequence's array, so it is good only until the next
// xmlParserAddNodeInfo, which may move the entries or reallocate.
const xmlParserNodeInfo *xmlParserFindNodeInfo(const xmlParserCtxtPtr ctxt,
                                               const xmlNodePtr node) {
    if (!ctxt || !node) return nullptr;
    const xmlParserNodeInfoSeq *seq = &ctxt->nodeInfoSequence;
    unsigned long pos =
        xmlParserFindNodeInfoIndex(const_cast<xmlParserNodeInfoSeqPtr>(seq), node);
    // The index may be an insertion point, even one past the end, so both the range and the node
    // must be checked.
    if (pos < seq->length && seq->array[pos].node == node) return &seq->array[pos];
    return nullptr;
}

void xmlParserAddNodeInfo(xmlParserCtxtPtr ctxt, const xmlParserNodeInfoPtr info) {
    if (!ctxt || !info) return;
    xmlParserNodeInfoSeq *seq = &ctxt->nodeInfoSequence;
    unsigned long pos =
        xmlParserFindNodeInfoIndex(seq, const_cast<xmlNodePtr>(info->node));
    // A node already recorded has its entry overwritten, which keeps each node unique in the
    // array.
    if (pos < seq->length && seq->array[pos].node == info->node) {
        seq->array[pos] = *info;
        return;
    }
    // Room for one more entry is made before the shift below, which writes one slot past the
    // current length. Capacities run 2, 4, 8; if growing fails, the old array stays in use and the
    // record is dropped.
    if (seq->length + 1 > seq->capacity) {
        unsigned long want = seq->capacity ? seq->capacity * 2 : 2;
        auto *p = static_cast<xmlParserNodeInfo *>(
            xmlRealloc(seq->array, want * sizeof(xmlParserNodeInfo)));
        if (!p) {
            ostrel::xmlErrMemory(ctxt, "failed to allocate buffer\n");
            return;
        }
        seq->array = p;
        seq->capacity = want;
    }
    // Opens a gap at pos, with memmove because the ranges overlap. With length 3 and pos 1, two
    // entries move up by one slot; at pos 3 nothing moves and the record is appended.
    std::memmove(&seq->array[pos + 1], &seq->array[pos],
                 (seq->length - pos) * sizeof(xmlParserNodeInfo));
    seq->array[pos] = *info;
    seq->length++;
}

}  // extern "C"
