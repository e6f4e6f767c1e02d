/* ostrel: UTF-8 strings and XML character classes. */
#ifndef OSTREL_STRINGS_H
#define OSTREL_STRINGS_H

#include <ostrel/version.h>
#include <stdarg.h>

OSTREL_BEGIN_DECLS

/* All text inside the library is UTF-8 held in zero-terminated arrays of
 * xmlChar. */
typedef unsigned char xmlChar;

/* Casts a C string literal to an xmlChar string. */
#define BAD_CAST (xmlChar *)

OSTREL_END_DECLS

#endif /* OSTREL_STRINGS_H */
