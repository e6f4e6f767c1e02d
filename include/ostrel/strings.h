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

/* Copying and measuring.  Lengths count bytes.  The copies come from
 * xmlMallocAtomic and are released with xmlFree. */
XMLPUBFUN xmlChar *xmlStrdup(const xmlChar *cur);
XMLPUBFUN xmlChar *xmlStrndup(const xmlChar *cur, int len);
XMLPUBFUN xmlChar *xmlCharStrdup(const char *cur);
XMLPUBFUN xmlChar *xmlCharStrndup(const char *cur, int len);
XMLPUBFUN int xmlStrlen(const xmlChar *str);
/* len bytes from byte offset start; NULL when start reaches the end.  The
 * copy stops at the terminator when len runs past it. */
XMLPUBFUN xmlChar *xmlStrsub(const xmlChar *str, int start, int len);

/* Comparing.  Case-insensitive forms fold the ASCII letters only. */
XMLPUBFUN int xmlStrcmp(const xmlChar *str1, const xmlChar *str2);
XMLPUBFUN int xmlStrncmp(const xmlChar *str1, const xmlChar *str2, int len);
XMLPUBFUN int xmlStrcasecmp(const xmlChar *str1, const xmlChar *str2);
XMLPUBFUN int xmlStrncasecmp(const xmlChar *str1, const xmlChar *str2, int len);
XMLPUBFUN int xmlStrEqual(const xmlChar *str1, const xmlChar *str2);
/* 1 when str is exactly pref ':' name (or name when pref is NULL). */
XMLPUBFUN int xmlStrQEqual(const xmlChar *pref, const xmlChar *name, const xmlChar *str);

/* Searching. */
XMLPUBFUN const xmlChar *xmlStrchr(const xmlChar *str, xmlChar val);
XMLPUBFUN const xmlChar *xmlStrstr(const xmlChar *str, const xmlChar *val);
XMLPUBFUN const xmlChar *xmlStrcasestr(const xmlChar *str, const xmlChar *val);

/* Concatenating.  xmlStrcat and xmlStrncat resize cur (which must not be
 * used afterwards) and return the result; xmlStrncatNew always returns a
 * new string, or NULL on failure. */
XMLPUBFUN xmlChar *xmlStrcat(xmlChar *cur, const xmlChar *add);
XMLPUBFUN xmlChar *xmlStrncat(xmlChar *cur, const xmlChar *add, int len);
XMLPUBFUN xmlChar *xmlStrncatNew(const xmlChar *str1, const xmlChar *str2, int len);

/* Formatting into buf of len bytes (len >= 1, else -1); the result is
 * always terminated; returns the length the whole output would have. */
XMLPUBFUN int xmlStrPrintf(xmlChar *buf, int len, const char *msg, ...) OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlStrVPrintf(xmlChar *buf, int len, const char *msg, va_list ap)
    OSTREL_ATTR_FORMAT(3, 0);
/* Doubles every '%' of *msg so the text can serve as a format; replaces
 * *msg by the new string (freeing the old) and returns it. */
XMLPUBFUN xmlChar *xmlEscapeFormatString(xmlChar **msg);

/* UTF-8.  Counts are in characters. */
XMLPUBFUN int xmlUTF8Size(const xmlChar *utf);
XMLPUBFUN int xmlGetUTF8Char(const unsigned char *utf, int *len);
XMLPUBFUN int xmlCheckUTF8(const unsigned char *utf);
XMLPUBFUN int xmlUTF8Strlen(const xmlChar *utf);
XMLPUBFUN int xmlUTF8Strsize(const xmlChar *utf, int len);
XMLPUBFUN xmlChar *xmlUTF8Strndup(const xmlChar *utf, int len);
XMLPUBFUN const xmlChar *xmlUTF8Strpos(const xmlChar *utf, int pos);
XMLPUBFUN int xmlUTF8Strloc(const xmlChar *utf, const xmlChar *utfchar);
XMLPUBFUN xmlChar *xmlUTF8Strsub(const xmlChar *utf, int start, int len);
XMLPUBFUN int xmlUTF8Charcmp(const xmlChar *utf1, const xmlChar *utf2);

/* Writes a code point as UTF-8 into out (room for 4 bytes); the number of
 * bytes written, 0 on failure.  xmlCopyChar ignores its first argument. */
XMLPUBFUN int xmlCopyCharMultiByte(xmlChar *out, int val);
XMLPUBFUN int xmlCopyChar(int len, xmlChar *out, int val);

/* Character classes of XML 1.0.  A range group holds the inclusive,
 * sorted, non-overlapping ranges of a class at and above U+0100. */
typedef struct _xmlCharShortRange xmlCharShortRange;
typedef xmlCharShortRange *xmlCharShortRangePtr;
struct _xmlCharShortRange {
    unsigned short low;
    unsigned short high;
};

typedef struct _xmlCharLongRange xmlCharLongRange;
typedef xmlCharLongRange *xmlCharLongRangePtr;
struct _xmlCharLongRange {
    unsigned int low;
    unsigned int high;
};

typedef struct _xmlCharRangeGroup xmlCharRangeGroup;
typedef xmlCharRangeGroup *xmlCharRangeGroupPtr;
struct _xmlCharRangeGroup {
    int shortCount;
    int longCount;
    const xmlCharShortRange *shortRanges;
    const xmlCharLongRange *longRanges;
};

XMLPUBVAR const xmlCharRangeGroup xmlIsBaseCharGroup;
XMLPUBVAR const xmlCharRangeGroup xmlIsCharGroup;
XMLPUBVAR const xmlCharRangeGroup xmlIsCombiningGroup;
XMLPUBVAR const xmlCharRangeGroup xmlIsDigitGroup;
XMLPUBVAR const xmlCharRangeGroup xmlIsExtenderGroup;
XMLPUBVAR const xmlCharRangeGroup xmlIsIdeographicGroup;
/* 1 for a PubidChar byte, 0 otherwise. */
XMLPUBVAR const unsigned char xmlIsPubidChar_tab[256];

/* 1 when ch lies in one of the group's ranges; 0 for a NULL group. */
XMLPUBFUN int xmlCharInRange(unsigned int ch, const xmlCharRangeGroup *group);
XMLPUBFUN int xmlIsBaseChar(unsigned int ch);
XMLPUBFUN int xmlIsBlank(unsigned int ch);
XMLPUBFUN int xmlIsChar(unsigned int ch);
XMLPUBFUN int xmlIsCombining(unsigned int ch);
XMLPUBFUN int xmlIsDigit(unsigned int ch);
XMLPUBFUN int xmlIsExtender(unsigned int ch);
XMLPUBFUN int xmlIsIdeographic(unsigned int ch);
XMLPUBFUN int xmlIsPubidChar(unsigned int ch);

OSTREL_END_DECLS

#endif /* OSTREL_STRINGS_H */
