/** @file
 * Hash tables keyed by one to three strings.  A table maps a key of one,
 * two or three strings (the second and third may be NULL, which matches
 * only NULL) to an untyped payload.  A table tied to a dictionary keeps its
 * key strings there; otherwise it owns copies.  One thread at a time uses
 * a given table. */
#ifndef OSTREL_HASH_H
#define OSTREL_HASH_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/dict.h>

OSTREL_BEGIN_DECLS

/** Frees a payload; name is the entry's first key string. */
typedef void (*xmlHashDeallocator)(void *payload, const xmlChar *name);
/** Returns a copy of a payload for xmlHashCopy. */
typedef void *(*xmlHashCopier)(void *payload, const xmlChar *name);
/** Called for each entry by xmlHashScan with the caller's data. */
typedef void (*xmlHashScanner)(void *payload, void *data, const xmlChar *name);
/** Called for each entry by xmlHashScanFull with all three key strings. */
typedef void (*xmlHashScannerFull)(void *payload, void *data, const xmlChar *name,
                                   const xmlChar *name2, const xmlChar *name3);

/** New empty table sized for about size entries (a default below 1); the
 * caller frees it with xmlHashFree; NULL on allocation failure. */
OSTREL_PUBFUN xmlHashTablePtr xmlHashCreate(int size);
/** As xmlHashCreate, with the key strings interned in dict (referenced). */
OSTREL_PUBFUN xmlHashTablePtr xmlHashCreateDict(int size, xmlDictPtr dict);
/** Frees the table, calling dealloc on every non-NULL payload if given. */
OSTREL_PUBFUN void xmlHashFree(xmlHashTablePtr table, xmlHashDeallocator dealloc);
/** Deallocator that releases the payload with xmlFree. */
OSTREL_PUBFUN void xmlHashDefaultDeallocator(void *payload, const xmlChar *name);

/** Adds an entry: 0, or -1 on bad arguments, an existing key (the payload
 * is then not taken) or allocation failure. @{ */
OSTREL_PUBFUN int xmlHashAddEntry(xmlHashTablePtr table, const xmlChar *name, void *userdata);
OSTREL_PUBFUN int xmlHashAddEntry2(xmlHashTablePtr table, const xmlChar *name,
                               const xmlChar *name2, void *userdata);
OSTREL_PUBFUN int xmlHashAddEntry3(xmlHashTablePtr table, const xmlChar *name,
                               const xmlChar *name2, const xmlChar *name3, void *userdata);
/** @} */

/** Replaces the payload of an existing key (calling dealloc on the old one
 * if given) or adds the entry: 0, or -1 on failure. @{ */
OSTREL_PUBFUN int xmlHashUpdateEntry(xmlHashTablePtr table, const xmlChar *name,
                                 void *userdata, xmlHashDeallocator dealloc);
OSTREL_PUBFUN int xmlHashUpdateEntry2(xmlHashTablePtr table, const xmlChar *name,
                                  const xmlChar *name2, void *userdata,
                                  xmlHashDeallocator dealloc);
OSTREL_PUBFUN int xmlHashUpdateEntry3(xmlHashTablePtr table, const xmlChar *name,
                                  const xmlChar *name2, const xmlChar *name3,
                                  void *userdata, xmlHashDeallocator dealloc);
/** @} */

/** Removes an entry, calling dealloc on its payload if given: 0, or -1 if
 * the key is absent. @{ */
OSTREL_PUBFUN int xmlHashRemoveEntry(xmlHashTablePtr table, const xmlChar *name,
                                 xmlHashDeallocator dealloc);
OSTREL_PUBFUN int xmlHashRemoveEntry2(xmlHashTablePtr table, const xmlChar *name,
                                  const xmlChar *name2, xmlHashDeallocator dealloc);
OSTREL_PUBFUN int xmlHashRemoveEntry3(xmlHashTablePtr table, const xmlChar *name,
                                  const xmlChar *name2, const xmlChar *name3,
                                  xmlHashDeallocator dealloc);
/** @} */

/** The payload stored under the key (still owned by the table), or NULL. @{ */
OSTREL_PUBFUN void *xmlHashLookup(xmlHashTablePtr table, const xmlChar *name);
OSTREL_PUBFUN void *xmlHashLookup2(xmlHashTablePtr table, const xmlChar *name,
                               const xmlChar *name2);
OSTREL_PUBFUN void *xmlHashLookup3(xmlHashTablePtr table, const xmlChar *name,
                               const xmlChar *name2, const xmlChar *name3);
/** @} */

/** As the lookups, each key component given as prefix ":" name (name alone
 * where the prefix is NULL); finds entries added under the joined text. @{ */
OSTREL_PUBFUN void *xmlHashQLookup(xmlHashTablePtr table, const xmlChar *prefix,
                               const xmlChar *name);
OSTREL_PUBFUN void *xmlHashQLookup2(xmlHashTablePtr table, const xmlChar *prefix,
                                const xmlChar *name, const xmlChar *prefix2,
                                const xmlChar *name2);
OSTREL_PUBFUN void *xmlHashQLookup3(xmlHashTablePtr table, const xmlChar *prefix,
                                const xmlChar *name, const xmlChar *prefix2,
                                const xmlChar *name2, const xmlChar *prefix3,
                                const xmlChar *name3);
/** @} */

/** A new table (without dictionary) holding copies of every key, with the
 * payloads made by copier; the caller frees it with xmlHashFree; NULL on
 * bad arguments or allocation failure. */
OSTREL_PUBFUN xmlHashTablePtr xmlHashCopy(xmlHashTablePtr table, xmlHashCopier copier);
/** Number of entries, or -1 for NULL. */
OSTREL_PUBFUN int xmlHashSize(xmlHashTablePtr table);

/** Calls the scanner for every entry with a non-NULL payload.  The scanner
 * may remove the entry it receives. @{ */
OSTREL_PUBFUN void xmlHashScan(xmlHashTablePtr table, xmlHashScanner f, void *data);
OSTREL_PUBFUN void xmlHashScanFull(xmlHashTablePtr table, xmlHashScannerFull f, void *data);
/** @} */
/** As xmlHashScan and xmlHashScanFull, restricted to the entries whose
 * components equal each non-NULL filter argument. @{ */
OSTREL_PUBFUN void xmlHashScan3(xmlHashTablePtr table, const xmlChar *name,
                            const xmlChar *name2, const xmlChar *name3,
                            xmlHashScanner f, void *data);
OSTREL_PUBFUN void xmlHashScanFull3(xmlHashTablePtr table, const xmlChar *name,
                                const xmlChar *name2, const xmlChar *name3,
                                xmlHashScannerFull f, void *data);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_HASH_H */
