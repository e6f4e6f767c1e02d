// Catalog records and the pieces the catalog files share: the XML entry
// lists (catalog_xml.cpp), the SGML keyword tables (catalog_sgml.cpp) and
// the process-wide state with the public entry points (catalog.cpp).
#pragma once

#include <ostrel/catalog.h>
#include <ostrel/hash.h>

#include <atomic>

namespace ostrel::catalog {

// Entry kinds.
enum Kind : int {
    kRemoved = -1,
    kNone = 0,
    kCatalog = 1,
    kBrokenCatalog = 2,
    kNextCatalog = 3,
    kGroup = 4,
    kPublic = 5,
    kSystem = 6,
    kRewriteSystem = 7,
    kDelegatePublic = 8,
    kDelegateSystem = 9,
    kUri = 10,
    kRewriteUri = 11,
    kDelegateUri = 12,
    kSgmlSystem = 13,
    kSgmlPublic = 14,
    kSgmlEntity = 15,
    kSgmlPEntity = 16,
    kSgmlDoctype = 17,
    kSgmlLinktype = 18,
    kSgmlNotation = 19,
    kSgmlDelegate = 20,
    kSgmlBase = 21,
    kSgmlCatalog = 22,
    kSgmlDocument = 23,
    kSgmlSgmldecl = 24,
};

enum CatalogType : int { kXmlCatalogType = 1, kSgmlCatalogType = 2 };

// Nesting of catalogs (a catalog, nextCatalog or delegate resolving through
// itself) beyond this depth is a loop.
constexpr int kMaxDepth = 50;
// Matching delegates remembered per lookup, so each is tried once.
constexpr int kMaxDelegates = 50;
// Longest public identifier an urn:publicid: name unwraps to.
constexpr size_t kMaxUrnLength = 2000;
// The older lookups copy their answer into a buffer of this size.
constexpr size_t kResultBufferSize = 1000;
// Longest SGML keyword or name.
constexpr size_t kMaxSgmlName = 100;

}  // namespace ostrel::catalog

// One catalog entry.
struct _xmlCatalogEntry {
    _xmlCatalogEntry *next;
    _xmlCatalogEntry *parent;
    _xmlCatalogEntry *children;  // the referenced file's entries, once read
    int type;                    // ostrel::catalog::Kind
    xmlChar *name;               // the key; normalized for public entries
    xmlChar *value;              // as written
    xmlChar *URL;                // value resolved against the entry's base
    int prefer;                  // xmlCatalogPreference
    int dealloc;                 // 1: list head owned by the file cache
    int depth;                   // nesting during a lookup (under the lock)
    _xmlCatalogEntry *group;     // enclosing group entry
    int fetched;                 // children were read (possibly none)
    int ownsChildren;            // children are freed with this entry
};
typedef _xmlCatalogEntry xmlCatalogEntry;

struct _xmlCatalog {
    int type;             // CatalogType
    xmlHashTablePtr sgml; // SGML entries by name
    int prefer;
    xmlCatalogEntry *xml;  // top-level XML entries
};

namespace ostrel::catalog {

// A lookup that found matching delegates none of which answered: the
// search ends without a result.
extern xmlChar kBreakMark;
inline xmlChar *const kBreak = &kBreakMark;
inline bool isAnswer(const xmlChar *r) { return r && r != kBreak; }

// --- process-wide state (catalog.cpp) ---
// The recursive lock over the catalogs and the file cache.  Lookups hold
// it for their whole walk: they fetch files into shared lists and count
// nesting in the entries they pass through.
void lock();
void unlock();
struct Locked {
    Locked() { lock(); }
    ~Locked() { unlock(); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};
int debugLevel();
int defaultPrefer();
// The file cache (created on demand); NULL when it could not be made.
xmlHashTablePtr fileCache(bool create);

// --- reports ---
void raise(int code, const char *msg, const xmlChar *s1 = nullptr, const xmlChar *s2 = nullptr,
           const xmlChar *s3 = nullptr, void *node = nullptr);
void memoryError(const char *what);
template <typename... A>
void debugPrintf(const char *fmt, A... args);

// --- identifiers ---
// Normalized public identifier: the argument itself when it is already
// normal, a new string (*owned set) otherwise, NULL when only blanks.
const xmlChar *normalizePublic(const xmlChar *pubID, xmlChar **owned);
bool isUrn(const xmlChar *id);
// The public identifier an urn:publicid: name stands for (new string), or
// NULL (too long: error raised; out of memory: error raised).
xmlChar *unwrapUrn(const xmlChar *urn);

// --- entries (catalog_xml.cpp) ---
xmlCatalogEntry *newEntry(int type, const xmlChar *name, const xmlChar *value,
                          const xmlChar *url, int prefer, xmlCatalogEntry *group);
void freeEntry(xmlCatalogEntry *e);
void freeEntryList(xmlCatalogEntry *e);
void freeCachedList(void *payload, const xmlChar *name);
// Reads the children of a catalog, nextCatalog or delegate entry when not
// read yet.  0 when the entry has its list, -1 when it is broken.
int fetchEntry(xmlCatalogEntry *e);
// Resolution through a list of catalog entries.  Results: new string,
// NULL, or kBreak.
xmlChar *listResolve(xmlCatalogEntry *list, const xmlChar *pubID, const xmlChar *sysID);
xmlChar *listResolveURI(xmlCatalogEntry *list, const xmlChar *uri);
int xmlAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig, const xmlChar *replace);
int xmlRemove(xmlCatalogPtr catal, const xmlChar *value);
void xmlDump(xmlCatalogEntry *list, FILE *out);
int entryKindOfName(const xmlChar *name);

// --- SGML (catalog_sgml.cpp) ---
// Parses SGML catalog text into catal's table.  0 or -1.
int sgmlParse(xmlCatalogPtr catal, const xmlChar *text, const char *file, bool super, int depth);
// The whole file, NUL-terminated; *size (when given) is its length.
xmlChar *sgmlLoadFile(const char *filename, size_t *size = nullptr);
const xmlChar *sgmlGetPublic(xmlHashTablePtr sgml, const xmlChar *pubID);
const xmlChar *sgmlGetSystem(xmlHashTablePtr sgml, const xmlChar *sysID);
int sgmlAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig, const xmlChar *replace);
void sgmlDump(xmlHashTablePtr sgml, FILE *out);
int sgmlConvert(xmlCatalogPtr catal);

}  // namespace ostrel::catalog

#include "core/error.hpp"

template <typename... A>
void ostrel::catalog::debugPrintf(const char *fmt, A... args) {
    if (debugLevel()) ostrel::genericPrintf(fmt, args...);
}
