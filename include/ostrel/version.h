/** @file
 * Version numbers and the export macros every public header uses. */
#ifndef OSTREL_VERSION_H
#define OSTREL_VERSION_H

/** Version of the headers the caller compiles against, as "major.minor.micro". */
#define OSTREL_DOTTED_VERSION "2.10.3"
/** The same as a number: major * 10000 + minor * 100 + micro. */
#define OSTREL_VERSION 21003
/** OSTREL_VERSION as a string. */
#define OSTREL_VERSION_STRING "21003"
/** Extra version text (empty). */
#define OSTREL_VERSION_EXTRA ""

/** Checks at run time that the library matches the headers. */
#define OSTREL_TEST_VERSION xmlCheckVersion(OSTREL_VERSION);

/** @def OSTREL_PUBFUN
 * Marks a public function; nothing else leaves the library. */
/** @def OSTREL_PUBVAR
 * Marks a public variable (extern). */
/** @def OSTREL_ATTR_FORMAT
 * Lets the compiler check printf-style arguments: fmt is the position of
 * the format, args that of the first argument. */
/** @def OSTREL_BEGIN_DECLS
 * Opens C linkage for the declarations of a header in C++. */
/** @def OSTREL_END_DECLS
 * Closes C linkage. */
#if defined(__GNUC__) || defined(__clang__)
#define OSTREL_PUBFUN __attribute__((visibility("default")))
#define OSTREL_PUBVAR extern __attribute__((visibility("default")))
#else
#define OSTREL_PUBFUN
#define OSTREL_PUBVAR extern
#endif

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
