// Evaluation contexts: creation and release, the object cache, and the
// registries of functions, variables and namespace prefixes.
#include <ostrel/xpath.h>

#include <cstring>

#include "core/util.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

// Keeps the per-context state that an XPath evaluation draws on: recycled result objects, and
// functions, variables and prefixes found by name. Released objects are wiped and, where there is
// room, parked on lists under ctxt->cache; the cacheNew and cacheWrap functions draw on those
// lists before they allocate. Name lookups can consult a source supplied by the caller, a hook or
// an array, as well as a hash table owned by the context. The tables are created on demand, so a
// registry can be cleaned up and then filled again.
const xmlChar kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";

constexpr int kCacheDefaultMax = 100;
// Compared with nodeCapacity, not nodeCount: a set that grew to 80 slots and now holds 3 nodes is
// freed, so parked sets cannot pin large arrays.
constexpr int kCacheMaxNodesetSlots = 40;
// Tested against the size before doubling. Starting from 10, a list of 41943040 slots may still
// grow to 83886080, and the next growth is refused, which keeps the doubled size inside a 32-bit
// int.
constexpr int kPointerListLimit = 50000000;

// ---- pointer lists --------------------------------------------------------

xmlPointerListPtr pointerListCreate() {
    auto *list = allocZeroed<xmlPointerList>();
    if (list) list->items = allocArray<void *>(10);
    if (!list || !list->items) {
        // When only the items array failed, the list itself exists and has to be released here.
        if (list) xmlFree(list);
        errMemory(nullptr, "xmlPointerListCreate: allocating item\n");
        return nullptr;
    }
    list->size = 10;
    return list;
}

// Returns 0 once item is stored. On -1 the list is unchanged and item still belongs to the caller.
int pointerListAdd(xmlPointerListPtr list, void *item) {
    if (list->count >= list->size) {
        if (list->size > kPointerListLimit) {
            errMemory(nullptr, "xmlPointerListAddSize: re-allocating item\n");
            return -1;
        }
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated, and list->items must keep pointing to it.
        auto *p = static_cast<void **>(xmlRealloc(list->items, 2 * list->size * sizeof(void *)));
        if (!p) {
            errMemory(nullptr, "xmlPointerListAddSize: re-allocating item\n");
            return -1;
        }
        list->items = p;
        list->size *= 2;
    }
    list->items[list->count++] = item;
    return 0;
}

// Only the node set and the object itself are freed. That suffices because releaseObject zeroes
// every other field before parking an object; a string left in one would leak here.
void pointerListFree(xmlPointerListPtr list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        auto *obj = static_cast<xmlXPathObjectPtr>(list->items[i]);
        if (obj->nodeSet) xmlXPathFreeNodeSet(obj->nodeSet);
        xmlFree(obj);
    }
    xmlFree(list->items);
    xmlFree(list);
}

// Stores obj in *slot's list (created on demand) when it has fewer than
// max entries; false when it does not go there.
bool stash(xmlPointerListPtr *slot, int max, xmlXPathObjectPtr obj) {
    if (!*slot) {
        *slot = pointerListCreate();
        if (!*slot) return false;
    }
    // The cap is checked only on the way in, so lowering it does not evict objects already parked,
    // and a cap of 0 parks nothing. On false the caller still owns obj.
    if ((*slot)->count >= max) return false;
    return pointerListAdd(*slot, obj) == 0;
}

// Pops the most recently parked object and hands it to the caller. A null list is normal: a slot
// stays null until its first stash.
xmlXPathObjectPtr take(xmlPointerListPtr list) {
    if (!list || list->count == 0) return nullptr;
    return static_cast<xmlXPathObjectPtr>(list->items[--list->count]);
}

xmlXPathObjectCachePtr cacheOf(xmlXPathContextPtr ctxt) { return ctxt ? ctxt->cache : nullptr; }

// An object from the type's own list, then from the misc list.
xmlXPathObjectPtr reuse(xmlXPathObjectCachePtr cache, xmlPointerListPtr own,
                        xmlXPathObjectType type) {
    // Only the type is set, as parked objects are otherwise zeroed and the caller fills in the one
    // value field. Do not pass nodesetObjects as own: its entries still carry a node set, which
    // the caller would overwrite.
    xmlXPathObjectPtr obj = take(own);
    if (!obj) obj = take(cache->miscObjects);
    if (obj) obj->type = type;
    return obj;
}

}  // namespace

namespace ostrel::xpath {

void freeCache(xmlXPathObjectCachePtr cache) {
    if (!cache) return;
    pointerListFree(cache->nodesetObjects);
    pointerListFree(cache->stringObjects);
    pointerListFree(cache->booleanObjects);
    pointerListFree(cache->numberObjects);
    pointerListFree(cache->miscObjects);
    xmlFree(cache);
}

// Consumes obj: it is either parked for reuse or freed, and the caller must not touch it
// afterwards. The list for its type is tried first, then the misc list, then xmlFree.
void releaseObject(xmlXPathContextPtr ctxt, xmlXPathObjectPtr obj) {
    if (!obj) return;
    xmlXPathObjectCachePtr cache = cacheOf(ctxt);
    if (!cache) {
        xmlXPathFreeObject(obj);
        return;
    }
    switch (obj->type) {
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE:
            if (obj->nodeSet) {
                // With boolValue set, the set goes to freeValueTree and is not recycled; the
                // emptied object can still reach the misc list.
                if (obj->boolValue) {
                    freeValueTree(obj->nodeSet);
                    obj->nodeSet = nullptr;
                } else if (obj->nodeSet->nodeCapacity <= kCacheMaxNodesetSlots) {
                    clearSet(obj->nodeSet);
                    // The memset would lose the set's address, so it is saved and put back.
                    // Parking object and set together spares two allocations on the next
                    // cacheNewNodeSet.
                    xmlNodeSetPtr keep = obj->nodeSet;
                    std::memset(obj, 0, sizeof *obj);
                    obj->nodeSet = keep;
                    if (stash(&cache->nodesetObjects, cache->maxNodeset, obj)) return;
                    // The nodeset list refused the pair, so the set is freed and the bare object
                    // goes on to the misc list.
                    obj->nodeSet = nullptr;
                    xmlXPathFreeNodeSet(keep);
                } else {
                    xmlXPathFreeNodeSet(obj->nodeSet);
                    obj->nodeSet = nullptr;
                }
            }
            break;
        case XML_XPATH_STRING:
            // The string must be freed before the memset wipes the only pointer to it.
            if (obj->stringValue) xmlFree(obj->stringValue);
            obj->stringValue = nullptr;
            std::memset(obj, 0, sizeof *obj);
            if (stash(&cache->stringObjects, cache->maxString, obj)) return;
            break;
        case XML_XPATH_BOOLEAN:
            std::memset(obj, 0, sizeof *obj);
            if (stash(&cache->booleanObjects, cache->maxBoolean, obj)) return;
            break;
        case XML_XPATH_NUMBER:
            std::memset(obj, 0, sizeof *obj);
            if (stash(&cache->numberObjects, cache->maxNumber, obj)) return;
            break;
        // Other types may own data this function does not know how to strip, so they are freed
        // whole and never parked.
        default: xmlXPathFreeObject(obj); return;
    }
    // Objects on the misc list own nothing, which lets reuse turn them into another type by
    // setting a single field.
    std::memset(obj, 0, sizeof *obj);
    if (stash(&cache->miscObjects, cache->maxMisc, obj)) return;
    xmlFree(obj);
}

// Prefers a parked object that still has its set, then a bare misc object given a new set, then a
// fresh allocation. A null node yields an empty set.
xmlXPathObjectPtr cacheNewNodeSet(xmlXPathContextPtr ctxt, xmlNodePtr node) {
    if (xmlXPathObjectCachePtr cache = cacheOf(ctxt)) {
        if (xmlXPathObjectPtr obj = take(cache->nodesetObjects)) {
            obj->type = XML_XPATH_NODESET;
            obj->boolValue = 0;
            if (node) {
                xmlNodeSetPtr set = obj->nodeSet;
                // The parked set was cleared on release, so the node can go straight into slot 0.
                // Namespace nodes, and sets that have no array yet, take the slower path through
                // addUnique.
                if (set->nodes && node->type != XML_NAMESPACE_DECL) {
                    set->nodes[0] = node;
                    set->nodeCount = 1;
                } else if (addUnique(set, node, false) < 0) {
                    xmlXPathFreeObject(obj);
                    return nullptr;
                }
            }
            return obj;
        }
        if (xmlXPathObjectPtr obj = take(cache->miscObjects)) {
            obj->nodeSet = xmlXPathNodeSetCreate(node);
            if (!obj->nodeSet) {
                // The misc object owns nothing yet, so a plain xmlFree is enough.
                xmlFree(obj);
                return nullptr;
            }
            obj->type = XML_XPATH_NODESET;
            return obj;
        }
    }
    return xmlXPathNewNodeSet(node);
}

xmlXPathObjectPtr cacheWrapNodeSet(xmlXPathContextPtr ctxt, xmlNodeSetPtr set) {
    if (xmlXPathObjectCachePtr cache = cacheOf(ctxt)) {
        // Passes no list of its own: objects in nodesetObjects already hold a set, and storing
        // another over it would leak the first.
        if (xmlXPathObjectPtr obj = reuse(cache, nullptr, XML_XPATH_NODESET)) {
            obj->nodeSet = set;
            return obj;
        }
    }
    return xmlXPathWrapNodeSet(set);
}

// The object keeps the pointer s itself, not a copy, so the caller gives the string up;
// cacheNewString is the variant that duplicates.
xmlXPathObjectPtr cacheWrapString(xmlXPathContextPtr ctxt, xmlChar *s) {
    if (xmlXPathObjectCachePtr cache = cacheOf(ctxt)) {
        if (xmlXPathObjectPtr obj = reuse(cache, cache->stringObjects, XML_XPATH_STRING)) {
            obj->stringValue = s;
            return obj;
        }
    }
    return xmlXPathWrapString(s);
}

xmlXPathObjectPtr cacheNewString(xmlXPathContextPtr ctxt, const xmlChar *s) {
    if (!cacheOf(ctxt)) return xmlXPathNewString(s);
    xmlChar *copy = dupStr(s ? s : reinterpret_cast<const xmlChar *>(""));
    if (!copy) {
        errMemory(ctxt, "creating string object\n");
        return nullptr;
    }
    return cacheWrapString(ctxt, copy);
}

xmlXPathObjectPtr cacheNewBoolean(xmlXPathContextPtr ctxt, int b) {
    if (xmlXPathObjectCachePtr cache = cacheOf(ctxt)) {
        if (xmlXPathObjectPtr obj = reuse(cache, cache->booleanObjects, XML_XPATH_BOOLEAN)) {
            // Normalised to 0 or 1, so an argument of 5 is stored as 1.
            obj->boolValue = b != 0;
            return obj;
        }
    }
    return xmlXPathNewBoolean(b);
}

xmlXPathObjectPtr cacheNewFloat(xmlXPathContextPtr ctxt, double x) {
    if (xmlXPathObjectCachePtr cache = cacheOf(ctxt)) {
        if (xmlXPathObjectPtr obj = reuse(cache, cache->numberObjects, XML_XPATH_NUMBER)) {
            obj->numberValue = x;
            return obj;
        }
    }
    return xmlXPathNewFloat(x);
}

// Gives the caller an independent object, so releasing the copy leaves the original intact. Types
// without a case here, value trees among them, use the general copy.
xmlXPathObjectPtr cacheObjectCopy(xmlXPathContextPtr ctxt, xmlXPathObjectPtr obj) {
    if (!obj) return nullptr;
    if (!cacheOf(ctxt)) return xmlXPathObjectCopy(obj);
    switch (obj->type) {
        case XML_XPATH_NODESET: {
            // Merging into a null set builds a new set, so the copy does not share its array with
            // obj.
            xmlNodeSetPtr set = xmlXPathNodeSetMerge(nullptr, obj->nodeSet);
            if (!set) return nullptr;
            return cacheWrapNodeSet(ctxt, set);
        }
        case XML_XPATH_STRING: return cacheNewString(ctxt, obj->stringValue);
        case XML_XPATH_BOOLEAN: return cacheNewBoolean(ctxt, obj->boolValue);
        case XML_XPATH_NUMBER: return cacheNewFloat(ctxt, obj->numberValue);
        default: return xmlXPathObjectCopy(obj);
    }
}

}  // namespace ostrel::xpath

// ---- contexts -------------------------------------------------------------------

xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc) {
    auto *ctxt = allocZeroed<xmlXPathContext>();
    if (!ctxt) {
        errMemory(nullptr, "creating context\n");
        return nullptr;
    }
    ctxt->doc = doc;
    // The allocation is zeroed, and 0 could pass for a real size; -1 marks the size and position
    // as not set.
    ctxt->contextSize = -1;
    ctxt->proximityPosition = -1;
    ctxt->functions = xmlHashCreate(0);
    // Every registration must have taken, not only the last one.
    if (!ctxt->functions || xmlXPathRegisterAllFunctions(ctxt) != 0 ||
        xmlHashSize(ctxt->functions) != coreFunctionCount()) {
        // Frees whatever was built so far, which works on a half-made context because the fields
        // not yet reached are zero. The error is then raised without a context, since ctxt is
        // gone.
        xmlXPathFreeContext(ctxt);
        errMemory(nullptr, "creating context\n");
        return nullptr;
    }
    return ctxt;
}

// Adapts xmlXPathFreeObject to the hash table's deallocator signature. Stored variables are freed
// outright and do not pass through the object cache.
static void freeVariable(void *payload, const xmlChar *) {
    xmlXPathFreeObject(static_cast<xmlXPathObjectPtr>(payload));
}

// Releases the cache, the three tables and the last error. The document, the namespaces array and
// the data given to the lookup hooks are left alone. The cache can go first because freeing
// variables does not use it.
void xmlXPathFreeContext(xmlXPathContextPtr ctxt) {
    if (!ctxt) return;
    freeCache(ctxt->cache);
    xmlXPathRegisteredNsCleanup(ctxt);
    xmlXPathRegisteredFuncsCleanup(ctxt);
    xmlXPathRegisteredVariablesCleanup(ctxt);
    xmlResetError(&ctxt->lastError);
    xmlFree(ctxt);
}

// Calling it again with active set keeps the existing cache and its parked objects; active 0 frees
// them all. Returns -1 for a null context or a failed allocation.
int xmlXPathContextSetCache(xmlXPathContextPtr ctxt, int active, int value, int options) {
    if (!ctxt) return -1;
    if (active) {
        if (!ctxt->cache) {
            auto *cache = allocZeroed<xmlXPathObjectCache>();
            if (!cache) {
                errMemory(ctxt, "creating object cache\n");
                return -1;
            }
            cache->maxNodeset = cache->maxString = cache->maxBoolean = cache->maxNumber =
                cache->maxMisc = kCacheDefaultMax;
            ctxt->cache = cache;
        }
        // Limits change only when options is 0. A value of -1 then gives 100 per list and 0
        // disables parking, while other options leave a new cache at its default of 100.
        if (options == 0) {
            int max = value < 0 ? kCacheDefaultMax : value;
            xmlXPathObjectCachePtr c = ctxt->cache;
            c->maxNodeset = c->maxString = c->maxBoolean = c->maxNumber = c->maxMisc = max;
        }
    } else if (ctxt->cache) {
        freeCache(ctxt->cache);
        ctxt->cache = nullptr;
    }
    return 0;
}

// ---- function registry -----------------------------------------------------------

// The hash table stores payloads as data pointers; POSIX guarantees that a
// function pointer survives the round trip.
static void *fnToPtr(xmlXPathFunction f) { return reinterpret_cast<void *>(f); }
static xmlXPathFunction ptrToFn(void *p) { return reinterpret_cast<xmlXPathFunction>(p); }

int xmlXPathRegisterFunc(xmlXPathContextPtr ctxt, const xmlChar *name, xmlXPathFunction f) {
    return xmlXPathRegisterFuncNS(ctxt, name, nullptr, f);
}

int xmlXPathRegisterFuncNS(xmlXPathContextPtr ctxt, const xmlChar *name, const xmlChar *ns_uri,
                           xmlXPathFunction f) {
    if (!ctxt || !name) return -1;
    // The table may be missing after xmlXPathRegisteredFuncsCleanup. The new one starts empty: the
    // core functions are registered only in xmlXPathNewContext.
    if (!ctxt->functions) {
        ctxt->functions = xmlHashCreate(0);
        if (!ctxt->functions) return -1;
    }
    noteFunctionRegistryChange();  // cached functions of compiled calls go stale
    // A null function unregisters the name, and the result is then that of the removal.
    if (!f) return xmlHashRemoveEntry2(ctxt->functions, name, ns_uri, nullptr);
    return xmlHashAddEntry2(ctxt->functions, name, ns_uri, fnToPtr(f));
}

void xmlXPathRegisterFuncLookup(xmlXPathContextPtr ctxt, xmlXPathFuncLookupFunc f, void *funcCtxt) {
    if (!ctxt) return;
    // A hook takes precedence over the table, so installing or removing one can change what an
    // already resolved name means.
    noteFunctionRegistryChange();
    ctxt->functionLookup = f;
    ctxt->functionLookupData = funcCtxt;
}

xmlXPathFunction xmlXPathFunctionLookup(xmlXPathContextPtr ctxt, const xmlChar *name) {
    if (!ctxt) return nullptr;
    if (ctxt->functionLookup) {
        if (xmlXPathFunction f = ctxt->functionLookup(ctxt->functionLookupData, name, nullptr))
            return f;
    }
    return xmlXPathFunctionLookupNS(ctxt, name, nullptr);
}

// The hook is asked first and can override a registered function, core ones included; the table
// answers only when the hook returns null.
xmlXPathFunction xmlXPathFunctionLookupNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                          const xmlChar *ns_uri) {
    if (!ctxt || !name) return nullptr;
    if (ctxt->functionLookup) {
        if (xmlXPathFunction f = ctxt->functionLookup(ctxt->functionLookupData, name, ns_uri))
            return f;
    }
    if (!ctxt->functions) return nullptr;
    return ptrToFn(xmlHashLookup2(ctxt->functions, name, ns_uri));
}

void xmlXPathRegisteredFuncsCleanup(xmlXPathContextPtr ctxt) {
    if (!ctxt) return;
    noteFunctionRegistryChange();
    // No deallocator is passed because the payloads are function addresses, not heap objects.
    xmlHashFree(ctxt->functions, nullptr);
    ctxt->functions = nullptr;
}

// ---- variable registry ---------------------------------------------------------------

int xmlXPathRegisterVariable(xmlXPathContextPtr ctxt, const xmlChar *name, xmlXPathObjectPtr value) {
    return xmlXPathRegisterVariableNS(ctxt, name, nullptr, value);
}

// The table owns a value from the moment it is given, so a registration
// that fails releases it rather than leaving the caller's temporary behind.
int xmlXPathRegisterVariableNS(xmlXPathContextPtr ctxt, const xmlChar *name, const xmlChar *ns_uri,
                               xmlXPathObjectPtr value) {
    if (!ctxt || !name) {
        xmlXPathFreeObject(value);
        return -1;
    }
    if (!ctxt->variables) {
        ctxt->variables = xmlHashCreate(0);
        if (!ctxt->variables) {
            xmlXPathFreeObject(value);
            return -1;
        }
    }
    // A null value removes the variable, and freeVariable releases the object that was stored.
    if (!value) return xmlHashRemoveEntry2(ctxt->variables, name, ns_uri, freeVariable);
    if (xmlHashUpdateEntry2(ctxt->variables, name, ns_uri, value, freeVariable) != 0) {
        xmlXPathFreeObject(value);
        return -1;
    }
    return 0;
}

void xmlXPathRegisterVariableLookup(xmlXPathContextPtr ctxt, xmlXPathVariableLookupFunc f,
                                    void *data) {
    if (!ctxt) return;
    ctxt->variableLookup = f;
    ctxt->variableLookupData = data;
}

xmlXPathObjectPtr xmlXPathVariableLookup(xmlXPathContextPtr ctxt, const xmlChar *name) {
    if (!ctxt) return nullptr;
    // With a hook installed its answer is final here, even when null; xmlXPathVariableLookupNS
    // goes on to the table instead.
    if (ctxt->variableLookup) return ctxt->variableLookup(ctxt->variableLookupData, name, nullptr);
    return xmlXPathVariableLookupNS(ctxt, name, nullptr);
}

xmlXPathObjectPtr xmlXPathVariableLookupNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                           const xmlChar *ns_uri) {
    if (!ctxt) return nullptr;
    if (ctxt->variableLookup) {
        if (xmlXPathObjectPtr v = ctxt->variableLookup(ctxt->variableLookupData, name, ns_uri))
            return v;
    }
    if (!name || !ctxt->variables) return nullptr;
    auto *stored = static_cast<xmlXPathObjectPtr>(xmlHashLookup2(ctxt->variables, name, ns_uri));
    // The caller gets a copy it may release, so the table's object survives repeated lookups. A
    // missing name gives a null stored pointer, which comes back as null. A hook's result is
    // returned as it is, uncopied.
    return cacheObjectCopy(ctxt, stored);
}

void xmlXPathRegisteredVariablesCleanup(xmlXPathContextPtr ctxt) {
    if (!ctxt) return;
    xmlHashFree(ctxt->variables, freeVariable);
    ctxt->variables = nullptr;
}

// ---- namespace registry ---------------------------------------------------------------

int xmlXPathRegisterNs(xmlXPathContextPtr ctxt, const xmlChar *prefix, const xmlChar *ns_uri) {
    if (!ctxt || !prefix || !*prefix) return -1;
    // The table and the copy fail silently; the context hears of it.
    if (!ctxt->namespaceHash) {
        ctxt->namespaceHash = xmlHashCreate(10);
        if (!ctxt->namespaceHash) {
            errMemory(ctxt, "registering namespace\n");
            return -1;
        }
    }
    // A null URI removes the prefix and frees its stored copy.
    if (!ns_uri) return xmlHashRemoveEntry(ctxt->namespaceHash, prefix, xmlHashDefaultDeallocator);
    xmlChar *copy = dupStr(ns_uri);
    if (!copy || xmlHashUpdateEntry(ctxt->namespaceHash, prefix, copy, xmlHashDefaultDeallocator) != 0) {
        // The table did not take the copy, so it is still owned here.
        xmlFree(copy);
        errMemory(ctxt, "registering namespace\n");
        return -1;
    }
    return 0;
}

// The returned string is borrowed from the context, the namespaces array or static storage and
// must not be freed. A table entry lasts only until its prefix is registered again, removed or
// cleaned up.
const xmlChar *xmlXPathNsLookup(xmlXPathContextPtr ctxt, const xmlChar *prefix) {
    if (!ctxt || !prefix) return nullptr;
    // Answered before both sources, so registering another URI for this prefix has no effect on
    // lookups.
    if (xmlStrEqual(prefix, reinterpret_cast<const xmlChar *>("xml"))) return kXmlNamespace;
    if (ctxt->namespaces) {
        // The first match wins, and the array hides a registered binding for the same prefix.
        for (int i = 0; i < ctxt->namespaceCount; ++i) {
            xmlNsPtr ns = ctxt->namespaces[i];
            if (ns && xmlStrEqual(ns->prefix, prefix)) return ns->href;
        }
    }
    if (!ctxt->namespaceHash) return nullptr;
    return static_cast<const xmlChar *>(xmlHashLookup(ctxt->namespaceHash, prefix));
}

void xmlXPathRegisteredNsCleanup(xmlXPathContextPtr ctxt) {
    if (!ctxt) return;
    xmlHashFree(ctxt->namespaceHash, xmlHashDefaultDeallocator);
    ctxt->namespaceHash = nullptr;
}
