// Catalogs: the process-wide state (default catalog, file cache, settings,
// the recursive lock), identifier normalization and urn:publicid:
// unwrapping, the public entry points over explicit, default and
// per-document catalogs, and the seams the loader and the parser use.
#include <ostrel/catalog.h>
#include <ostrel/parser.h>

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "core/init_seams.hpp"
#include "core/util.hpp"
#include "io/io.hpp"
#include "parser/catalog_seam.hpp"
#include "process/catalog.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"

// The system catalog used when XML_CATALOG_FILES is not set.
#ifndef OSTREL_DEFAULT_CATALOG
#define OSTREL_DEFAULT_CATALOG "file:///etc/xml/catalog"
#endif

namespace ostrel::catalog {

// Only the address matters: kBreak points here and callers compare pointers. The byte is not a
// heap string, so kBreak must never reach xmlFree or a public caller; answer() filters it out.
xmlChar kBreakMark = 0;

namespace {

using ostrel::cs;
using ostrel::ux;
const char *orNull(const xmlChar *s) { return s ? cs(s) : "NULL"; }


// Recursive because the entry points nest. xmlCatalogResolve takes the lock, then defaultCatalog()
// runs xmlInitializeCatalog, which can take it again on the same thread; a plain mutex would
// deadlock there. The static initializer makes it usable before any setup call.
pthread_mutex_t gLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// Stored with release once the state is complete and loaded with acquire, so a thread that sees
// true also sees the finished gDefault.
std::atomic<bool> gInitialized{false};
std::atomic<int> gDebug{0};
std::atomic<int> gPrefer{XML_CATALOG_PREFER_PUBLIC};
std::atomic<int> gAllow{XML_CATALOGS_ALL};
// Flipped with exchange, so each deprecation notice is printed once per process; xmlCatalogCleanup
// does not reset them.
std::atomic<bool> gWarnedSystem{false}, gWarnedPublic{false};
// Both guarded by gLock.
xmlCatalogPtr gDefault = nullptr;
xmlHashTablePtr gCache = nullptr;

// Relies on zeroed memory: an XML catalog starts with no table and an empty list, and an SGML
// catalog with a table and a NULL xml list. The caller owns the record and releases it with
// xmlFreeCatalog.
xmlCatalogPtr newCatalogRecord(int type, int prefer) {
    auto *c = allocZeroed<xmlCatalog>();
    if (!c) {
        memoryError("allocating catalog");
        return nullptr;
    }
    c->type = type;
    c->prefer = prefer;
    if (type == kSgmlCatalogType) {
        c->sgml = xmlHashCreate(10);
        if (!c->sgml) {
            memoryError("allocating catalog");
            xmlFree(c);
            return nullptr;
        }
    }
    return c;
}

// Appends a catalog entry for url at the end of *list.
int appendCatalogEntry(xmlCatalogEntry **list, const xmlChar *url, int prefer) {
    // The file is not opened here. The entry only records the url, so a missing or broken file
    // shows up at the first lookup, not as a failure of this call.
    xmlCatalogEntry *e = newEntry(kCatalog, nullptr, url, nullptr, prefer, nullptr);
    if (!e) return -1;
    while (*list) list = &(*list)->next;
    *list = e;
    return 0;
}

// Calls f on each piece of s separated by the given separator test.
template <typename Sep, typename F>
void splitList(const char *s, Sep sep, F f) {
    // Runs of separators count as one, and leading or trailing ones give no empty pieces: " a  b "
    // calls f with "a" and then "b".
    while (*s) {
        while (*s && sep(static_cast<xmlChar>(*s))) s++;
        const char *start = s;
        while (*s && !sep(static_cast<xmlChar>(*s))) s++;
        if (s > start) {
            // The copy is freed as soon as f returns, so f must not keep the pointer. When a copy
            // fails the remaining pieces are dropped, but the calls already made stand.
            Owned<xmlChar> piece(dupBytes(start, size_t(s - start)));
            if (!piece) {
                memoryError("allocating catalog data");
                return;
            }
            f(piece.get());
        }
    }
}

// The SGML lookups return a pointer into a table entry. Copying it while the lock is held gives
// the caller a string of its own that outlives the entry.
xmlChar *copyAnswer(const xmlChar *r) {
    if (!r) return nullptr;
    xmlChar *c = dupStr(r);
    if (!c) memoryError("allocating catalog data");
    return c;
}

// A result of the XML resolvers handed to a caller: "stop" is no result.
xmlChar *answer(xmlChar *r) { return r == kBreak ? nullptr : r; }

// Call with gLock held, so the returned catalog cannot be freed by a cleanup in another thread.
// The result is NULL when initialization ran out of memory.
xmlCatalogPtr defaultCatalog() {
    xmlInitializeCatalog();
    return gDefault;
}

// Copies an answer into the calling thread's buffer of the older lookups.
const xmlChar *intoThreadBuffer(const xmlChar *r, bool owned) {
    // One buffer per thread, shared by both older lookups: the next call on the same thread
    // overwrites the previous answer.
    static thread_local xmlChar buffer[kResultBufferSize];
    const xmlChar *out = nullptr;
    if (r) {
        size_t len = std::strlen(cs(r));
        // The terminating NUL must fit too, so with a 1000-byte buffer the longest answer is 999
        // bytes. A longer one raises an error and gives NULL rather than a cut-off URL.
        if (len < kResultBufferSize) {
            std::memcpy(buffer, r, len + 1);
            out = buffer;
        } else {
            raise(XML_CATALOG_ERR_TOO_LONG, "Catalog result too long: %.40s...\n", r);
        }
    }
    // Freed on the too-long path as well; with owned set, the string belongs to this function from
    // the moment of the call.
    if (owned) xmlFree(const_cast<xmlChar *>(r));
    return out;
}

}  // namespace

// --- state ---------------------------------------------------------------------

void lock() { pthread_mutex_lock(&gLock); }
void unlock() { pthread_mutex_unlock(&gLock); }
int debugLevel() { return gDebug.load(std::memory_order_relaxed); }
int defaultPrefer() { return gPrefer.load(std::memory_order_relaxed); }

// The caller must hold gLock, since gCache is a plain pointer. With create false this is a pure
// query and may return NULL.
xmlHashTablePtr fileCache(bool create) {
    if (!gCache && create) {
        // The cache belongs to the initialized state, so that cleanup
        // releases it whichever catalog filled it.
        xmlInitializeCatalog();
        gCache = xmlHashCreate(10);
    }
    return gCache;
}

void raise(int code, const char *msg, const xmlChar *s1, const xmlChar *s2, const xmlChar *s3,
           void *node) {
    // The strings go in twice: once as the error's stored fields, where NULL is kept, and once as
    // arguments for msg, where NULL becomes "" because a NULL for %s is undefined.
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, XML_DOMAIN_CATALOG, code, XML_LEVEL_ERROR,
                    nullptr, 0, cs(s1), cs(s2), cs(s3), 0, 0, msg, s1 ? cs(s1) : "",
                    s2 ? cs(s2) : "", s3 ? cs(s3) : "");
}

void memoryError(const char *what) { errMemory(XML_DOMAIN_CATALOG, what); }

// --- identifiers -----------------------------------------------------------------

const xmlChar *normalizePublic(const xmlChar *pubID, xmlChar **owned) {
    *owned = nullptr;
    if (!pubID) return nullptr;
    // Already normal: no leading, trailing or doubled blank, only spaces.
    bool normal = true, any = false;
    // First pass only tests. Identifiers that are already normal are returned as they are, without
    // an allocation, and *owned stays NULL.
    const xmlChar *p = pubID;
    for (; *p; ++p) {
        if (isBlankByte(*p)) {
            // A blank spoils the normal form if it is a tab or line break, comes first, comes
            // last, or is followed by another blank. p[1] is at worst the terminating NUL.
            if (*p != ' ' || p == pubID || !p[1] || isBlankByte(p[1])) {
                normal = false;
                break;
            }
        } else {
            any = true;
        }
    }
    // A string of blanks fails at its first byte, so normal without any non-blank byte means the
    // empty string, which counts as no identifier.
    if (normal) return any ? pubID : nullptr;
    // A copy of the input is large enough, because normalizing only drops bytes or replaces a run
    // of blanks by one space.
    xmlChar *out = dupStr(pubID);
    if (!out) {
        memoryError("allocating public ID");
        return nullptr;
    }
    xmlChar *w = out;
    bool pendingSpace = false;
    for (p = pubID; *p; ++p) {
        if (isBlankByte(*p)) {
            // The space is only noted here and written before the next non-blank byte. Leading
            // blanks are ignored because nothing has been written yet, and trailing ones are never
            // flushed: " a \t b " becomes "a b".
            pendingSpace = w != out;
            continue;
        }
        if (pendingSpace) *w++ = ' ';
        pendingSpace = false;
        *w++ = *p;
    }
    *w = 0;
    // Nothing but blanks: the copy is released and *owned stays NULL, so the caller has nothing to
    // free.
    if (w == out) {
        xmlFree(out);
        return nullptr;
    }
    *owned = out;
    return out;
}

// The comparison is case-sensitive and covers 13 bytes, the length of the prefix that unwrapUrn
// skips.
bool isUrn(const xmlChar *id) { return id && std::strncmp(cs(id), "urn:publicid:", 13) == 0; }

xmlChar *unwrapUrn(const xmlChar *urn) {
    if (!isUrn(urn)) return nullptr;
    // Each input byte yields at most two output bytes, so the bound is
    // checked once per step before writing.
    xmlChar buf[kMaxUrnLength + 2];
    size_t n = 0;
    // Decoding starts after the prefix. For example "urn:publicid:-:A+B" gives "-//A B": the colon
    // turns into two slashes and the plus into a space.
    const xmlChar *p = urn + 13;
    while (*p) {
        // A step starts with n at most 1999 and adds at most two bytes, so n can reach 2001, which
        // still lies inside the 2002-byte buffer.
        if (n >= kMaxUrnLength) {
            raise(XML_CATALOG_ERR_TOO_LONG, "Catalog URN too long: %.40s...\n", urn);
            return nullptr;
        }
        xmlChar c = *p;
        if (c == '+') {
            buf[n++] = ' ';
            p++;
        } else if (c == ':') {
            buf[n++] = '/';
            buf[n++] = '/';
            p++;
        } else if (c == ';') {
            buf[n++] = ':';
            buf[n++] = ':';
            p++;
        } else if (c == '%') {
            // Only these eight escapes are decoded, and only with upper-case hex digits; "%2F"
            // becomes "/", while "%2f" stays as written.
            static constexpr struct {
                char a, b, out;
            } kEscapes[] = {{'3', 'A', ':'}, {'3', 'B', ';'}, {'3', 'F', '?'}, {'2', '3', '#'},
                            {'2', '5', '%'}, {'2', '7', '\''}, {'2', 'B', '+'}, {'2', 'F', '/'}};
            char out = 0;
            // The tests are ordered so that p[2] is read only after p[1] matched a digit, so a '%'
            // at the very end of the string does not lead past the NUL.
            for (const auto &e : kEscapes)
                if (p[1] == e.a && p[1] && p[2] == e.b) out = e.out;
            if (out) {
                buf[n++] = static_cast<xmlChar>(out);
                p += 3;
            } else {
                // Not a known escape: the percent sign is kept and the bytes after it are handled
                // as ordinary input.
                buf[n++] = '%';
                p++;
            }
        } else {
            buf[n++] = c;
            p++;
        }
    }
    // Catches a last step that wrote two bytes from n = 1999. The input ended there, so the check
    // at the top of the loop did not run again.
    if (n > kMaxUrnLength) {
        raise(XML_CATALOG_ERR_TOO_LONG, "Catalog URN too long: %.40s...\n", urn);
        return nullptr;
    }
    xmlChar *r = dupBytes(buf, n);
    if (!r) memoryError("allocating public ID");
    return r;
}

}  // namespace ostrel::catalog

// --- seams --------------------------------------------------------------------------

namespace ostrel::seam {

// Returns which catalogs are allowed (none, global, document, all), not the public or system
// preference.
int catalogPreference() { return xmlCatalogGetDefaults(); }
xmlChar *catalogLocalResolve(void *catalogs, const xmlChar *pubID, const xmlChar *sysID) {
    return xmlCatalogLocalResolve(catalogs, pubID, sysID);
}
xmlChar *catalogResolve(const xmlChar *pubID, const xmlChar *sysID) {
    return xmlCatalogResolve(pubID, sysID);
}
xmlChar *catalogLocalResolveURI(void *catalogs, const xmlChar *uri) {
    return xmlCatalogLocalResolveURI(catalogs, uri);
}
xmlChar *catalogResolveURI(const xmlChar *uri) { return xmlCatalogResolveURI(uri); }
void *catalogAddLocal(void *catalogs, const xmlChar *url) { return xmlCatalogAddLocal(catalogs, url); }
void catalogFreeLocal(void *catalogs) { xmlCatalogFreeLocal(catalogs); }
void cleanupCatalogs() { xmlCatalogCleanup(); }

}  // namespace ostrel::seam

using namespace ostrel;
using namespace ostrel::catalog;

extern "C" {

// --- the default catalog -----------------------------------------------------------

void xmlInitializeCatalog(void) {
    // Fast path without the lock; every later call ends here until a cleanup clears the flag.
    if (gInitialized.load(std::memory_order_acquire)) return;
    xmlInitParser();
    Locked guard;
    // Another thread may have finished the setup while this one waited. The mutex already orders
    // the memory, so a relaxed load is enough.
    if (gInitialized.load(std::memory_order_relaxed)) return;
    // Only the presence of the variable counts, not its value.
    if (std::getenv("XML_DEBUG_CATALOG")) gDebug.store(1, std::memory_order_relaxed);
    // A default catalog can already exist if an earlier attempt failed for lack of memory and
    // xmlCatalogAdd or xmlLoadCatalog then made one. It is kept, not replaced.
    if (!gDefault) {
        const char *files = std::getenv("XML_CATALOG_FILES");
        if (!files) files = OSTREL_DEFAULT_CATALOG;
        xmlCatalogPtr c = newCatalogRecord(kXmlCatalogType, defaultPrefer());
        // Leaves gInitialized false, so the next call tries again.
        if (!c) return;
        bool ok = true;
        // Splits at blanks only, not at colons, so the variable can hold file: URLs. After a
        // failed append the later pieces are skipped, but the catalog is still installed with the
        // entries it has.
        splitList(files, [](xmlChar ch) { return isBlankByte(ch); }, [&](const xmlChar *piece) {
            if (ok && appendCatalogEntry(&c->xml, piece, defaultPrefer()) < 0) ok = false;
        });
        gDefault = c;
    }
    gInitialized.store(true, std::memory_order_release);
}

// Adds a catalog file to the default catalog. Returns 0 or -1.
int xmlLoadCatalog(const char *filename) {
    if (!filename) return -1;
    xmlInitializeCatalog();
    Locked guard;
    // Reached only when initialization could not allocate a default catalog. The file then becomes
    // the default, and its content decides between the XML and the SGML type.
    if (!gDefault) {
        gDefault = xmlLoadACatalog(filename);
        return gDefault ? 0 : -1;
    }
    if (gDefault->type == kXmlCatalogType)
        return appendCatalogEntry(&gDefault->xml, ux(filename), defaultPrefer());
    // An SGML default has no lazy entries, so the file is parsed into the existing table right
    // away. Keys already present win, and entries read before a syntax error stay although -1 is
    // returned.
    Owned<xmlChar> text(sgmlLoadFile(filename));
    if (!text) return -1;
    return sgmlParse(gDefault, text.get(), filename, false, 0);
}

void xmlLoadCatalogs(const char *pathlist) {
    if (!pathlist) return;
    // Colons separate as well as blanks, so "/a/x:/b/y" loads two files; a name that contains a
    // colon has to go to xmlLoadCatalog instead. Failures of single files are not reported.
    splitList(pathlist, [](xmlChar ch) { return isBlankByte(ch) || ch == ':'; },
              [](const xmlChar *piece) { xmlLoadCatalog(cs(piece)); });
}

void xmlCatalogCleanup(void) {
    Locked guard;
    // Nothing was set up, or a cleanup already ran, so repeated calls do no work.
    if (!gInitialized.load(std::memory_order_acquire) && !gDefault && !gCache) return;
    debugPrintf("Catalogs cleanup\n");
    // The default catalog first: its entries point into the cached lists.
    xmlFreeCatalog(gDefault);
    gDefault = nullptr;
    if (gCache) xmlHashFree(gCache, freeCachedList);
    gCache = nullptr;
    gDebug.store(0, std::memory_order_relaxed);
    // Cleared last. The next entry point that initializes reads the environment again; the
    // preference and the allowed-catalogs setting keep their values across a cleanup.
    gInitialized.store(false, std::memory_order_release);
}

xmlChar *xmlCatalogResolve(const xmlChar *pubID, const xmlChar *sysID) {
    // Taken before the default catalog is fetched and held for the whole lookup, so no other
    // thread can run a cleanup between the two steps. The other default-catalog calls below follow
    // the same pattern.
    Locked guard;
    return xmlACatalogResolve(defaultCatalog(), pubID, sysID);
}

xmlChar *xmlCatalogResolveSystem(const xmlChar *sysID) {
    Locked guard;
    return xmlACatalogResolveSystem(defaultCatalog(), sysID);
}

xmlChar *xmlCatalogResolvePublic(const xmlChar *pubID) {
    Locked guard;
    return xmlACatalogResolvePublic(defaultCatalog(), pubID);
}

xmlChar *xmlCatalogResolveURI(const xmlChar *URI) {
    Locked guard;
    return xmlACatalogResolveURI(defaultCatalog(), URI);
}

void xmlCatalogDump(FILE *out) {
    if (!out) return;
    Locked guard;
    xmlACatalogDump(defaultCatalog(), out);
}

int xmlCatalogAdd(const xmlChar *type, const xmlChar *orig, const xmlChar *replace) {
    xmlInitializeCatalog();
    Locked guard;
    // Without a default catalog only a "catalog" entry can start one; orig is then the file to use
    // and replace is ignored. Other types fall through to xmlACatalogAdd, which returns -1 for a
    // NULL catalog.
    if (!gDefault && xmlStrEqual(type, ux("catalog"))) {
        xmlCatalogPtr c = newCatalogRecord(kXmlCatalogType, defaultPrefer());
        if (!c) return -1;
        if (appendCatalogEntry(&c->xml, orig, defaultPrefer()) < 0) {
            xmlFreeCatalog(c);
            return -1;
        }
        gDefault = c;
        return 0;
    }
    return xmlACatalogAdd(gDefault, type, orig, replace);
}

int xmlCatalogRemove(const xmlChar *value) {
    Locked guard;
    return xmlACatalogRemove(defaultCatalog(), value);
}

int xmlCatalogConvert(void) {
    Locked guard;
    return xmlConvertSGMLCatalog(defaultCatalog());
}

void xmlCatalogSetDefaults(xmlCatalogsAllowed allow) {
    static const char *const kTexts[] = {"Disabling catalog usage\n", "Allowing only global catalogs\n",
                                         "Allowing only catalogs from the document\n",
                                         "Allowing all catalogs\n"};
    int v = static_cast<int>(allow);
    // Values outside the range leave the setting alone; they would also index past kTexts.
    if (v < XML_CATALOGS_NONE || v > XML_CATALOGS_ALL) return;
    debugPrintf("%s", kTexts[v]);
    gAllow.store(v, std::memory_order_relaxed);
}

xmlCatalogsAllowed xmlCatalogGetDefaults(void) {
    return static_cast<xmlCatalogsAllowed>(gAllow.load(std::memory_order_relaxed));
}

// Returns the previous preference, also when the new value is rejected. Catalogs that already
// exist keep the preference copied into them when they were created.
xmlCatalogPreference xmlCatalogSetDefaultPrefer(xmlCatalogPreference prefer) {
    int old = gPrefer.load(std::memory_order_relaxed);
    int v = static_cast<int>(prefer);
    // Only the two real preferences are stored: any other value would make
    // delegatePublic entries of new catalogs silently unusable.
    if (v == XML_CATALOG_PREFER_PUBLIC || v == XML_CATALOG_PREFER_SYSTEM) {
        debugPrintf(v == XML_CATALOG_PREFER_PUBLIC ? "Setting catalog preference to PUBLIC\n"
                                                   : "Setting catalog preference to SYSTEM\n");
        gPrefer.store(v, std::memory_order_relaxed);
    }
    return static_cast<xmlCatalogPreference>(old);
}

int xmlCatalogSetDebug(int level) {
    // Returns the previous level. Negative levels are stored as 0, and any other non-zero level
    // switches debugPrintf on.
    return gDebug.exchange(level < 0 ? 0 : level, std::memory_order_relaxed);
}

const xmlChar *xmlCatalogGetSystem(const xmlChar *sysID) {
    if (!gWarnedSystem.exchange(true))
        genericPrintf("Use of deprecated xmlCatalogGetSystem() call\n");
    if (!sysID) return nullptr;
    Locked guard;
    xmlCatalogPtr c = defaultCatalog();
    if (!c) return nullptr;
    // XML entries are asked first. A "stop" from them is turned into NULL, so the SGML table is
    // still tried afterwards.
    xmlChar *r = answer(listResolve(c->xml, nullptr, sysID));
    if (r) return intoThreadBuffer(r, true);
    // This pointer belongs to the table entry, so it is copied while the lock is held and is not
    // freed.
    return intoThreadBuffer(sgmlGetSystem(c->sgml, sysID), false);
}

const xmlChar *xmlCatalogGetPublic(const xmlChar *pubID) {
    if (!gWarnedPublic.exchange(true))
        genericPrintf("Use of deprecated xmlCatalogGetPublic() call\n");
    if (!pubID) return nullptr;
    Locked guard;
    xmlCatalogPtr c = defaultCatalog();
    if (!c) return nullptr;
    xmlChar *r = answer(listResolve(c->xml, pubID, nullptr));
    if (r) return intoThreadBuffer(r, true);
    return intoThreadBuffer(sgmlGetPublic(c->sgml, pubID), false);
}

// --- explicit catalogs ------------------------------------------------------------

xmlCatalogPtr xmlNewCatalog(int sgml) {
    return newCatalogRecord(sgml ? kSgmlCatalogType : kXmlCatalogType, defaultPrefer());
}

xmlCatalogPtr xmlLoadACatalog(const char *filename) {
    if (!filename) return nullptr;
    Owned<xmlChar> text(sgmlLoadFile(filename));
    if (!text) return nullptr;
    // Finds the first '<', '-' or ASCII letter to tell the formats apart. A leading byte order
    // mark is passed over; "<?xml" means XML, while "-- note --" or "PUBLIC" means SGML, as does a
    // text with none of these.
    const xmlChar *p = text.get();
    while (*p && *p != '<' && *p != '-' && !((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z')) p++;
    if (*p == '<') {
        xmlCatalogPtr c = newCatalogRecord(kXmlCatalogType, defaultPrefer());
        if (!c) return nullptr;
        // For XML the loaded text served only to detect the format. The catalog records the file
        // name, and the entries are read on first use.
        if (appendCatalogEntry(&c->xml, ux(filename), defaultPrefer()) < 0) {
            xmlFreeCatalog(c);
            return nullptr;
        }
        return c;
    }
    xmlCatalogPtr c = newCatalogRecord(kSgmlCatalogType, defaultPrefer());
    if (!c) return nullptr;
    // One syntax error discards the whole catalog, since it was made for this file alone.
    if (sgmlParse(c, text.get(), filename, false, 0) < 0) {
        xmlFreeCatalog(c);
        return nullptr;
    }
    return c;
}

xmlCatalogPtr xmlLoadSGMLSuperCatalog(const char *filename) {
    if (!filename) return nullptr;
    Owned<xmlChar> text(sgmlLoadFile(filename));
    if (!text) return nullptr;
    xmlCatalogPtr c = newCatalogRecord(kSgmlCatalogType, defaultPrefer());
    if (!c) return nullptr;
    // With super true, CATALOG statements become entries of the table instead of being followed.
    // The format is not detected: the text is always read as SGML.
    if (sgmlParse(c, text.get(), filename, true, 0) < 0) {
        xmlFreeCatalog(c);
        return nullptr;
    }
    return c;
}

// Takes no lock itself, so the caller must be the last user of the catalog. An entry lives either
// in the list or in the table, because sgmlConvert unlinks what it moves, so nothing is freed
// twice.
void xmlFreeCatalog(xmlCatalogPtr catal) {
    if (!catal) return;
    freeEntryList(catal->xml);
    if (catal->sgml)
        xmlHashFree(catal->sgml, [](void *p, const xmlChar *) {
            freeEntry(static_cast<xmlCatalogEntry *>(p));
        });
    xmlFree(catal);
}

int xmlConvertSGMLCatalog(xmlCatalogPtr catal) {
    if (!catal || catal->type != kSgmlCatalogType) return -1;
    Locked guard;
    return sgmlConvert(catal);
}

int xmlACatalogAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig,
                   const xmlChar *replace) {
    if (!catal) return -1;
    Locked guard;
    return catal->type == kXmlCatalogType ? xmlAdd(catal, type, orig, replace)
                                          : sgmlAdd(catal, type, orig, replace);
}

int xmlACatalogRemove(xmlCatalogPtr catal, const xmlChar *value) {
    if (!catal || !value) return -1;
    Locked guard;
    if (catal->type == kXmlCatalogType) return xmlRemove(catal, value);
    // Looked up first so that an unknown value gives -1. The match is exact against the table key,
    // and PUBLIC keys read from a file are stored in normalized form.
    if (!catal->sgml || !xmlHashLookup(catal->sgml, value)) return -1;
    xmlHashRemoveEntry(catal->sgml, value,
                       [](void *p, const xmlChar *) { freeEntry(static_cast<xmlCatalogEntry *>(p)); });
    return 1;
}

xmlChar *xmlACatalogResolve(xmlCatalogPtr catal, const xmlChar *pubID, const xmlChar *sysID) {
    if ((!pubID && !sysID) || !catal) return nullptr;
    if (pubID && sysID)
        debugPrintf("Resolve: pubID %s sysID %s\n", cs(pubID), cs(sysID));
    else if (pubID)
        debugPrintf("Resolve: pubID %s\n", cs(pubID));
    else
        debugPrintf("Resolve: sysID %s\n", cs(sysID));
    // The XML resolvers return a new string, so nothing is copied here. The SGML path below needs
    // the lock until its answer, which points into an entry, has been duplicated.
    if (catal->type == kXmlCatalogType) return answer(listResolve(catal->xml, pubID, sysID));
    Locked guard;
    // The public identifier wins over the system one, whatever the catalog's preference. Either
    // may be NULL, in which case its lookup simply finds nothing.
    const xmlChar *r = sgmlGetPublic(catal->sgml, pubID);
    if (!r) r = sgmlGetSystem(catal->sgml, sysID);
    return copyAnswer(r);
}

xmlChar *xmlACatalogResolveSystem(xmlCatalogPtr catal, const xmlChar *sysID) {
    if (!sysID || !catal) return nullptr;
    debugPrintf("Resolve sysID %s\n", cs(sysID));
    if (catal->type == kXmlCatalogType) return answer(listResolve(catal->xml, nullptr, sysID));
    Locked guard;
    return copyAnswer(sgmlGetSystem(catal->sgml, sysID));
}

xmlChar *xmlACatalogResolvePublic(xmlCatalogPtr catal, const xmlChar *pubID) {
    if (!pubID || !catal) return nullptr;
    debugPrintf("Resolve pubID %s\n", cs(pubID));
    if (catal->type == kXmlCatalogType) return answer(listResolve(catal->xml, pubID, nullptr));
    Locked guard;
    return copyAnswer(sgmlGetPublic(catal->sgml, pubID));
}

xmlChar *xmlACatalogResolveURI(xmlCatalogPtr catal, const xmlChar *URI) {
    if (!URI || !catal) return nullptr;
    debugPrintf("Resolve URI %s\n", cs(URI));
    if (catal->type == kXmlCatalogType) return answer(listResolveURI(catal->xml, URI));
    return nullptr;  // SGML catalogs map identifiers only
}

void xmlACatalogDump(xmlCatalogPtr catal, FILE *out) {
    if (!catal || !out) return;
    Locked guard;
    if (catal->type == kXmlCatalogType)
        xmlDump(catal->xml, out);
    else
        sgmlDump(catal->sgml, out);
}

// Returns 1 for empty, 0 for not empty, and -1 for a NULL catalog or a first entry that is not a
// catalog file. Only the first top-level entry is examined.
int xmlCatalogIsEmpty(xmlCatalogPtr catal) {
    if (!catal) return -1;
    Locked guard;
    if (catal->type == kXmlCatalogType) {
        xmlCatalogEntry *top = catal->xml;
        if (!top) return 1;
        if (top->type != kCatalog && top->type != kBrokenCatalog) return -1;
        // A catalog file is read on first use: read it now, or a freshly
        // loaded catalog would always look empty.
        fetchEntry(top);
        return top->children ? 0 : 1;
    }
    return !catal->sgml || xmlHashSize(catal->sgml) <= 0 ? 1 : 0;
}

// --- per-document catalogs ---------------------------------------------------------

void *xmlCatalogAddLocal(void *catalogs, const xmlChar *URL) {
    // A NULL URL or a failed allocation returns the list unchanged, so callers can assign the
    // result back without losing what they had.
    if (!URL) return catalogs;
    // Done first so that XML_DEBUG_CATALOG has taken effect before the debug line below.
    xmlInitializeCatalog();
    debugPrintf("Adding document catalog %s\n", cs(URL));
    xmlCatalogEntry *e = newEntry(kCatalog, nullptr, URL, nullptr, defaultPrefer(), nullptr);
    if (!e) return catalogs;
    // The first entry is itself the handle: a document's catalogs are a bare entry list, not an
    // xmlCatalog. Later ones go to the end, so the head, and with it the handle, stays the same.
    if (!catalogs) return e;
    auto *list = static_cast<xmlCatalogEntry *>(catalogs);
    xmlCatalogEntry *last = list;
    while (last->next) last = last->next;
    last->next = e;
    return list;
}

void xmlCatalogFreeLocal(void *catalogs) { freeEntryList(static_cast<xmlCatalogEntry *>(catalogs)); }

xmlChar *xmlCatalogLocalResolve(void *catalogs, const xmlChar *pubID, const xmlChar *sysID) {
    if ((!pubID && !sysID) || !catalogs) return nullptr;
    if (pubID && sysID)
        debugPrintf("Local Resolve: pubID %s sysID %s\n", cs(pubID), cs(sysID));
    else if (pubID)
        debugPrintf("Local Resolve: pubID %s\n", cs(pubID));
    else
        debugPrintf("Local Resolve: sysID %s\n", cs(sysID));
    // A "stop" result reaches the caller as NULL, just like a plain miss.
    return answer(listResolve(static_cast<xmlCatalogEntry *>(catalogs), pubID, sysID));
}

xmlChar *xmlCatalogLocalResolveURI(void *catalogs, const xmlChar *URI) {
    if (!URI || !catalogs) return nullptr;
    debugPrintf("Resolve URI %s\n", orNull(URI));
    return answer(listResolveURI(static_cast<xmlCatalogEntry *>(catalogs), URI));
}

}  // extern "C"
