// OASIS XML catalogs: entry records, reading catalog files into entry
// lists (each file once, through the file cache), resolving identifiers
// and URIs through the lists, adding, removing and dumping entries.
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <climits>
#include <cstring>

#include "core/util.hpp"
#include "io/io.hpp"
#include "process/catalog.hpp"
#include "text/xstr.hpp"

namespace ostrel::catalog {
namespace {

using ostrel::cs;
using ostrel::ux;
// Debug messages print these strings with %s, where a null pointer is undefined behaviour, so null
// is spelled out.
const char *orNull(const xmlChar *s) { return s ? cs(s) : "NULL"; }

// The file cache's value for a catalog file without entries.
xmlCatalogEntry gEmptyFileMark;
// A hash lookup returns null for an absent key, so an empty catalog cannot be stored as a null
// list. This address stands in for it; it is only compared, never read as a list or freed.
void *const kEmptyFile = &gEmptyFileMark;

// len is the length of prefix. strncmp stops at the terminator of s, so an s shorter than prefix
// gives false, while a len of 0 matches any s.
bool startsWith(const xmlChar *s, const xmlChar *prefix, size_t len) {
    return std::strncmp(cs(s), cs(prefix), len) == 0;
}

// Element names of the entry kinds, as written in catalog files.
struct KindName {
    const char *name;
    int kind;
};
// "group" is absent from the table, so entryKindOfName gives kNone for it and xmlAdd refuses to
// create groups.
constexpr KindName kKindNames[] = {
    {"system", kSystem},         {"public", kPublic},
    {"rewriteSystem", kRewriteSystem}, {"delegatePublic", kDelegatePublic},
    {"delegateSystem", kDelegateSystem}, {"uri", kUri},
    {"rewriteURI", kRewriteUri}, {"delegateURI", kDelegateUri},
    {"nextCatalog", kNextCatalog}, {"catalog", kCatalog},
};

// --- reading catalog files --------------------------------------------------

// Reads the prefer attribute of a catalog or group element into *prefer.
void readPrefer(xmlNodePtr node, int *prefer) {
    // A missing or invalid attribute leaves *prefer as the caller set it, which is how an element
    // inherits the preference of the element around it.
    xmlChar *v = xmlGetProp(node, ux("prefer"));
    if (!v) return;
    if (xmlStrEqual(v, ux("system")))
        *prefer = XML_CATALOG_PREFER_SYSTEM;
    else if (xmlStrEqual(v, ux("public")))
        *prefer = XML_CATALOG_PREFER_PUBLIC;
    else
        raise(XML_CATALOG_ERR_PREFER_VALUE, "Invalid value for prefer: '%s'\n", v, nullptr, nullptr,
              node);
    xmlFree(v);
}

// One element of a catalog file as an entry, or NULL (skipped).
xmlCatalogEntry *convertElement(xmlNodePtr node, const char *nameAttr, const char *valueAttr,
                                int kind, int prefer, xmlCatalogEntry *group) {
    const char *elem = cs(node->name);
    Owned<xmlChar> name, value;
    // nextCatalog has no name attribute, so its row passes null here and the entry is stored
    // without a name.
    if (nameAttr) {
        name.reset(xmlGetProp(node, ux(nameAttr)));
        if (!name) {
            raise(XML_CATALOG_ERR_LACKS_ATTR, "%s entry lacks '%s'\n", node->name, ux(nameAttr),
                  nullptr, node);
            return nullptr;
        }
    }
    value.reset(xmlGetProp(node, ux(valueAttr)));
    if (!value) {
        raise(XML_CATALOG_ERR_LACKS_ATTR, "%s entry lacks '%s'\n", node->name, ux(valueAttr), nullptr,
              node);
        return nullptr;
    }
    // The base takes xml:base attributes on the element and its ancestors into account, falling
    // back to the location of the file. With base "/etc/xml/catalog.xml", the value "dtd/a.dtd"
    // becomes "/etc/xml/dtd/a.dtd".
    Owned<xmlChar> base(xmlNodeGetBase(node->doc, node));
    Owned<xmlChar> url(xmlBuildURI(value.get(), base.get()));
    if (!url) {
        raise(XML_CATALOG_ERR_BROKEN_ENTRY, "%s entry '%s' broken ?: %s\n", node->name,
              name ? name.get() : value.get(), value.get(), node);
        return nullptr;
    }
    if (debugLevel() > 1) {
        if (name)
            genericPrintf("Found %s: '%s' '%s'\n", elem, cs(name.get()), cs(url.get()));
        else
            genericPrintf("Found %s: '%s'\n", elem, cs(url.get()));
    }
    // Both forms are kept: value is the text as written, which dumpEntry writes back, and url is
    // the absolute form that lookups return and fetchEntry opens.
    return newEntry(kind, name.get(), value.get(), url.get(), prefer, group);
}

// Converts the catalog-namespace children of node into entries appended at
// *tail (document order); groups recurse with themselves as group.
void convertChildren(xmlNodePtr node, int prefer, xmlCatalogEntry *parent, xmlCatalogEntry ***tail,
                     xmlCatalogEntry *group) {
    // Explicit stack of open groups: catalog files come from outside, so
    // nesting depth must not become native recursion depth.
    struct Frame {
        // What to restore once a group's children are done: the sibling after the group, and the
        // preference and group that were in force outside it.
        xmlNodePtr next;
        int prefer;
        xmlCatalogEntry *group;
    };
    Vec<Frame> stack;
    xmlNodePtr cur = node->children;
    for (;;) {
        // The end of a sibling list closes the innermost open group. The restored next may itself
        // be null, when the group was the last child; the next round then pops one level more.
        if (!cur) {
            if (stack.empty()) return;
            Frame f = stack.back();
            stack.pop();
            cur = f.next;
            prefer = f.prefer;
            group = f.group;
            continue;
        }
        // Text, comments and elements of other namespaces are passed over together with everything
        // inside them, since only a group's children are ever descended into.
        if (cur->type != XML_ELEMENT_NODE || !cur->ns ||
            !xmlStrEqual(cur->ns->href, XML_CATALOG_NS_NAME)) {
            cur = cur->next;
            continue;
        }
        xmlCatalogEntry *e = nullptr;
        bool isGroup = false;
        // Starts as the inherited value, so a group without its own prefer attribute hands the
        // outer one down to its members.
        int entryPrefer = prefer;
        if (xmlStrEqual(cur->name, ux("group"))) {
            isGroup = true;
            readPrefer(cur, &entryPrefer);
            Owned<xmlChar> id(xmlGetProp(cur, ux("id")));
            Owned<xmlChar> base(xmlGetNsProp(cur, ux("base"), ux("http://www.w3.org/XML/1998/namespace")));
            // The group keeps its id as name and its xml:base as value. Null is passed as URL
            // because members already resolve against xml:base through xmlNodeGetBase in
            // convertElement.
            e = newEntry(kGroup, id.get(), base.get(), nullptr, entryPrefer, group);
        } else {
            static constexpr struct {
                const char *elem, *name, *value;
                int kind;
            } kTable[] = {
                {"public", "publicId", "uri", kPublic},
                {"system", "systemId", "uri", kSystem},
                {"rewriteSystem", "systemIdStartString", "rewritePrefix", kRewriteSystem},
                {"delegatePublic", "publicIdStartString", "catalog", kDelegatePublic},
                {"delegateSystem", "systemIdStartString", "catalog", kDelegateSystem},
                {"uri", "name", "uri", kUri},
                {"rewriteURI", "uriStartString", "rewritePrefix", kRewriteUri},
                {"delegateURI", "uriStartString", "catalog", kDelegateUri},
                {"nextCatalog", nullptr, "catalog", kNextCatalog},
            };
            for (const auto &row : kTable)
                if (xmlStrEqual(cur->name, ux(row.elem))) {
                    e = convertElement(cur, row.name, row.value, row.kind, prefer, group);
                    break;
                }
        }
        // The result is one flat list; nesting survives only in the group pointers. A group G
        // holding A, followed by B, gives G, A, B, where A has group G and B has the outer group.
        // Lookups can therefore walk the list without knowing about groups.
        if (e) {
            e->parent = parent;
            **tail = e;
            *tail = &e->next;
        }
        // An empty group needs no frame. If the group entry could not be allocated, its members
        // are skipped with it, as they would have nothing to point to.
        if (isGroup && e && cur->children) {
            // The outer prefer and group must be saved before the assignments below overwrite
            // them.
            if (!stack.push({cur->next, prefer, group})) {
                memoryError("allocating catalog data");
                return;
            }
            prefer = entryPrefer;
            group = e;
            cur = cur->children;
            continue;
        }
        cur = cur->next;
    }
}

// Reads one catalog file into a list of entries.  *ok is false when the
// file could not be read or is not a catalog.
xmlCatalogEntry *readCatalogFile(int prefer, const xmlChar *url, xmlCatalogEntry *parent, bool *ok) {
    *ok = false;
    // A catalog file that is not there only makes its entry broken; the
    // common case of an absent system catalog stays silent.
    if (!std::strstr(cs(url), "://") || std::strncmp(cs(url), "file:", 5) == 0) {
        // Only local names are checked in advance. Anything else containing "://" goes straight to
        // the parser, as its presence can't be told without opening it.
        if (!xmlCheckFilename(io::stripFileScheme(cs(url), false))) {
            debugPrintf("Catalog file %s not found\n", cs(url));
            return nullptr;
        }
    }
    xmlDocPtr doc = xmlParseCatalogFile(cs(url));
    if (!doc) {
        debugPrintf("Failed to parse catalog %s\n", cs(url));
        return nullptr;
    }
    // The entries hold their own copies of all strings, so the list outlives the document it was
    // read from.
    ScopeGuard freeDoc([doc] { xmlFreeDoc(doc); });
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root || !xmlStrEqual(root->name, ux("catalog")) || !root->ns ||
        !xmlStrEqual(root->ns->href, XML_CATALOG_NS_NAME)) {
        raise(XML_CATALOG_ERR_NOT_CATALOG, "File %s is not an XML Catalog\n", url, nullptr, nullptr,
              root);
        return nullptr;
    }
    // The prefer passed in comes from the entry that names this file; an attribute on the root
    // element overrides it for all entries below.
    readPrefer(root, &prefer);
    xmlCatalogEntry *list = nullptr;
    xmlCatalogEntry **tail = &list;
    convertChildren(root, prefer, parent, &tail, nullptr);
    *ok = true;
    // A null list with *ok true means a valid catalog without entries. Callers must look at *ok,
    // not at the list, to tell that from a failure.
    return list;
}

// --- resolution ------------------------------------------------------------

xmlChar *copyUrl(const xmlCatalogEntry *e) {
    // The caller gets its own copy to free, because the entry may be changed by xmlAdd or freed
    // once the lock is released.
    xmlChar *r = dupStr(e->URL);
    if (!r) memoryError("allocating catalog data");
    return r;
}

// The rewritten form: the rule's URL followed by what follows its prefix.
xmlChar *rewrite(const xmlCatalogEntry *rule, const xmlChar *id, size_t prefixLen) {
    // With the prefix "/old/", the URL "/new/" and the id "/old/a.dtd", prefixLen is 5, a is 5 and
    // b is 5, so 11 bytes are allocated for "/new/a.dtd" and its terminator. The id must be known
    // to start with the prefix.
    size_t a = rule->URL ? std::strlen(cs(rule->URL)) : 0, b = std::strlen(cs(id + prefixLen));
    auto *r = static_cast<xmlChar *>(xmlMallocAtomic(a + b + 1));
    if (!r) {
        memoryError("allocating catalog data");
        return nullptr;
    }
    if (a) std::memcpy(r, rule->URL, a);
    // b + 1 takes the terminator of id along.
    std::memcpy(r + a, id + prefixLen, b + 1);
    return r;
}

// Remembers the catalogs a delegation tried, so each is tried once.
struct Tried {
    // Borrowed pointers into the entries, valid because a Tried lives only for one call of
    // delegate.
    const xmlChar *urls[kMaxDelegates];
    int count = 0;
    bool seen(const xmlChar *url) {
        for (int i = 0; i < count; ++i)
            if (xmlStrEqual(urls[i], url)) return true;
        // Once the array is full, further URLs are reported as new without being recorded. A
        // duplicate among them may be tried again, but no catalog is left out.
        if (count < kMaxDelegates) urls[count++] = url;
        return false;
    }
};

// What one lookup has searched: each entry list (shared through the file
// cache) with the kind of query it was searched for, and whether that
// search is still open.  Catalogs that name each other in a loop, or in
// a lattice where several paths lead to the same file, would otherwise
// be searched once per path, which grows exponentially with the depth.
struct Walk {
    // The key is the list pointer, not the entry: two entries naming the same file share one
    // cached list and so count as one catalog. The mode is enough to identify the query, as the
    // identifiers are passed down unchanged within a lookup.
    struct Visit {
        const xmlCatalogEntry *list;
        int mode;
        bool open;
    };
    Vec<Visit> visits;

    // 1: search list now; 0: already searched, nothing to find there;
    // -1: a loop (or no memory to tell).
    int enter(xmlCatalogEntry *catal, int mode) {
        for (Visit &v : visits)
            if (v.list == catal->children && v.mode == mode) {
                // Closed means that the same query already went through this list without ending
                // the lookup, so a second pass could not find more.
                if (!v.open) return 0;
                raise(XML_CATALOG_ERR_RECURSION, "Detected recursion in catalog %s\n",
                      catal->URL ? catal->URL : catal->name);
                return -1;
            }
        if (!visits.push({catal->children, mode, true})) {
            memoryError("allocating catalog data");
            return -1;
        }
        return 1;
    }
    void leave(xmlCatalogEntry *catal, int mode) {
        for (Visit &v : visits)
            if (v.list == catal->children && v.mode == mode) v.open = false;
    }
};

// Opens the search of one catalog's list for a lookup.
struct Search {
    // Scope object: leaving resolveIn or resolveURIIn by any return closes the visit, including
    // the early returns on a match.
    Walk &w;
    xmlCatalogEntry *catal;
    int mode;
    int state;
    Search(Walk &walk, xmlCatalogEntry *c, int m) : w(walk), catal(c), mode(m) {
        // A catalog without children is not recorded. Empty lists are all null and would otherwise
        // be mistaken for one and the same catalog.
        state = c->children ? w.enter(c, m) : 0;
    }
    ~Search() {
        // Only the search that opened the visit may close it. One refused as a loop has state -1,
        // and the visit it ran into belongs to a search further up the call stack.
        if (state == 1) w.leave(catal, mode);
    }
    bool go() const { return state == 1; }
};

// 0 for both identifiers, 1 for public only, 2 for system only. resolveIn has already turned away
// the case of neither. The modes must differ because a delegate asks for one identifier where its
// parent asked for two.
int queryMode(const xmlChar *pubID, const xmlChar *sysID) {
    return pubID && sysID ? 0 : pubID ? 1 : 2;
}
// Outside the 0 to 2 of queryMode, so a URI search is never taken for an identifier search.
constexpr int kUriMode = 3;

xmlChar *resolveIn(Walk &w, xmlCatalogEntry *catal, const xmlChar *pubID, const xmlChar *sysID);
xmlChar *resolveURIIn(Walk &w, xmlCatalogEntry *catal, const xmlChar *uri);

// Counts the entry's nesting for the duration of a lookup.
struct DepthGuard {
    xmlCatalogEntry *e;
    bool ok;
    explicit DepthGuard(xmlCatalogEntry *entry) : e(entry) {
        // The test comes before the increment, so one entry can be open kMaxDepth + 1 times at
        // once. Unlike Walk, this counts on the entry itself and lasts between lookups, so every
        // increment has to be undone.
        ok = e->depth <= kMaxDepth;
        if (!ok) {
            raise(XML_CATALOG_ERR_RECURSION, "Detected recursion in catalog %s\n",
                  e->URL ? e->URL : e->name);
            return;
        }
        e->depth++;
    }
    ~DepthGuard() {
        // A refused guard did not count, so taking one off would unbalance the guards still open
        // on this entry.
        if (ok) e->depth--;
    }
};

// Tries the delegates of kind `kind` whose start string prefixes id (and,
// for public delegates, that prefer public).  NULL when none matched,
// kBreak when some matched but none answered.
xmlChar *delegate(Walk &w, xmlCatalogEntry *catal, int kind, const xmlChar *id, bool isPublic, bool isUri) {
    Tried tried;
    bool matched = false;
    for (xmlCatalogEntry *cur = catal->children; cur; cur = cur->next) {
        bool kindOk = cur->type == kind || (isUri && cur->type == kDelegateSystem);
        if (!kindOk || !cur->name) continue;
        if (isPublic && cur->prefer != XML_CATALOG_PREFER_PUBLIC) continue;
        if (!startsWith(id, cur->name, std::strlen(cs(cur->name)))) continue;
        // Set before the duplicate and fetch checks: a matching delegate that can't be read still
        // counts, and the result is then kBreak rather than null.
        matched = true;
        if (tried.seen(cur->URL)) continue;
        if (isUri)
            debugPrintf("Trying URI delegate %s\n", orNull(cur->URL));
        else if (isPublic)
            debugPrintf("Trying public delegate %s\n", orNull(cur->URL));
        else
            debugPrintf("Trying system delegate %s\n", orNull(cur->URL));
        if (fetchEntry(cur) != 0) continue;
        // Only the identifier that matched is passed on. A query with both ids that reaches a
        // system delegate goes on with the system id alone, in mode 2.
        xmlChar *r = isUri ? resolveURIIn(w, cur, id)
                           : resolveIn(w, cur, isPublic ? id : nullptr, isPublic ? nullptr : id);
        if (isAnswer(r)) return r;
    }
    // The two results differ for listResolve and listResolveURI: on null they go on to the next
    // top catalog, on kBreak they stop there.
    return matched ? kBreak : nullptr;
}

// Resolves through the nextCatalog entries of catal, in order.
template <typename F>
xmlChar *throughNext(xmlCatalogEntry *catal, F resolve) {
    for (xmlCatalogEntry *cur = catal->children; cur; cur = cur->next) {
        if (cur->type != kNextCatalog) continue;
        // A file that fails to read turns its entry into kBrokenCatalog, so later walks already
        // drop it at the type test above.
        if (fetchEntry(cur) != 0) continue;
        xmlChar *r = resolve(cur);
        if (isAnswer(r)) return r;
    }
    return nullptr;
}

// Resolves within the entries of one catalog (its children).
xmlChar *resolveIn(Walk &w, xmlCatalogEntry *catal, const xmlChar *pubID, const xmlChar *sysID) {
    if (!pubID && !sysID) return nullptr;
    DepthGuard guard(catal);
    if (!guard.ok) return nullptr;
    Search search(w, catal, queryMode(pubID, sysID));
    if (!search.go()) return nullptr;
    bool haveNext = false;
    if (sysID) {
        xmlCatalogEntry *best = nullptr;
        // The longest prefix wins whatever the order. For "/a/b/c.dtd", a rule for "/a/b/" (5)
        // beats one for "/a/" (3). The strict comparison keeps the earlier of two equal rules and
        // never picks an empty prefix.
        size_t bestLen = 0;
        bool haveDelegate = false;
        for (xmlCatalogEntry *cur = catal->children; cur; cur = cur->next) {
            switch (cur->type) {
            case kSystem:
                if (xmlStrEqual(sysID, cur->name)) {
                    debugPrintf("Found system match %s, using %s\n", cs(cur->name), orNull(cur->URL));
                    // Returning from inside the loop lets an exact match win even over a rewrite
                    // rule seen earlier in the list.
                    return copyUrl(cur);
                }
                break;
            case kRewriteSystem: {
                size_t len = std::strlen(cs(cur->name));
                if (len > bestLen && startsWith(sysID, cur->name, len)) {
                    bestLen = len;
                    best = cur;
                }
                break;
            }
            case kDelegateSystem:
                if (startsWith(sysID, cur->name, std::strlen(cs(cur->name)))) haveDelegate = true;
                break;
            case kNextCatalog: haveNext = true; break;
            default: break;
            }
        }
        // Rewrite rules are applied only after the whole list is read, since an exact match or a
        // longer prefix may still follow.
        if (best) {
            debugPrintf("Using rewriting rule %s\n", cs(best->name));
            return rewrite(best, sysID, bestLen);
        }
        // A matching system delegate settles the query for this catalog: neither the public id nor
        // the nextCatalog entries are tried, whatever the delegate returns.
        if (haveDelegate) return delegate(w, catal, kDelegateSystem, sysID, false, false);
    }
    // Reached only if the system id is absent or matched nothing in this list, so system entries
    // take precedence over public ones.
    if (pubID) {
        bool haveDelegate = false;
        for (xmlCatalogEntry *cur = catal->children; cur; cur = cur->next) {
            switch (cur->type) {
            case kPublic:
                if (xmlStrEqual(pubID, cur->name)) {
                    debugPrintf("Found public match %s\n", cs(cur->name));
                    return copyUrl(cur);
                }
                break;
            case kDelegatePublic:
                // The same conditions as in delegate, so a delegatePublic entry under prefer
                // "system" neither gets asked nor cuts off the nextCatalog step.
                if (cur->prefer == XML_CATALOG_PREFER_PUBLIC &&
                    startsWith(pubID, cur->name, std::strlen(cs(cur->name))))
                    haveDelegate = true;
                break;
            case kNextCatalog: haveNext = true; break;
            default: break;
            }
        }
        if (haveDelegate) return delegate(w, catal, kDelegatePublic, pubID, true, false);
    }
    if (!haveNext) return nullptr;
    // The next catalogs get both identifiers again, and each of them runs through the same order
    // of steps.
    return throughNext(catal, [&](xmlCatalogEntry *n) { return resolveIn(w, n, pubID, sysID); });
}

// The same ladder as resolveIn for a single key: exact match, longest rewrite rule, delegates,
// then the next catalogs. Each step is reached only if the ones before it matched nothing.
xmlChar *resolveURIIn(Walk &w, xmlCatalogEntry *catal, const xmlChar *uri) {
    if (!uri) return nullptr;
    DepthGuard guard(catal);
    if (!guard.ok) return nullptr;
    Search search(w, catal, kUriMode);
    if (!search.go()) return nullptr;
    xmlCatalogEntry *best = nullptr;
    size_t bestLen = 0;
    bool haveDelegate = false, haveNext = false;
    for (xmlCatalogEntry *cur = catal->children; cur; cur = cur->next) {
        switch (cur->type) {
        case kUri:
            if (xmlStrEqual(uri, cur->name)) {
                debugPrintf("Found URI match %s\n", cs(cur->name));
                return copyUrl(cur);
            }
            break;
        case kRewriteUri: {
            size_t len = std::strlen(cs(cur->name));
            if (len > bestLen && startsWith(uri, cur->name, len)) {
                bestLen = len;
                best = cur;
            }
            break;
        }
        case kDelegateUri:
            if (startsWith(uri, cur->name, std::strlen(cs(cur->name)))) haveDelegate = true;
            break;
        case kNextCatalog: haveNext = true; break;
        default: break;
        }
    }
    if (best) {
        debugPrintf("Using rewriting rule %s\n", cs(best->name));
        return rewrite(best, uri, bestLen);
    }
    if (haveDelegate) return delegate(w, catal, kDelegateUri, uri, false, true);
    if (!haveNext) return nullptr;
    return throughNext(catal, [&](xmlCatalogEntry *n) { return resolveURIIn(w, n, uri); });
}

// Appends one entry element (and, for groups, its members) to parent.
bool dumpEntry(xmlDocPtr doc, xmlNsPtr ns, xmlNodePtr parent, xmlCatalogEntry *list,
               xmlCatalogEntry *e);

// Writes the entries of list that belong to group under parent.  Groups
// nest shallowly in practice, but the members of a group are found by a
// walk of the whole list, so the recursion is bounded by the nesting of
// groups in the file (itself bounded by the parser's depth limit).
bool dumpGroup(xmlDocPtr doc, xmlNsPtr ns, xmlNodePtr parent, xmlCatalogEntry *list,
               xmlCatalogEntry *group) {
    // A null group selects the entries outside any group, which is how xmlDump starts. The full
    // list is handed down each time because members are recognised only by their group pointer.
    for (xmlCatalogEntry *e = list; e; e = e->next)
        if (e->group == group && !dumpEntry(doc, ns, parent, list, e)) return false;
    return true;
}

bool dumpEntry(xmlDocPtr doc, xmlNsPtr ns, xmlNodePtr parent, xmlCatalogEntry *list,
               xmlCatalogEntry *e) {
    // Kinds without a row here, kRemoved among them, are dropped from the output; that is how
    // xmlRemove takes effect in a dump.
    static constexpr struct {
        int kind;
        const char *elem, *name, *value;
    } kRows[] = {
        {kNextCatalog, "nextCatalog", nullptr, "catalog"},
        {kPublic, "public", "publicId", "uri"},
        {kSystem, "system", "systemId", "uri"},
        {kRewriteSystem, "rewriteSystem", "systemIdStartString", "rewritePrefix"},
        {kDelegatePublic, "delegatePublic", "publicIdStartString", "catalog"},
        {kDelegateSystem, "delegateSystem", "systemIdStartString", "catalog"},
        {kUri, "uri", "name", "uri"},
        {kRewriteUri, "rewriteURI", "uriStartString", "rewritePrefix"},
        {kDelegateUri, "delegateURI", "uriStartString", "catalog"},
    };
    if (e->type == kGroup) {
        xmlNodePtr node = xmlNewDocNode(doc, ns, ux("group"), nullptr);
        if (!node) return false;
        // Attached before its attributes are set, so on failure the node is freed along with the
        // document.
        xmlAddChild(parent, node);
        if (e->name && !xmlSetProp(node, ux("id"), e->name)) return false;
        if (e->value) {
            // The xml prefix is predefined, so the search finds its namespace without a
            // declaration in the document.
            xmlNsPtr xmlns = xmlSearchNs(doc, node, ux("xml"));
            if (!xmlns || !xmlSetNsProp(node, xmlns, ux("base"), e->value)) return false;
        }
        // prefer is written out for the group even where it was only inherited, so reading the
        // dump back gives the same preference.
        if (e->prefer == XML_CATALOG_PREFER_PUBLIC && !xmlSetProp(node, ux("prefer"), ux("public")))
            return false;
        if (e->prefer == XML_CATALOG_PREFER_SYSTEM && !xmlSetProp(node, ux("prefer"), ux("system")))
            return false;
        return dumpGroup(doc, ns, node, list, e);
    }
    for (const auto &row : kRows) {
        if (row.kind != e->type) continue;
        xmlNodePtr node = xmlNewDocNode(doc, ns, ux(row.elem), nullptr);
        if (!node) return false;
        xmlAddChild(parent, node);
        if (row.name && !xmlSetProp(node, ux(row.name), e->name ? e->name : ux(""))) return false;
        // The value as written is used, not the resolved URL, so relative references stay
        // relative.
        if (!xmlSetProp(node, ux(row.value), e->value ? e->value : ux(""))) return false;
        return true;
    }
    return true;  // other kinds are not written
}

}  // namespace

// --- entries ---------------------------------------------------------------

xmlCatalogEntry *newEntry(int type, const xmlChar *name, const xmlChar *value, const xmlChar *url,
                          int prefer, xmlCatalogEntry *group) {
    // Zeroed memory leaves all pointers null, so freeEntry can clean up from whichever step fails.
    auto *e = allocZeroed<xmlCatalogEntry>();
    if (!e) {
        memoryError("allocating catalog entry");
        return nullptr;
    }
    e->type = type;
    e->prefer = prefer;
    e->group = group;
    if (name) {
        xmlChar *owned = nullptr;
        // Public identifiers are stored normalized because listResolve normalizes the one it is
        // asked for, and the two are compared byte by byte. If normalizing made a new string, the
        // entry takes it over; otherwise a copy is made.
        const xmlChar *norm = type == kPublic || type == kDelegatePublic ? normalizePublic(name, &owned)
                                                                          : name;
        if (!owned) e->name = dupStr(norm ? norm : name);
        else e->name = owned;
        if (!e->name) goto fail;
    }
    if (value && !(e->value = dupStr(value))) goto fail;
    // Without a resolved URL the value serves as both, which xmlAdd relies on.
    if (!url) url = value;
    if (url && !(e->URL = dupStr(url))) goto fail;
    return e;
fail:
    memoryError("allocating catalog entry");
    freeEntry(e);
    return nullptr;
}

// Frees this entry alone. Its next, group and parent are left alone, so an entry still linked in a
// list must be unlinked first or freed through freeEntryList.
void freeEntry(xmlCatalogEntry *e) {
    if (!e) return;
    xmlFree(e->name);
    xmlFree(e->value);
    xmlFree(e->URL);
    // A list owned by the file cache is released with the cache.
    if (e->ownsChildren) freeEntryList(e->children);
    xmlFree(e);
}

void freeEntryList(xmlCatalogEntry *e) {
    while (e) {
        // next must be read before the entry that holds it is freed.
        xmlCatalogEntry *next = e->next;
        freeEntry(e);
        e = next;
    }
}

void freeCachedList(void *payload, const xmlChar *) {
    if (payload != kEmptyFile) freeEntryList(static_cast<xmlCatalogEntry *>(payload));
}

// Loads the children of e on first use and returns 0 once they are available, even if there are
// none. A failed read marks e as kBrokenCatalog, and later calls then return -1 without touching
// the file again.
int fetchEntry(xmlCatalogEntry *e) {
    if (!e) return -1;
    if (e->fetched) return 0;
    if (e->type == kBrokenCatalog || !e->URL) return -1;
    Locked guard;
    // Another thread may have loaded the entry while this one waited for the lock.
    if (e->fetched) return 0;
    if (xmlHashTablePtr cache = fileCache(false)) {
        if (void *hit = xmlHashLookup(cache, e->URL)) {
            debugPrintf("Found %s in file hash\n", cs(e->URL));
            // The cached list is shared, not copied. ownsChildren stays unset, so freeing e leaves
            // the list to the cache.
            e->children = hit == kEmptyFile ? nullptr : static_cast<xmlCatalogEntry *>(hit);
            e->fetched = 1;
            return 0;
        }
    }
    bool ok = false;
    xmlCatalogEntry *list = readCatalogFile(e->prefer, e->URL, e, &ok);
    if (!ok) {
        e->type = kBrokenCatalog;
        return -1;
    }
    // From here on the cache owns the list (an empty file is remembered
    // too, so it is read once); without a cache the entry owns it.
    xmlHashTablePtr cache = fileCache(true);
    // Adding returns 0 only when the cache took the list. Exactly one side must end up as owner,
    // or the list would be freed twice or not at all.
    if (cache && xmlHashAddEntry(cache, e->URL, list ? static_cast<void *>(list) : kEmptyFile) == 0) {
        if (list) list->dealloc = 1;
    } else {
        if (!cache) memoryError("allocating catalog data");
        e->ownsChildren = 1;
    }
    e->children = list;
    // Set after children: the check at the top returns on fetched alone, and callers then go
    // straight to the list.
    e->fetched = 1;
    return 0;
}

xmlChar *listResolve(xmlCatalogEntry *list, const xmlChar *pubID, const xmlChar *sysID) {
    if (!pubID && !sysID) return nullptr;
    // Held for the whole lookup, as the walk changes depth counters and reads shared lists.
    // fetchEntry and the recursive call below take it again on the same thread, so the lock has to
    // be re-entrant.
    Locked guard;
    xmlChar *normOwned = nullptr;
    const xmlChar *norm = pubID ? normalizePublic(pubID, &normOwned) : nullptr;
    // norm may point into this buffer, so it has to live until the function returns.
    Owned<xmlChar> normGuard(normOwned);
    if (norm && isUrn(norm)) {
        Owned<xmlChar> unwrapped(unwrapUrn(norm));
        if (unwrapped)
            debugPrintf("Public URN ID expanded to %s\n", cs(unwrapped.get()));
        else
            debugPrintf("Public URN ID %s expanded to NULL\n", cs(norm));
        // Starts over with the unwrapped public id, which is then normalized in its turn. If
        // unwrapping failed, null is passed and only the system id is looked up.
        return listResolve(list, unwrapped.get(), sysID);
    }
    Owned<xmlChar> sysUnwrapped;
    if (sysID && isUrn(sysID)) {
        sysUnwrapped.reset(unwrapUrn(sysID));
        if (sysUnwrapped)
            debugPrintf("System URN ID expanded to %s\n", cs(sysUnwrapped.get()));
        else
            debugPrintf("System URN ID %s expanded to NULL\n", cs(sysID));
        // A URN as system id stands for a public one. With no public id given, it takes that
        // place; if it equals the one given, the system id adds nothing and is dropped.
        if (!norm) {
            norm = sysUnwrapped.get();
            sysID = nullptr;
        } else if (sysUnwrapped && xmlStrEqual(norm, sysUnwrapped.get())) {
            sysID = nullptr;
        } else {
            sysID = sysUnwrapped.get();
        }
    }
    // One Walk for all top catalogs, so a file reachable from several of them is searched only
    // once per query.
    Walk w;
    for (xmlCatalogEntry *e = list; e; e = e->next) {
        if (e->type != kCatalog) continue;
        if (fetchEntry(e) != 0 || e->type != kCatalog) continue;
        xmlChar *r = resolveIn(w, e, norm, sysID);
        // kBreak is a marker, not a string: the caller must test for it before using or freeing
        // the result.
        if (r == kBreak) return kBreak;
        if (r) return r;
    }
    return nullptr;
}

xmlChar *listResolveURI(xmlCatalogEntry *list, const xmlChar *uri) {
    if (!uri) return nullptr;
    Locked guard;
    if (isUrn(uri)) {
        Owned<xmlChar> unwrapped(unwrapUrn(uri));
        if (unwrapped)
            debugPrintf("URN ID expanded to %s\n", cs(unwrapped.get()));
        else
            debugPrintf("URN ID %s expanded to NULL\n", cs(uri));
        // A URN names a public identifier, so the lookup goes to the public entries instead of the
        // uri ones.
        return listResolve(list, unwrapped.get(), nullptr);
    }
    Walk w;
    for (xmlCatalogEntry *e = list; e; e = e->next) {
        if (e->type != kCatalog) continue;
        if (fetchEntry(e) != 0 || e->type != kCatalog) continue;
        xmlChar *r = resolveURIIn(w, e, uri);
        if (r == kBreak) return kBreak;
        if (r) return r;
    }
    return nullptr;
}

int entryKindOfName(const xmlChar *name) {
    if (!name) return kNone;
    for (const KindName &k : kKindNames)
        if (xmlStrEqual(name, ux(k.name))) return k.kind;
    return kNone;
}

int xmlAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig, const xmlChar *replace) {
    xmlCatalogEntry *top = catal->xml;
    // A broken top is accepted, as a catalog that has no readable file yet must still be able to
    // take its first entry.
    if (!top || (top->type != kCatalog && top->type != kBrokenCatalog)) return -1;
    Locked guard;
    // Entries already in the file have to be loaded first, or the new one would replace them. The
    // result is ignored: a file that can't be read simply leaves an empty list.
    fetchEntry(top);
    int kind = entryKindOfName(type);
    if (kind == kNone) {
        debugPrintf("Failed to add unknown element %s to catalog\n", orNull(type));
        return -1;
    }
    bool hadChildren = top->children != nullptr;
    xmlCatalogEntry **tail = &top->children;
    for (xmlCatalogEntry *cur = top->children; cur; cur = cur->next) {
        // Without orig there is nothing to compare, so the call always appends.
        if (orig && cur->type == kind && xmlStrEqual(orig, cur->name)) {
            debugPrintf("Updating element %s to catalog\n", cs(type));
            // value and URL are freed separately and need a copy each. Both are made before the
            // old strings are freed, so running out of memory leaves the entry as it was.
            xmlChar *v1 = dupStr(replace), *v2 = dupStr(replace);
            if (replace && (!v1 || !v2)) {
                xmlFree(v1);
                xmlFree(v2);
                memoryError("allocating catalog data");
                return -1;
            }
            xmlFree(cur->value);
            xmlFree(cur->URL);
            cur->value = v1;
            cur->URL = v2;
            return 0;
        }
        tail = &cur->next;
    }
    debugPrintf("Adding element %s to catalog\n", cs(type));
    xmlCatalogEntry *e = newEntry(kind, orig, replace, nullptr, top->prefer, nullptr);
    if (!e) return -1;
    e->parent = top;
    *tail = e;
    // Appending to an existing list changes nothing about its owner. The first entry of an empty
    // one creates a list that still needs an owner, and marks top as loaded so that fetchEntry
    // won't read the file over it.
    if (!hadChildren) {
        top->type = kCatalog;
        top->fetched = 1;
        // The new list replaces whatever the cache knew for this file.
        xmlHashTablePtr cache = top->URL ? fileCache(true) : nullptr;
        // With a null deallocator the replaced value is not freed, which the static kEmptyFile
        // mark requires.
        if (cache && xmlHashUpdateEntry(cache, top->URL, e, nullptr) == 0)
            e->dealloc = 1;
        else
            top->ownsChildren = 1;
    }
    return 0;
}

int xmlRemove(xmlCatalogPtr catal, const xmlChar *value) {
    if (!value) return -1;
    Locked guard;
    // Entries are marked, not unlinked, because other catalogs may share the list through the
    // cache. Lookups ignore the kRemoved kind, and the memory goes when the list is freed. The
    // return value is 0 even if nothing matched.
    auto mark = [value](xmlCatalogEntry *cur) {
        if (cur->type != kRemoved && (xmlStrEqual(value, cur->name) || xmlStrEqual(value, cur->value))) {
            debugPrintf("Removing element %s from catalog\n", cs(cur->name ? cur->name : cur->value));
            cur->type = kRemoved;
        }
    };
    // The entries of a catalog live in the children of its top catalog
    // entries.
    for (xmlCatalogEntry *top = catal->xml; top; top = top->next) {
        // The children come before top itself: marking top changes its type, and this test would
        // then pass over its entries.
        if (top->type == kCatalog)
            for (xmlCatalogEntry *cur = top->children; cur; cur = cur->next) mark(cur);
        mark(top);
    }
    return 0;
}

void xmlDump(xmlCatalogEntry *list, FILE *out) {
    xmlDocPtr doc = xmlNewDoc(ux("1.0"));
    if (!doc) return;
    ScopeGuard freeDoc([doc] { xmlFreeDoc(doc); });
    if (!xmlCreateIntSubset(doc, ux("catalog"),
                            ux("-//OASIS//DTD Entity Resolution XML Catalog V1.0//EN"),
                            ux("http://www.oasis-open.org/committees/entity/release/1.0/catalog.dtd")))
        return;
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, ux("catalog"), nullptr);
    if (!root) return;
    xmlDocSetRootElement(doc, root);
    // A null prefix makes this the default namespace. xmlNewNs only declares it; xmlSetNs below is
    // what puts the root element in it. Without the namespace, readCatalogFile would reject the
    // result.
    xmlNsPtr ns = xmlNewNs(root, XML_CATALOG_NS_NAME, nullptr);
    if (!ns) return;
    xmlSetNs(root, ns);
    // The top catalog entries stand for their children.
    for (xmlCatalogEntry *e = list; e; e = e->next) {
        if (e->type == kCatalog || e->type == kBrokenCatalog) {
            // A catalog that no lookup has needed yet is loaded now, or it would be written as
            // empty.
            fetchEntry(e);
            if (!dumpGroup(doc, ns, root, e->children, nullptr)) return;
        } else if (e->group == nullptr && !dumpEntry(doc, ns, root, list, e)) {
            return;
        }
    }
    // Output happens only here, so any earlier failure leaves out untouched.
    xmlDocFormatDump(out, doc, 1);
}

}  // namespace ostrel::catalog

using namespace ostrel;
using namespace ostrel::catalog;

extern "C" {

xmlDocPtr xmlParseCatalogFile(const char *filename) {
    if (!filename) return nullptr;
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        memoryError("allocating parser context");
        return nullptr;
    }
    ScopeGuard freeCtxt([ctxt] { xmlFreeParserCtxt(ctxt); });
    // No DTD, no validation, no pedantic checks.  The file is opened
    // directly, never through the entity loader (which would consult the
    // catalogs being read): a local file is read whole, anything else is
    // streamed.
    xmlDocPtr doc = nullptr;
    bool remote = std::strstr(filename, "://") && std::strncmp(filename, "file:", 5) != 0;
    if (!remote) {
        const char *path = io::stripFileScheme(filename, false);
        size_t len = 0;
        Owned<xmlChar> text(sgmlLoadFile(path, &len));
        if (!text) return nullptr;
        // xmlCtxtReadMemory takes the length as an int, so a larger file would be cut or turn
        // negative in the cast.
        if (len > size_t(INT_MAX)) return nullptr;
        doc = xmlCtxtReadMemory(ctxt, cs(text.get()), int(len), filename, nullptr, 0);
    } else {
        xmlCtxtUseOptions(ctxt, 0);
        xmlParserInputPtr in = xmlNewInputFromFile(ctxt, filename);
        if (!in) return nullptr;
        // Once pushed, the input belongs to the context and is freed with it; only a failed push
        // leaves it to be freed here.
        if (inputPush(ctxt, in) < 0) {
            xmlFreeInputStream(in);
            return nullptr;
        }
        xmlParseDocument(ctxt);
        doc = ctxt->document;
        // Detaches the tree from the context, which is about to be freed, so that the caller is
        // its sole owner.
        ctxt->document = nullptr;
    }
    // A parse can leave a partial tree behind. It is discarded, so a damaged catalog counts as
    // unreadable rather than as a shorter one.
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

}  // extern "C"
