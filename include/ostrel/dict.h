/** @file
 * The string-interning dictionary.  A dictionary interns strings: equal
 * strings looked up in the same dictionary come back as the same pointer,
 * valid until the dictionary is destroyed.  Dictionaries are shared by
 * reference count; one thread at a time may look strings up in a given
 * dictionary. */
#ifndef OSTREL_DICT_H
#define OSTREL_DICT_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <stddef.h>

OSTREL_BEGIN_DECLS

/** Module set-up and tear-down.  xmlInitializeDict does nothing and returns
 * 0; __xmlInitializeDict sets up the process-wide state (returns 1 once it
 * is ready, 0 on failure); xmlDictCleanup releases it. @{ */
OSTREL_PUBFUN int xmlInitializeDict(void);
OSTREL_PUBFUN int __xmlInitializeDict(void);
OSTREL_PUBFUN void xmlDictCleanup(void);
/** @} */

/** Next value of the process-wide pseudo-random generator (seeds). */
OSTREL_PUBFUN int __xmlRandom(void);

/** New empty dictionary with one reference; the caller drops it with
 * xmlDictFree; NULL on failure. */
OSTREL_PUBFUN xmlDictPtr xmlDictCreate(void);
/** New dictionary layered over sub, whose strings it finds without copying
 * them; takes a reference on sub.  NULL on failure. */
OSTREL_PUBFUN xmlDictPtr xmlDictCreateSub(xmlDictPtr sub);
/** Adds a holder: 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlDictReference(xmlDictPtr dict);
/** Drops a holder; the last one frees the dictionary and its strings. */
OSTREL_PUBFUN void xmlDictFree(xmlDictPtr dict);

/** Interns the first len bytes of name (len < 0: the whole string) and
 * returns the stored, zero-terminated copy, owned by the dictionary; NULL
 * on bad arguments, over the limit, or on allocation failure. */
OSTREL_PUBFUN const xmlChar *xmlDictLookup(xmlDictPtr dict, const xmlChar *name, int len);
/** As xmlDictLookup, but never inserts: NULL when the string is absent. */
OSTREL_PUBFUN const xmlChar *xmlDictExists(xmlDictPtr dict, const xmlChar *name, int len);
/** Interns prefix ":" name (name alone for a NULL prefix).  The result is
 * the same pointer xmlDictLookup returns for the joined text. */
OSTREL_PUBFUN const xmlChar *xmlDictQLookup(xmlDictPtr dict, const xmlChar *prefix,
                                        const xmlChar *name);
/** 1 if str is a string of dict (or of its sub-dictionaries), 0 if not,
 * -1 for NULL arguments. */
OSTREL_PUBFUN int xmlDictOwns(xmlDictPtr dict, const xmlChar *str);
/** Number of strings, including those of the sub-dictionary; -1 for NULL. */
OSTREL_PUBFUN int xmlDictSize(xmlDictPtr dict);
/** Sets the byte limit (0: none) and returns the previous one.  Strings of
 * the limit's length or longer are refused, and no storage is added once
 * the storage already held exceeds the limit. */
OSTREL_PUBFUN size_t xmlDictSetLimit(xmlDictPtr dict, size_t limit);
/** Bytes of string storage held by the dictionary itself. */
OSTREL_PUBFUN size_t xmlDictGetUsage(xmlDictPtr dict);

OSTREL_END_DECLS

#endif /* OSTREL_DICT_H */
