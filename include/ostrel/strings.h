/** @file
 * UTF-8 strings and the XML character classes.  The string functions
 * accept NULL and return NULL, 0 or -1 for it.  Returned xmlChar * strings
 * are new; the caller frees them with xmlFree. */
#ifndef OSTREL_STRINGS_H
#define OSTREL_STRINGS_H

#include <ostrel/version.h>
#include <stdarg.h>

OSTREL_BEGIN_DECLS

/** All text inside the library is UTF-8 held in zero-terminated arrays of
 * xmlChar. */
typedef unsigned char xmlChar;

/** Casts a C string literal to an xmlChar string. */
#define BAD_CAST (xmlChar *)

/** Copies of a string (the n forms: of len bytes, the Char forms from a
 * char string).  The copies come from xmlMallocAtomic and are released with
 * xmlFree; NULL for NULL, a negative len or on allocation failure. @{ */
OSTREL_PUBFUN xmlChar *xmlStrdup(const xmlChar *cur);
OSTREL_PUBFUN xmlChar *xmlStrndup(const xmlChar *cur, int len);
OSTREL_PUBFUN xmlChar *xmlCharStrdup(const char *cur);
OSTREL_PUBFUN xmlChar *xmlCharStrndup(const char *cur, int len);
/** @} */
/** The length in bytes; 0 for NULL. */
OSTREL_PUBFUN int xmlStrlen(const xmlChar *str);
/** A copy of len bytes from byte offset start; NULL when start reaches the
 * end.  The copy stops at the terminator when len runs past it. */
OSTREL_PUBFUN xmlChar *xmlStrsub(const xmlChar *str, int start, int len);

/** Compare two strings (the n forms over at most len bytes): 0 when equal,
 * else the difference of the first differing bytes; NULL sorts first.  The
 * case-insensitive forms fold the ASCII letters only. @{ */
OSTREL_PUBFUN int xmlStrcmp(const xmlChar *str1, const xmlChar *str2);
OSTREL_PUBFUN int xmlStrncmp(const xmlChar *str1, const xmlChar *str2, int len);
OSTREL_PUBFUN int xmlStrcasecmp(const xmlChar *str1, const xmlChar *str2);
OSTREL_PUBFUN int xmlStrncasecmp(const xmlChar *str1, const xmlChar *str2, int len);
/** @} */
/** 1 when both strings are equal (or the same pointer), else 0. */
OSTREL_PUBFUN int xmlStrEqual(const xmlChar *str1, const xmlChar *str2);
/** 1 when str is exactly pref ':' name (or name when pref is NULL), else 0. */
OSTREL_PUBFUN int xmlStrQEqual(const xmlChar *pref, const xmlChar *name, const xmlChar *str);

/** The first byte of str equal to val (never the terminator), or NULL. */
OSTREL_PUBFUN const xmlChar *xmlStrchr(const xmlChar *str, xmlChar val);
/** The first occurrence of val in str (the case form folds ASCII letters),
 * str itself for an empty val, NULL when there is none. @{ */
OSTREL_PUBFUN const xmlChar *xmlStrstr(const xmlChar *str, const xmlChar *val);
OSTREL_PUBFUN const xmlChar *xmlStrcasestr(const xmlChar *str, const xmlChar *val);
/** @} */

/** Concatenating.  xmlStrcat and xmlStrncat resize cur (which must not be
 * used afterwards) and return the result, NULL on failure; xmlStrncatNew
 * always returns a new string (len < 0: all of str2), or NULL on failure. @{ */
OSTREL_PUBFUN xmlChar *xmlStrcat(xmlChar *cur, const xmlChar *add);
OSTREL_PUBFUN xmlChar *xmlStrncat(xmlChar *cur, const xmlChar *add, int len);
OSTREL_PUBFUN xmlChar *xmlStrncatNew(const xmlChar *str1, const xmlChar *str2, int len);
/** @} */

/** Formatting into buf of len bytes (len >= 1, else -1); the result is
 * always terminated; returns the length the whole output would have. @{ */
OSTREL_PUBFUN int xmlStrPrintf(xmlChar *buf, int len, const char *msg, ...) OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlStrVPrintf(xmlChar *buf, int len, const char *msg, va_list ap)
    OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** Doubles every '%' of *msg so the text can serve as a format; replaces
 * *msg by the new string (freeing the old) and returns it.  NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlEscapeFormatString(xmlChar **msg);

/** The byte length of the UTF-8 sequence starting at utf, from its first
 * byte; -1 for NULL or a byte that cannot start a sequence. */
OSTREL_PUBFUN int xmlUTF8Size(const xmlChar *utf);
/** Decodes the character at utf; on entry *len holds the bytes available,
 * on return the bytes used.  The code point, or -1 (and *len 0) for an
 * invalid or cut sequence. */
OSTREL_PUBFUN int xmlGetUTF8Char(const unsigned char *utf, int *len);
/** 1 when the whole string is valid UTF-8, else 0. */
OSTREL_PUBFUN int xmlCheckUTF8(const unsigned char *utf);
/** The length in characters; -1 for NULL or invalid UTF-8. */
OSTREL_PUBFUN int xmlUTF8Strlen(const xmlChar *utf);
/** The byte length of the first len characters. */
OSTREL_PUBFUN int xmlUTF8Strsize(const xmlChar *utf, int len);
/** A copy of the first len characters; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlUTF8Strndup(const xmlChar *utf, int len);
/** A pointer to the character at index pos (inside utf), or NULL when the
 * string is shorter or invalid. */
OSTREL_PUBFUN const xmlChar *xmlUTF8Strpos(const xmlChar *utf, int pos);
/** The character index of the first occurrence of the character utfchar,
 * or -1. */
OSTREL_PUBFUN int xmlUTF8Strloc(const xmlChar *utf, const xmlChar *utfchar);
/** A copy of len characters from character index start; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlUTF8Strsub(const xmlChar *utf, int start, int len);
/** Compares the first character of utf1 with the start of utf2: 0 when
 * equal, like xmlStrncmp otherwise. */
OSTREL_PUBFUN int xmlUTF8Charcmp(const xmlChar *utf1, const xmlChar *utf2);

/** Writes a code point as UTF-8 into out (room for 4 bytes); the number of
 * bytes written, 0 on failure.  xmlCopyChar ignores its first argument. @{ */
OSTREL_PUBFUN int xmlCopyCharMultiByte(xmlChar *out, int val);
OSTREL_PUBFUN int xmlCopyChar(int len, xmlChar *out, int val);
/** @} */

/** A range of code points below U+10000. */
typedef struct _xmlCharShortRange xmlCharShortRange;
/** Pointer to a short range. */
typedef xmlCharShortRange *xmlCharShortRangePtr;
/** Short range record. */
struct _xmlCharShortRange {
    unsigned short low; /**< first code point */
    unsigned short high; /**< last code point (inclusive) */
};

/** A range of code points from U+10000 on. */
typedef struct _xmlCharLongRange xmlCharLongRange;
/** Pointer to a long range. */
typedef xmlCharLongRange *xmlCharLongRangePtr;
/** Long range record. */
struct _xmlCharLongRange {
    unsigned int low; /**< first code point */
    unsigned int high; /**< last code point (inclusive) */
};

/** Character classes of XML 1.0.  A range group holds the inclusive,
 * sorted, non-overlapping ranges of a class at and above U+0100. */
typedef struct _xmlCharRangeGroup xmlCharRangeGroup;
/** Pointer to a range group. */
typedef xmlCharRangeGroup *xmlCharRangeGroupPtr;
/** Range group record. */
struct _xmlCharRangeGroup {
    int shortCount; /**< number of short ranges */
    int longCount; /**< number of long ranges */
    const xmlCharShortRange *shortRanges; /**< the ranges below U+10000 */
    const xmlCharLongRange *longRanges; /**< the ranges from U+10000 on */
};

/** The ranges of the BaseChar, Char, CombiningChar, Digit, Extender and
 * Ideographic classes of XML 1.0 from U+0100 on. @{ */
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsBaseCharGroup;
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsCharGroup;
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsCombiningGroup;
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsDigitGroup;
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsExtenderGroup;
OSTREL_PUBVAR const xmlCharRangeGroup xmlIsIdeographicGroup;
/** @} */
/** 1 for a PubidChar byte, 0 otherwise. */
OSTREL_PUBVAR const unsigned char xmlIsPubidChar_tab[256];

/** 1 when ch lies in one of the group's ranges; 0 for a NULL group. */
OSTREL_PUBFUN int xmlCharInRange(unsigned int ch, const xmlCharRangeGroup *group);
/** 1 when the code point belongs to the class (BaseChar, blank, Char,
 * CombiningChar, Digit, Extender, Ideographic, PubidChar), else 0. @{ */
OSTREL_PUBFUN int xmlIsBaseChar(unsigned int ch);
OSTREL_PUBFUN int xmlIsBlank(unsigned int ch);
OSTREL_PUBFUN int xmlIsChar(unsigned int ch);
OSTREL_PUBFUN int xmlIsCombining(unsigned int ch);
OSTREL_PUBFUN int xmlIsDigit(unsigned int ch);
OSTREL_PUBFUN int xmlIsExtender(unsigned int ch);
OSTREL_PUBFUN int xmlIsIdeographic(unsigned int ch);
OSTREL_PUBFUN int xmlIsPubidChar(unsigned int ch);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_STRINGS_H */
