/* ostrel: version numbers, feature macros and the export macros every
 * public header uses. */
#ifndef OSTREL_VERSION_H
#define OSTREL_VERSION_H

/* Version of the headers the caller compiles against. */
#define OSTREL_DOTTED_VERSION "2.10.3"
#define OSTREL_VERSION 21003
#define OSTREL_VERSION_STRING "21003"
#define OSTREL_VERSION_EXTRA ""

/* Checks at run time that the library matches the headers. */
#define OSTREL_TEST_VERSION xmlCheckVersion(OSTREL_VERSION);

/* Export macros.  Every public function is declared with XMLPUBFUN and
 * every public variable with XMLPUBVAR; nothing else leaves the library. */
#if defined(__GNUC__) || defined(__clang__)
#define XMLPUBFUN __attribute__((visibility("default")))
#define XMLPUBVAR extern __attribute__((visibility("default")))
#else
#define XMLPUBFUN
#define XMLPUBVAR extern
#endif
#define XMLCALL
#define XMLCDECL

#if defined(__GNUC__) && !defined(__clang__)
#define OSTREL_ATTR_FORMAT(fmt, args) __attribute__((__format__(__printf__, fmt, args)))
#elif defined(__clang__)
#define OSTREL_ATTR_FORMAT(fmt, args) __attribute__((__format__(__printf__, fmt, args)))
#else
#define OSTREL_ATTR_FORMAT(fmt, args)
#endif

#ifdef __cplusplus
#define OSTREL_BEGIN_DECLS extern "C" {
#define OSTREL_END_DECLS }
#else
#define OSTREL_BEGIN_DECLS
#define OSTREL_END_DECLS
#endif

#endif /* OSTREL_VERSION_H */
