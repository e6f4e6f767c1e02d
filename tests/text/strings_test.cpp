// Strings, UTF-8 and the XML character classes.
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/strings.h>

#include <climits>
#include <cstring>
#include <string>

#include "alloc_fail.hpp"
#include "text/chars.hpp"
#include "text/utf8.hpp"

namespace {

// The result points at a literal, so it must not be freed or handed to a function that may
// reallocate or free its argument.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// A null pointer becomes visible text, so a missing result shows up as a failed comparison and not
// as a crash.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

// Takes ownership of a library string and returns its text.
std::string take(xmlChar *s) {
    // The text has to be copied before the string is freed. A null result comes through as
    // "<null>" and fails whatever comparison follows.
    std::string r = S(s);
    xmlFree(s);
    return r;
}

// Reduces a comparison result to -1, 0 or 1, for the checks where the direction matters and the
// exact byte difference does not.
int sign(int v) { return (v > 0) - (v < 0); }

/* ---- copying ------------------------------------------------------------- */

TEST(Strings, DuplicatesCopyExactlyAndRejectBadArguments) {
    EXPECT_EQ(xmlStrdup(nullptr), nullptr);
    // A negative count is refused, while a count of zero further down gives an empty string that
    // the caller has to free.
    EXPECT_EQ(xmlStrndup(X("abc"), -1), nullptr);
    EXPECT_EQ(xmlStrndup(nullptr, 2), nullptr);
    EXPECT_EQ(take(xmlStrdup(X("hello"))), "hello");
    EXPECT_EQ(take(xmlStrndup(X("hello"), 3)), "hel");
    EXPECT_EQ(take(xmlStrndup(X("hello"), 0)), "");
    // xmlStrndup copies zero bytes like any other byte.
    xmlChar *p = xmlStrndup(X("a\0b"), 3);
    ASSERT_NE(p, nullptr);
    // Compares four bytes: the three that were copied, the zero in the middle among them, and the
    // terminator added after them. A string comparison would stop at the first zero.
    EXPECT_EQ(std::memcmp(p, "a\0b\0", 4), 0);
    xmlFree(p);
    // xmlCharStrndup stops at the source terminator but keeps the size.
    p = xmlCharStrndup("ab", 6);
    ASSERT_NE(p, nullptr);
    // Seven bytes are checked: the two letters, four zeros that fill the requested size of six,
    // and the terminator.
    EXPECT_EQ(std::memcmp(p, "ab\0\0\0\0\0", 7), 0);
    xmlFree(p);
    EXPECT_EQ(take(xmlCharStrdup("xyz")), "xyz");
    EXPECT_EQ(xmlCharStrdup(nullptr), nullptr);
}

TEST(Strings, LengthOfNullIsZero) {
    // Null and the empty string give the same length, so a length of zero does not tell them
    // apart.
    EXPECT_EQ(xmlStrlen(nullptr), 0);
    EXPECT_EQ(xmlStrlen(X("")), 0);
    EXPECT_EQ(xmlStrlen(X("abcd")), 4);
}

TEST(Strings, SubstringStopsAtTheTerminator) {
    // A start at or past the terminator gives NULL, as {"abc", 3, 1} shows, and so does a negative
    // start or length. A length of zero inside the string gives an empty string. With start 2 and
    // length INT_MAX, the sum of the two would not fit an int.
    struct Case {
        const char *s;
        int start, len;
        const char *want;  // nullptr: NULL result
    } cases[] = {
        {"abc", 1, 2, "bc"},   {"abc", 0, 3, "abc"}, {"abc", 0, 0, ""},
        {"abc", 3, 1, nullptr}, {"abc", 4, 0, nullptr}, {"abc", -1, 1, nullptr},
        {"abc", 1, -1, nullptr},
        // The length runs past the end: the copy ends at the terminator
        // instead of reading beyond it.
        {"abc", 1, 10, "bc"},  {"abc", 2, INT_MAX, "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.s) + " " + std::to_string(c.start) + " " + std::to_string(c.len));
        // A heap copy of exactly the string's size lets the sanitizer see
        // any read past it.
        xmlChar *src = xmlStrdup(X(c.s));
        xmlChar *r = xmlStrsub(src, c.start, c.len);
        // A wanted string goes through take, which also frees it; a wanted NULL leaves nothing to
        // free.
        if (c.want)
            EXPECT_EQ(take(r), c.want);
        else
            EXPECT_EQ(r, nullptr);
        xmlFree(src);
    }
    EXPECT_EQ(xmlStrsub(nullptr, 0, 1), nullptr);
}

/* ---- comparing ----------------------------------------------------------- */

TEST(Strings, ComparisonsFollowNullAndIdentityRules) {
    const xmlChar *a = X("abc");
    EXPECT_EQ(xmlStrcmp(a, a), 0);
    EXPECT_EQ(xmlStrcmp(nullptr, nullptr), 0);
    // Null sorts before any string and equals itself.
    EXPECT_EQ(xmlStrcmp(nullptr, a), -1);
    EXPECT_EQ(xmlStrcmp(a, nullptr), 1);
    // The result is the difference of the first bytes that differ, here -1. When one string ends
    // first, its terminator takes part as 0, so "ab" against "abc" gives 0 - 'c', which is -99.
    EXPECT_EQ(xmlStrcmp(X("abc"), X("abd")), 'c' - 'd');
    EXPECT_EQ(xmlStrcmp(X("ab"), X("abc")), -'c');
    // Bytes compare as unsigned values.
    EXPECT_GT(xmlStrcmp(X("\xE9"), X("e")), 0);

    EXPECT_EQ(xmlStrEqual(a, a), 1);
    EXPECT_EQ(xmlStrEqual(nullptr, nullptr), 1);
    // A null string equals another null but no real string.
    EXPECT_EQ(xmlStrEqual(a, nullptr), 0);
    EXPECT_EQ(xmlStrEqual(X("abc"), X("abc")), 1);
    EXPECT_EQ(xmlStrEqual(X("abc"), X("ab")), 0);

    EXPECT_EQ(xmlStrncmp(X("abcx"), X("abcy"), 3), 0);
    // The fourth byte now counts, and 'x' is below 'y'. With a limit of three the same pair was
    // equal.
    EXPECT_EQ(sign(xmlStrncmp(X("abcx"), X("abcy"), 4)), -1);
    EXPECT_EQ(xmlStrncmp(X("ab"), X("ab"), 100), 0);  // stops at the common end
    // A count of zero makes everything equal, even null against a string; from a count of one on,
    // the null rules apply.
    EXPECT_EQ(xmlStrncmp(nullptr, a, 0), 0);
    EXPECT_EQ(xmlStrncmp(nullptr, a, 1), -1);
    EXPECT_EQ(xmlStrncmp(a, nullptr, 1), 1);
}

TEST(Strings, CaseInsensitiveComparisonFoldsAsciiOnly) {
    // The pairs "[" and "{", "@" and "`", and the two Latin-1 bytes each differ by 0x20, just as
    // 'A' and 'a' do. Folding by that bit without checking for a letter would make them equal.
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"A", "a", 0},          {"HeLLo", "hello", 0}, {"abc", "ABD", -1},
        {"\xC4", "\xE4", -1},   // Latin-1 A/a umlaut: no folding above ASCII
        {"[", "{", -1},         // neighbours of the letters are not letters
        {"@", "`", -1},         {"Z", "z", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(xmlStrcasecmp(X(c.a), X(c.b))), c.sign);
        // The limit of 10 is longer than every string in the table, so the bounded comparison must
        // end at the terminators and agree with the unbounded one.
        EXPECT_EQ(sign(xmlStrncasecmp(X(c.a), X(c.b), 10)), c.sign);
    }
    // The strings differ in their fourth byte, beyond the limit of three.
    EXPECT_EQ(xmlStrncasecmp(X("ABCx"), X("abcy"), 3), 0);
    EXPECT_EQ(xmlStrcasecmp(nullptr, X("a")), -1);
    EXPECT_EQ(xmlStrncasecmp(X("a"), nullptr, 1), 1);
}

TEST(Strings, QualifiedNameEquality) {
    // The arguments are prefix, local name and the string to test, which must read as prefix,
    // colon, name with nothing after it.
    EXPECT_EQ(xmlStrQEqual(X("a"), X("b"), X("a:b")), 1);
    EXPECT_EQ(xmlStrQEqual(X("a"), X("b"), X("ab")), 0);
    EXPECT_EQ(xmlStrQEqual(X("a"), X("b"), X("a:bc")), 0);
    EXPECT_EQ(xmlStrQEqual(X("ab"), X("b"), X("a")), 0);  // str ends inside the prefix
    EXPECT_EQ(xmlStrQEqual(X("a"), X("b"), X("a")), 0);   // str ends before the colon
    // Without a prefix the string is compared with the name alone and no colon is expected. A null
    // name or null string never matches, as the next two lines show.
    EXPECT_EQ(xmlStrQEqual(nullptr, X("b"), X("b")), 1);
    EXPECT_EQ(xmlStrQEqual(X("a"), nullptr, X("a:")), 0);
    EXPECT_EQ(xmlStrQEqual(X("a"), X("b"), nullptr), 0);
    // Empty prefix and empty string: no read past the terminator.
    xmlChar *empty = xmlStrdup(X(""));
    // An empty prefix still calls for a colon, which an empty string does not have. The heap copy
    // is one byte long, so a step past the terminator would leave the allocation.
    EXPECT_EQ(xmlStrQEqual(X(""), X(""), empty), 0);
    xmlFree(empty);
}

/* ---- searching ----------------------------------------------------------- */

TEST(Strings, Searching) {
    const xmlChar *s = X("abcabc");
    EXPECT_EQ(xmlStrchr(s, 'c'), s + 2);
    EXPECT_EQ(xmlStrchr(s, 'z'), nullptr);
    // Looking for the zero byte finds nothing; the C function strchr would return the address of
    // the terminator.
    EXPECT_EQ(xmlStrchr(s, 0), nullptr);
    EXPECT_EQ(xmlStrchr(nullptr, 'a'), nullptr);
    // An empty needle matches at the start, whereas a null needle gives NULL.
    EXPECT_EQ(xmlStrstr(s, X("")), s);
    // "cab" lies across the two halves of the text, so the search has to go on after matching a
    // 'c' in the middle.
    EXPECT_EQ(xmlStrstr(s, X("cab")), s + 2);
    EXPECT_EQ(xmlStrstr(s, X("abd")), nullptr);
    EXPECT_EQ(xmlStrstr(s, nullptr), nullptr);
    EXPECT_EQ(xmlStrstr(nullptr, X("a")), nullptr);
    EXPECT_EQ(xmlStrcasestr(X("xxHeLLo"), X("hello")), X("xxHeLLo") + 2);
    const xmlChar *t = X("ab\xC4");
    // The two bytes differ by 0x20 but are not ASCII letters, so ignoring case does not bring them
    // together.
    EXPECT_EQ(xmlStrcasestr(t, X("\xE4")), nullptr);
    EXPECT_EQ(xmlStrcasestr(t, X("")), t);
    // The needle is longer than the text, and its first two letters do match before the text runs
    // out.
    EXPECT_EQ(xmlStrcasestr(X("ab"), X("abc")), nullptr);
}

/* ---- concatenating ------------------------------------------------------- */

TEST(Strings, Concatenation) {
    xmlChar *p = xmlStrdup(X("xy"));
    // With nothing to add, the call returns the very pointer it was given.
    EXPECT_EQ(xmlStrncat(p, X("abc"), 0), p);
    EXPECT_EQ(xmlStrncat(p, nullptr, 3), p);
    // The result is deliberately not stored in p: the refused call returns NULL and leaves the old
    // string to the caller, so storing it would lose the only pointer.
    EXPECT_EQ(xmlStrncat(p, X("abc"), -1), nullptr);  // p stays allocated
    // The string may move when it grows, so p has to take the returned pointer and the old value
    // must no longer be used.
    p = xmlStrncat(p, X("abc"), 2);
    EXPECT_EQ(S(p), "xyab");
    p = xmlStrcat(p, X("!"));
    EXPECT_EQ(S(p), "xyab!");
    EXPECT_EQ(xmlStrcat(p, nullptr), p);
    EXPECT_EQ(take(p), "xyab!");

    // A null target behaves like an empty one, and the result is a new string that the caller
    // frees.
    EXPECT_EQ(take(xmlStrncat(nullptr, X("abc"), 2)), "ab");
    EXPECT_EQ(take(xmlStrcat(nullptr, X("abc"))), "abc");

    // The New variant leaves both inputs alone and returns a fresh string even when there is
    // nothing to add, which is why literals can be passed and each result is freed.
    EXPECT_EQ(take(xmlStrncatNew(X("ab"), nullptr, 5)), "ab");
    EXPECT_EQ(take(xmlStrncatNew(X("ab"), X("cd"), 0)), "ab");
    // Here a length of -1 means the whole second string, whereas xmlStrncat treats a negative
    // length as an error.
    EXPECT_EQ(take(xmlStrncatNew(nullptr, X("cd"), -1)), "cd");
    EXPECT_EQ(xmlStrncatNew(nullptr, nullptr, -1), nullptr);
    EXPECT_EQ(take(xmlStrncatNew(X("ab"), X("cdef"), 2)), "abcd");
    EXPECT_EQ(take(xmlStrncatNew(X("ab"), X("cdef"), -1)), "abcdef");
}

TEST(Strings, ConcatenationRejectsLengthOverflowBeforeAllocating) {
    // A length that cannot be added to the old one is refused outright;
    // the source need not hold that many bytes since nothing is read.
    xmlChar *p = xmlStrdup(X("ab"));
    // The old length is 2, and 2 + INT_MAX does not fit an int. Both calls leave p untouched, so
    // it is freed once at the end.
    EXPECT_EQ(xmlStrncat(p, X("c"), INT_MAX), nullptr);
    EXPECT_EQ(xmlStrncatNew(p, X("c"), INT_MAX), nullptr);
    xmlFree(p);
}

/* ---- formatting ---------------------------------------------------------- */

TEST(Strings, PrintfTruncatesAndAlwaysTerminates) {
    xmlChar buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The size counts the terminator, so 4 leaves room for "abc". The return value is the length
    // the full text would have had, so a result not below the size means the text was cut.
    EXPECT_EQ(xmlStrPrintf(buf, 4, "%s", "abcdef"), 6);
    EXPECT_EQ(S(buf), "abc");
    EXPECT_EQ(xmlStrPrintf(buf, 8, "%d-%d", 1, 2), 3);
    EXPECT_EQ(S(buf), "1-2");
    EXPECT_EQ(xmlStrPrintf(nullptr, 4, "a"), -1);
    EXPECT_EQ(xmlStrPrintf(buf, 4, nullptr), -1);
}

TEST(Strings, PrintfWithoutRoomWritesNothing) {
    // The byte before the buffer must survive a zero or negative length.
    xmlChar guard[3] = {'g', 'b', 'g'};
    // The buffer handed over starts at the middle byte. Placing a terminator at index size - 1
    // would, for size 0, hit the first guard byte.
    EXPECT_EQ(xmlStrPrintf(guard + 1, 0, "%s", "abc"), -1);
    EXPECT_EQ(xmlStrPrintf(guard + 1, -5, "%s", "abc"), -1);
    EXPECT_EQ(guard[0], 'g');
    // The buffer's own first byte stays as it was too, so after a refused call the caller cannot
    // count on a terminated string.
    EXPECT_EQ(guard[1], 'b');
}

TEST(Strings, EscapeFormatStringDoublesPercents) {
    xmlChar *s = xmlStrdup(X("100"));
    xmlChar *same = s;
    // Without a percent sign there is nothing to change, and the same allocation comes back.
    EXPECT_EQ(xmlEscapeFormatString(&s), same);
    EXPECT_EQ(s, same);
    xmlFree(s);

    s = xmlStrdup(X("100% and %d"));
    // The function takes the address of the pointer because it replaces the string: the longer
    // copy is stored in s and also returned. Other copies of the old pointer are stale afterwards,
    // and there is one string to free, not two.
    xmlChar *r = xmlEscapeFormatString(&s);
    EXPECT_EQ(r, s);
    EXPECT_EQ(S(s), "100%% and %%d");
    xmlFree(s);

    EXPECT_EQ(xmlEscapeFormatString(nullptr), nullptr);
    xmlChar *null = nullptr;
    // A null address and an address holding a null string are separate cases, and both give NULL.
    EXPECT_EQ(xmlEscapeFormatString(&null), nullptr);
}

/* ---- UTF-8 --------------------------------------------------------------- */

TEST(Utf8, SizeLooksAtTheLeadByteOnly) {
    // The size equals the number of leading one bits in the byte: 0xE0 is 1110 0000 and gives 3,
    // 0xFE gives 7. A byte below 0x80 gives 1. A single leading one marks a continuation byte and
    // gives -1, as does 0xFF with all eight set.
    struct Case {
        unsigned char lead;
        int size;
    } cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, -1}, {0xBF, -1}, {0xC0, 2}, {0xDF, 2},
                 {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4},  {0xF8, 5},  {0xFB, 5}, {0xFC, 6},
                 {0xFD, 6}, {0xFE, 7}, {0xFF, -1}};
    for (const auto &c : cases) {
        // The lead byte is followed by a terminator, so no continuation byte is there to back up
        // the answer.
        xmlChar s[2] = {c.lead, 0};
        EXPECT_EQ(xmlUTF8Size(s), c.size) << std::hex << int(c.lead);
    }
    EXPECT_EQ(xmlUTF8Size(nullptr), -1);
}

TEST(Utf8, GetCharDecodesAndReportsTheLengthUsed) {
    // For the bytes C3 A9 the lead gives 3 and the second byte gives 0x29, so the value is 3 * 64
    // + 41 = 233, or 0xE9. The same sum turns 80 80 into 0, because the lead's payload bits are
    // all zero.
    struct Case {
        const char *bytes;
        int avail;
        int cp;   // -1: failure
        int len;  // length afterwards
    } cases[] = {
        {"A", 1, 'A', 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xE2\x82\xAC", 2, -1, 0},              // truncated by the count
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {"\xF0\x9F\x98\x80", 3, -1, 0},
        {"\xF8\x88\x80\x80", 4, -1, 0},          // lead above 0xF7
        {"\xC3(", 2, -1, 0},                     // missing continuation
        {"\xE2\x82(", 3, -1, 0},
        {"\xC0\xAF", 2, 0x2F, 2},                // overlong: decoded, not checked
        {"\xED\xA0\x80", 3, 0xD800, 3},          // surrogate: not checked either
        {"\x80\x80", 2, 0x00, 2},                // stray continuation as a 2-byte lead
        {"A", 0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // len goes in as the number of bytes available and comes out as the number used, or 0 on
        // failure. The call overwrites it, so it is set afresh for each row.
        int len = c.avail;
        EXPECT_EQ(xmlGetUTF8Char(X(c.bytes), &len), c.cp);
        EXPECT_EQ(len, c.len);
    }
    int len = 3;
    EXPECT_EQ(xmlGetUTF8Char(nullptr, &len), -1);
    EXPECT_EQ(len, 0);
    // Without a length there is no bound for the read, so the call fails even for plain ASCII.
    EXPECT_EQ(xmlGetUTF8Char(X("A"), nullptr), -1);
}

TEST(Utf8, ValidityLengthAndSizeOnValidTruncatedAndOverlongInput) {
    // The two functions do not agree on every input: the bytes 80 80 fail the check and yet count
    // as one character. A length of zero or more is therefore no proof that the text is valid
    // UTF-8.
    struct Case {
        const char *bytes;
        int check;   // xmlCheckUTF8
        int strlen;  // xmlUTF8Strlen
    } cases[] = {
        {"", 1, 0},
        {"plain", 1, 5},
        {"\xC3\xA9t\xC3\xA9", 1, 3},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 1, 2},
        {"\xC3", 0, -1},                    // truncated 2-byte
        {"\xE2\x82", 0, -1},                // truncated 3-byte
        {"\xF0\x9F\x98", 0, -1},            // truncated 4-byte
        {"a\xA9", 0, -1},                   // stray continuation at the end
        {"\x80\x80", 0, 1},                 // stray lead + continuation: one character
        {"\xF8\x88\x80\x80\x80", 0, -1},    // 5-byte form
        {"\xC0\xAF", 1, 1},                 // overlong forms pass both walks
        {"\xE0\x80\xAF", 1, 1},
        {"\xFF", 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        xmlChar *s = xmlStrdup(X(c.bytes));  // exact heap size for the sanitizer
        EXPECT_EQ(xmlCheckUTF8(s), c.check);
        EXPECT_EQ(xmlUTF8Strlen(s), c.strlen);
        xmlFree(s);
    }
    // Null is reported as not valid by one function and as an error by the other, unlike
    // xmlStrlen, which gives 0 for it.
    EXPECT_EQ(xmlCheckUTF8(nullptr), 0);
    EXPECT_EQ(xmlUTF8Strlen(nullptr), -1);
}

TEST(Utf8, StrsizeAndStrndupCountCharactersAndStopAtTheEnd) {
    // n counts characters and size counts bytes: with n = 1 the two-byte letter at the front gives
    // 2, with n = 2 the 't' makes it 3, and n = 9 stays at 3 because the text ends.
    struct Case {
        const char *bytes;
        int n;
        int size;
    } cases[] = {
        {"\xC3\xA9t", 1, 2},   {"\xC3\xA9t", 2, 3}, {"\xC3\xA9t", 9, 3}, {"\xC3\xA9t", 0, 0},
        {"\xC3\xA9t", -1, 0},  {"\xE2\x82", 1, 2},  // truncated: never steps over the end
        {"\xF0\x9F\x98\x80!", 1, 4}, {"\x80z", 1, 1},  // stray byte counts alone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.bytes) + " n=" + std::to_string(c.n));
        xmlChar *s = xmlStrdup(X(c.bytes));
        EXPECT_EQ(xmlUTF8Strsize(s, c.n), c.size);
        // A negative count gives size 0 but makes xmlUTF8Strndup return NULL, so those rows leave
        // out the copy. The last line of the test covers that case.
        if (c.n >= 0) {
            EXPECT_EQ(take(xmlUTF8Strndup(s, c.n)), std::string(c.bytes, c.size));
        }
        xmlFree(s);
    }
    EXPECT_EQ(xmlUTF8Strsize(nullptr, 1), 0);
    EXPECT_EQ(xmlUTF8Strndup(nullptr, 1), nullptr);
    EXPECT_EQ(xmlUTF8Strndup(X("a"), -1), nullptr);
}

TEST(Utf8, PositionLocationAndSubstring) {
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and \xACb would be read as one escape. The characters start at bytes 0, 1, 3 and 6,
    // with the terminator at byte 7.
    const xmlChar *s = X("a\xC3\xA9\xE2\x82\xAC" "b");  // a é € b
    EXPECT_EQ(xmlUTF8Strpos(s, 0), s);
    EXPECT_EQ(xmlUTF8Strpos(s, 2), s + 3);
    EXPECT_EQ(xmlUTF8Strpos(s, 4), s + 7);  // the terminator itself
    // Four characters make position 4 the last one allowed, the terminator; position 5 lies past
    // it.
    EXPECT_EQ(xmlUTF8Strpos(s, 5), nullptr);
    EXPECT_EQ(xmlUTF8Strpos(s, -1), nullptr);
    EXPECT_EQ(xmlUTF8Strpos(X("\xA9z"), 1), nullptr);    // stray lead
    EXPECT_EQ(xmlUTF8Strpos(X("\xC3z"), 1), nullptr);    // missing continuation

    // The result is a character index, not a byte offset: the euro sign starts at byte 3 but is
    // character 2.
    EXPECT_EQ(xmlUTF8Strloc(s, X("\xE2\x82\xAC")), 2);
    EXPECT_EQ(xmlUTF8Strloc(s, X("b")), 3);
    // The needle shares its lead byte C3 with a character in the text and differs in the second
    // byte, so a match on the lead alone is not enough.
    EXPECT_EQ(xmlUTF8Strloc(s, X("\xC3\xA8")), -1);
    EXPECT_EQ(xmlUTF8Strloc(X("a\xA9" "b"), X("b")), -1);  // invalid before the match
    EXPECT_EQ(xmlUTF8Strloc(nullptr, X("a")), -1);
    EXPECT_EQ(xmlUTF8Strloc(s, nullptr), -1);

    // Start and length count characters. Start 4 is the terminator's position and gives an empty
    // string, where xmlStrsub returns NULL for a start at the end. A start beyond it, or a
    // negative argument, gives NULL.
    struct Case {
        int start, len;
        const char *want;
    } cases[] = {
        {0, 1, "a"}, {1, 2, "\xC3\xA9\xE2\x82\xAC"}, {3, 5, "b"}, {4, 1, ""},  // at the end
        {5, 1, nullptr}, {-1, 1, nullptr}, {0, -1, nullptr}, {2, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.len));
        xmlChar *r = xmlUTF8Strsub(s, c.start, c.len);
        if (c.want)
            EXPECT_EQ(take(r), c.want);
        else
            EXPECT_EQ(r, nullptr);
    }
}

TEST(Utf8, CharcmpComparesTheFirstCharacter) {
    // The texts differ in the byte after the first character, which is not looked at.
    EXPECT_EQ(xmlUTF8Charcmp(X("\xC3\xA9x"), X("\xC3\xA9y")), 0);
    EXPECT_NE(xmlUTF8Charcmp(X("\xC3\xA9"), X("\xC3\xA8")), 0);
    // An invalid lead byte makes the result 0, so a result of 0 does not by itself prove that the
    // characters are the same.
    EXPECT_EQ(xmlUTF8Charcmp(X("\xA9"), X("z")), 0);  // invalid lead
    EXPECT_EQ(xmlUTF8Charcmp(nullptr, nullptr), 0);
    EXPECT_EQ(xmlUTF8Charcmp(nullptr, X("a")), -1);
}

TEST(Utf8, CopyCharWritesUtf8AndRefusesOutOfRange) {
    // The rows stand on both sides of each change in length: 0x7F takes one byte and 0x80 two,
    // 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. For 0x80 the lead is 0xC0 plus
    // 0x80 / 64 = 2, hence C2 80.
    struct Case {
        int cp;
        const char *bytes;
    } cases[] = {{0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto &c : cases) {
        // Four bytes for the longest sequence and one that stays zero, because the functions
        // return a count and the decoder below reads from the same buffer.
        xmlChar out[5] = {};
        int n = xmlCopyCharMultiByte(out, c.cp);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), n), c.bytes) << std::hex << c.cp;
        // Cleared so that the bytes decoded below come from xmlCopyChar and are not left over from
        // the first call.
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(xmlCopyChar(0, out, c.cp), n);
        // Round trip through the decoder.
        int len = 4;
        EXPECT_EQ(xmlGetUTF8Char(out, &len), c.cp);
    }
    xmlChar out[5] = {};
    // The first value above the Unicode range. Refusal is a count of 0, so a caller that moves its
    // output pointer by the result stays where it is.
    EXPECT_EQ(xmlCopyCharMultiByte(out, 0x110000), 0);
    EXPECT_EQ(xmlCopyChar(0, out, -1), 0);
    EXPECT_EQ(xmlCopyChar(0, nullptr, 'a'), 0);
    EXPECT_EQ(xmlCopyCharMultiByte(nullptr, 'a'), 0);
}

/* ---- character classes --------------------------------------------------- */

TEST(CharClasses, RangeBoundaries) {
    using Pred = int (*)(unsigned int);
    // The rows mostly come in pairs on either side of a range's edge, such as 0xD7FF and 0xD800
    // for the surrogates. The values 0xFF and 0x100 matter as well, since the range tables start
    // at 0x100. 0xD7 and 0xF7 are the multiplication and division signs among the Latin-1 letters.
    struct Case {
        const char *name;
        Pred pred;
        unsigned int cp;
        int want;
    } cases[] = {
        {"Char", xmlIsChar, 0x08, 0},      {"Char", xmlIsChar, 0x09, 1},
        {"Char", xmlIsChar, 0x0B, 0},      {"Char", xmlIsChar, 0x0D, 1},
        {"Char", xmlIsChar, 0x1F, 0},      {"Char", xmlIsChar, 0x20, 1},
        {"Char", xmlIsChar, 0xFF, 1},      {"Char", xmlIsChar, 0xD7FF, 1},
        {"Char", xmlIsChar, 0xD800, 0},    {"Char", xmlIsChar, 0xDFFF, 0},
        {"Char", xmlIsChar, 0xE000, 1},    {"Char", xmlIsChar, 0xFFFD, 1},
        {"Char", xmlIsChar, 0xFFFE, 0},    {"Char", xmlIsChar, 0x10000, 1},
        {"Char", xmlIsChar, 0x10FFFF, 1},  {"Char", xmlIsChar, 0x110000, 0},
        {"Blank", xmlIsBlank, 0x20, 1},    {"Blank", xmlIsBlank, 0x0C, 0},
        {"Blank", xmlIsBlank, 0xA0, 0},    {"Blank", xmlIsBlank, 0x3000, 0},
        {"Base", xmlIsBaseChar, 0x40, 0},  {"Base", xmlIsBaseChar, 0x41, 1},
        {"Base", xmlIsBaseChar, 0x5A, 1},  {"Base", xmlIsBaseChar, 0x5B, 0},
        {"Base", xmlIsBaseChar, 0xBF, 0},  {"Base", xmlIsBaseChar, 0xC0, 1},
        {"Base", xmlIsBaseChar, 0xD7, 0},  {"Base", xmlIsBaseChar, 0xF7, 0},
        {"Base", xmlIsBaseChar, 0xFF, 1},  {"Base", xmlIsBaseChar, 0x100, 1},
        {"Base", xmlIsBaseChar, 0x131, 1}, {"Base", xmlIsBaseChar, 0x132, 0},
        {"Base", xmlIsBaseChar, 0x386, 1}, {"Base", xmlIsBaseChar, 0x387, 0},
        {"Base", xmlIsBaseChar, 0xAC00, 1}, {"Base", xmlIsBaseChar, 0xD7A3, 1},
        {"Base", xmlIsBaseChar, 0xD7A4, 0}, {"Base", xmlIsBaseChar, 0x4E00, 0},
        {"Digit", xmlIsDigit, 0x2F, 0},    {"Digit", xmlIsDigit, 0x30, 1},
        {"Digit", xmlIsDigit, 0x39, 1},    {"Digit", xmlIsDigit, 0x3A, 0},
        {"Digit", xmlIsDigit, 0x660, 1},   {"Digit", xmlIsDigit, 0x66A, 0},
        {"Digit", xmlIsDigit, 0x0F29, 1},  {"Digit", xmlIsDigit, 0x0F2A, 0},
        {"Comb", xmlIsCombining, 0x2FF, 0}, {"Comb", xmlIsCombining, 0x300, 1},
        {"Comb", xmlIsCombining, 0x345, 1}, {"Comb", xmlIsCombining, 0x346, 0},
        {"Comb", xmlIsCombining, 0x309A, 1}, {"Comb", xmlIsCombining, 0x309B, 0},
        {"Comb", xmlIsCombining, 0x0F3E, 1}, {"Comb", xmlIsCombining, 0x0F3F, 1},
        {"Ext", xmlIsExtender, 0xB7, 1},   {"Ext", xmlIsExtender, 0xB6, 0},
        {"Ext", xmlIsExtender, 0x2D0, 1},  {"Ext", xmlIsExtender, 0x2D2, 0},
        {"Ext", xmlIsExtender, 0x30FE, 1}, {"Ext", xmlIsExtender, 0x30FF, 0},
        {"Ideo", xmlIsIdeographic, 0x3007, 1}, {"Ideo", xmlIsIdeographic, 0x3008, 0},
        {"Ideo", xmlIsIdeographic, 0x3020, 0}, {"Ideo", xmlIsIdeographic, 0x3029, 1},
        {"Ideo", xmlIsIdeographic, 0x4DFF, 0}, {"Ideo", xmlIsIdeographic, 0x9FA5, 1},
        {"Ideo", xmlIsIdeographic, 0x9FA6, 0}, {"Ideo", xmlIsIdeographic, 0x41, 0},
        {"Pubid", xmlIsPubidChar, 'a', 1}, {"Pubid", xmlIsPubidChar, '@', 1},
        {"Pubid", xmlIsPubidChar, '%', 1}, {"Pubid", xmlIsPubidChar, '"', 0},
        {"Pubid", xmlIsPubidChar, '&', 0}, {"Pubid", xmlIsPubidChar, '<', 0},
        {"Pubid", xmlIsPubidChar, 0x09, 0}, {"Pubid", xmlIsPubidChar, 0xE9, 0},
        {"Pubid", xmlIsPubidChar, 0x161, 0},
    };
    // The name column serves the failure message, where a bare function pointer would tell
    // nothing.
    for (const auto &c : cases)
        EXPECT_EQ(c.pred(c.cp), c.want) << c.name << " U+" << std::hex << c.cp;
}

TEST(CharClasses, GroupsHoldTheDocumentedRanges) {
    // The counts and outer bounds pin each table, so a lost or added range fails here even if no
    // boundary row touches it. The tables begin at 0x100 or above; lower code points are left to
    // the predicates.
    struct Case {
        const xmlCharRangeGroup *g;
        int shortCount, longCount;
        unsigned firstLow, lastHigh;
    } cases[] = {
        {&xmlIsBaseCharGroup, 197, 0, 0x0100, 0xD7A3}, {&xmlIsCharGroup, 2, 1, 0x0100, 0xFFFD},
        {&xmlIsCombiningGroup, 95, 0, 0x0300, 0x309A}, {&xmlIsDigitGroup, 14, 0, 0x0660, 0x0F29},
        {&xmlIsExtenderGroup, 10, 0, 0x02D0, 0x30FE},
        {&xmlIsIdeographicGroup, 3, 0, 0x3007, 0x9FA5},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.g->shortCount, c.shortCount);
        EXPECT_EQ(c.g->longCount, c.longCount);
        // A group without long ranges has a null pointer there, so the count has to be checked
        // before the pointer is followed.
        EXPECT_EQ(c.g->longRanges == nullptr, c.longCount == 0);
        EXPECT_EQ(c.g->shortRanges[0].low, c.firstLow);
        EXPECT_EQ(c.g->shortRanges[c.shortCount - 1].high, c.lastHigh);
        for (int i = 0; i < c.g->shortCount; ++i) {
            EXPECT_LE(c.g->shortRanges[i].low, c.g->shortRanges[i].high);
            if (i) {
                // Strictly below means sorted and without overlap, the shape a binary search over
                // the ranges relies on.
                EXPECT_LT(c.g->shortRanges[i - 1].high, c.g->shortRanges[i].low);
            }
        }
    }
    // Code points from 0x10000 on do not fit the 16-bit bounds of a short range, so this group
    // needs a long one.
    EXPECT_EQ(xmlIsCharGroup.longRanges[0].low, 0x10000u);
    EXPECT_EQ(xmlIsCharGroup.longRanges[0].high, 0x10FFFFu);
}

TEST(CharClasses, CharInRangeAgreesWithThePredicatesAboveLatin1) {
    EXPECT_EQ(xmlCharInRange(0x100, nullptr), 0);
    EXPECT_EQ(xmlCharInRange(0x10000, &xmlIsCharGroup), 1);
    EXPECT_EQ(xmlCharInRange(0x110000, &xmlIsCharGroup), 0);
    // The group has a long count of zero and a null pointer, so the lookup must give 0 without
    // reading the table.
    EXPECT_EQ(xmlCharInRange(0x10000, &xmlIsBaseCharGroup), 0);  // no long ranges
    // Both counts are zero and both pointers null, which checks the same for a short lookup.
    xmlCharRangeGroup empty = {0, 0, nullptr, nullptr};
    EXPECT_EQ(xmlCharInRange(0x300, &empty), 0);
    // The groups and the direct tests of the predicates must say the same
    // over the whole Basic Multilingual Plane from U+0100 on.
    for (unsigned cp = 0x100; cp < 0x10000; ++cp) {
        // Each of the 65,280 code points goes through six pairs. ASSERT stops at the first
        // mismatch, where EXPECT could fill the log with thousands of lines. Surrogates are
        // included, so both sides must reject them as characters.
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsBaseCharGroup), xmlIsBaseChar(cp)) << cp;
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsCombiningGroup), xmlIsCombining(cp)) << cp;
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsDigitGroup), xmlIsDigit(cp)) << cp;
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsExtenderGroup), xmlIsExtender(cp)) << cp;
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsIdeographicGroup), xmlIsIdeographic(cp)) << cp;
        ASSERT_EQ(xmlCharInRange(cp, &xmlIsCharGroup), xmlIsChar(cp)) << cp;
    }
}

TEST(CharClasses, PubidTableAndInlineNameFlags) {
    int count = 0;
    // Covers all 256 byte values, so the table must also hold zeros for control bytes and for
    // everything from 0x80 up.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(xmlIsPubidChar_tab[c], xmlIsPubidChar(c)) << c;
        count += xmlIsPubidChar_tab[c];
    }
    // Three blanks, two alphabets of 26 letters, ten digits and 19 punctuation marks, 84 in all.
    // The sum catches an error that the table and the predicate have in common.
    EXPECT_EQ(count, 3 + 26 + 26 + 10 + 19);
    using namespace ostrel;
    // The colon may start a name but has no place in a name without colons, so it carries neither
    // of the two Nc flags. The hyphen is the opposite kind of case: allowed inside a name, not at
    // its start.
    EXPECT_TRUE(charFlags(':') & kByteNameStart);
    EXPECT_FALSE(charFlags(':') & (kByteNcStart | kByteNc));
    EXPECT_TRUE(charFlags('_') & kByteNcStart);
    EXPECT_FALSE(charFlags('-') & kByteNameStart);
    EXPECT_TRUE(charFlags('-') & kByteNc);
    // Bytes of multi-byte sequences belong to no byte class, so that an
    // ASCII name run ends at them.
    for (int c = 0x80; c < 0x100; ++c)
        EXPECT_FALSE(charFlags(static_cast<uint8_t>(c)) &
                     (kByteNameStart | kByteName | kByteNcStart | kByteNc))
            << c;
    // The middle dot may continue a name but not begin one, and an ideograph counts as a letter
    // while a digit does not.
    EXPECT_TRUE(isNameCp(0xB7));
    EXPECT_FALSE(isNameStartCp(0xB7));
    EXPECT_TRUE(isLetterCp(0x4E00));
    EXPECT_FALSE(isLetterCp(0x30));
}

// The shared name rules agree with the classes byte by byte below 0x80
// and keep the two editions apart above it.
TEST(CharClasses, NameRulesOfBothEditions) {
    using namespace ostrel;
    // Below 0x80 the two editions must give the same answer, and a name character is a start
    // character, a digit, a hyphen or a full stop.
    for (uint32_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(isNameStartCp(c), isNameStartOldCp(c)) << c;
        EXPECT_EQ(isNameCp(c), isNameOldCp(c)) << c;
        EXPECT_EQ(isNameCp(c), isNameStartCp(c) || (c >= '0' && c <= '9') || c == '-' || c == '.')
            << c;
    }
    // The first two flags follow the fifth edition, the last two the older tables. In each row a
    // start character is also a name character, and some rows are true for one edition alone.
    struct Case {
        uint32_t cp;
        bool start5, name5, startOld, nameOld;
    } cases[] = {
        {0x2FF, true, true, false, false},     // in the fifth edition's ranges only
        {0x300, false, true, false, true},     // combining: a name character in both
        {0x37E, false, false, false, false},   // Greek question mark: never
        {0x203F, false, true, false, false},   // undertie
        {0x3007, true, true, true, true},      // ideographic zero
        {0x10000, true, true, false, false},   // beyond the old tables
        {0xEFFFF, true, true, false, false},
        {0xF0000, false, false, false, false},
        {0xFFFFFFFF, false, false, false, false},  // the validator's bad-sequence marker
    };
    for (const Case &k : cases) {
        EXPECT_EQ(isNameStartCp(k.cp), k.start5) << std::hex << k.cp;
        EXPECT_EQ(isNameCp(k.cp), k.name5) << std::hex << k.cp;
        EXPECT_EQ(isNameStartOldCp(k.cp), k.startOld) << std::hex << k.cp;
        EXPECT_EQ(isNameOldCp(k.cp), k.nameOld) << std::hex << k.cp;
    }
}

TEST(CharClasses, CharRefDigitsSaturate) {
    using namespace ostrel;
    EXPECT_EQ(charRefDigit('7', false), 7);
    // The flag selects hexadecimal, so the same letter is 10 with it and no digit without it. The
    // '/' is the character just before '0' and guards the lower edge.
    EXPECT_EQ(charRefDigit('a', false), -1);
    EXPECT_EQ(charRefDigit('a', true), 10);
    EXPECT_EQ(charRefDigit('F', true), 15);
    EXPECT_EQ(charRefDigit('g', true), -1);
    EXPECT_EQ(charRefDigit('/', true), -1);
    uint32_t v = 0;
    // Forty hexadecimal digits would need 160 bits, so without a ceiling the 32-bit value would
    // wrap round and could land on an acceptable code point.
    for (int i = 0; i < 40; ++i) v = charRefAccumulate(v, 15, true);
    EXPECT_EQ(v, kCharRefLimit);
    v = 0;
    // The value grows from 0x1 to 0x10, 0x10F and so on up to 0x10FFFF, which shows that the
    // ceiling does not cut the largest legal character.
    for (char c : std::string("10FFFF")) v = charRefAccumulate(v, charRefDigit(c, true), true);
    EXPECT_EQ(v, 0x10FFFFu);
}

// One decoder, three readings: the value-free decoder, the XML character
// length (no U+FFFE/U+FFFF) and the HTML one (both admitted, bounded).
TEST(Utf8, SharedDecodersTable) {
    using namespace ostrel;
    // The decoder checks the form of a sequence and not its value: C0 80 decodes to 0 with length
    // 2, and a surrogate decodes as well. Both length functions then refuse such values with 0,
    // and they part ways on U+FFFE and U+FFFF.
    struct Case {
        const char *bytes;
        int seq;       // decodeUtf8Seq, unbounded
        uint32_t cp;   // its value when seq > 0
        int xmlLen;    // utf8CharLen<false>
        int htmlLen;   // utf8CharLen<true>
    } cases[] = {
        {"\xC3\xA9", 2, 0xE9, 2, 2},
        {"\xC0\x80", 2, 0, 0, 0},            // overlong
        {"\xE2\x82\xAC", 3, 0x20AC, 3, 3},
        {"\xED\xA0\x80", 3, 0xD800, 0, 0},  // surrogate
        {"\xEF\xBF\xBE", 3, 0xFFFE, 0, 3},  // non-character: HTML only
        {"\xEF\xBF\xBF", 3, 0xFFFF, 0, 3},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4, 4},
        {"\xF4\x90\x80\x80", 4, 0x110000, 0, 0},  // above U+10FFFF
        {"\xF8\x88\x80\x80", 0, 0, 0, 0},
        {"\x80", 0, 0, 0, 0},                // stray continuation byte
        {"\xE2\x82", 0, 0, 0, 0},            // cut by the terminator
    };
    for (const Case &k : cases) {
        auto p = reinterpret_cast<const xmlChar *>(k.bytes);
        uint32_t cp = 0;
        EXPECT_EQ(decodeUtf8Seq(p, &cp), k.seq) << k.bytes;
        // When decoding fails, the value says nothing and is not compared.
        if (k.seq > 0) {
            EXPECT_EQ(cp, k.cp) << k.bytes;
        }
        // This call gets no end pointer, so it is the terminator, which is no continuation byte,
        // that stops the read on a cut sequence. The HTML form below gets its end explicitly.
        EXPECT_EQ(utf8CharLen<false>(p), k.xmlLen) << k.bytes;
        EXPECT_EQ(utf8CharLen<true>(p, p + std::strlen(k.bytes)), k.htmlLen) << k.bytes;
    }
    // Bounded reads: a sound prefix cut by end is "truncated", a bad one
    // malformed, and the length check refuses a sequence end cuts.
    auto euro = reinterpret_cast<const xmlChar *>("\xE2\x82\xAC");
    uint32_t cp;
    // Two bytes of three are present and both are sound, so more input could complete the
    // character; -1 tells that apart from 0 for bytes that no further input can mend.
    EXPECT_EQ(decodeUtf8Seq(euro, &cp, euro + 2), -1);
    auto bad = reinterpret_cast<const xmlChar *>("\xE2\x41");
    // 0x41 is no continuation byte, so the sequence is already wrong and its missing third byte
    // does not matter.
    EXPECT_EQ(decodeUtf8Seq(bad, &cp, bad + 2), 0);
    EXPECT_EQ(utf8CharLen<true>(euro, euro + 2), 0);
    // 0x80 is the smallest value that needs two bytes. 0x7FF still fits in two, so three bytes for
    // it would be overlong.
    EXPECT_TRUE(utf8Shortest(0x80, 2));
    EXPECT_FALSE(utf8Shortest(0x7FF, 3));
}

/* ---- allocation failure -------------------------------------------------- */

TEST(StringsAllocFail, EveryAllocatingFunctionFailsCleanly) {
    using ostrel::test::allocFailSweep;
    // Wraps one function at a time in the failure sweep. The bodies check few results themselves:
    // what matters is that at least one run took place and that none of them leaked.
    auto sweep = [](const char *what, auto body) {
        auto r = allocFailSweep([&](size_t) { body(); });
        EXPECT_GE(r.runs, 1u) << what;
        EXPECT_EQ(r.leakyRuns, 0u) << what << " leaks at " << r.firstLeak;
    };
    // In a run where the allocation fails, xmlFree receives NULL, so the body needs no test of its
    // own.
    sweep("xmlStrdup", [] { xmlFree(xmlStrdup(X("abc"))); });
    sweep("xmlStrndup", [] { xmlFree(xmlStrndup(X("abc"), 2)); });
    sweep("xmlCharStrdup", [] { xmlFree(xmlCharStrdup("abc")); });
    sweep("xmlCharStrndup", [] { xmlFree(xmlCharStrndup("abc", 5)); });
    sweep("xmlStrsub", [] { xmlFree(xmlStrsub(X("abc"), 1, 1)); });
    sweep("xmlUTF8Strndup", [] { xmlFree(xmlUTF8Strndup(X("\xC3\xA9"), 1)); });
    sweep("xmlUTF8Strsub", [] { xmlFree(xmlUTF8Strsub(X("a\xC3\xA9"), 1, 1)); });
    sweep("xmlStrncatNew", [] {
        // Passing -1 asks for all of the second string, so the one acceptable result besides NULL
        // is the full "abcd".
        xmlChar *r = xmlStrncatNew(X("ab"), X("cd"), -1);
        // Failure is NULL, never a partial copy that looks like success.
        if (r) {
            EXPECT_EQ(S(r), "abcd");
        }
        xmlFree(r);
    });
    sweep("xmlStrncat", [] {
        xmlChar *p = xmlStrdup(X("ab"));
        // The sweep also fails this first allocation, and then there is no string to extend.
        if (!p) return;
        // On failure the old string comes back intact.
        p = xmlStrncat(p, X("cd"), 2);
        // A failed allocation hands back the old pointer, unlike a negative length, which gives
        // NULL. Storing the result in p is therefore sound here, and a single free covers both
        // outcomes.
        EXPECT_TRUE(S(p) == "abcd" || S(p) == "ab");
        xmlFree(p);
    });
    // With a null target the call has to allocate the whole result, so this body has one string to
    // free and none to keep.
    sweep("xmlStrcat", [] { xmlFree(xmlStrcat(nullptr, X("cd"))); });
    sweep("xmlEscapeFormatString", [] {
        xmlChar *p = xmlStrdup(X("5%"));
        if (!p) return;
        // The function writes to p as well as returning a pointer. They agree in both outcomes, so
        // freeing p is enough and the original pointer must not be freed again.
        xmlChar *r = xmlEscapeFormatString(&p);
        // On failure the old string is freed and NULL stored.
        EXPECT_EQ(r, p);
        xmlFree(p);
    });
}

}  // namespace
