/*
 * Exercises the URI functions of the library from outside: parsing, writing back, escaping,
 * dot-segment removal, resolving against a base, the reverse relative step and path conversion.
 * Most tests walk a table of inputs with the exact text or fields expected, and stream the input
 * into the failure message. Returned strings go through take, which frees them and turns NULL into
 * a marker, so refusals and results fit in the same table column. Parsed records are usually held
 * by UriPtr and written with save. The last test repeats many of the same calls while allocations
 * are made to fail one after another.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "alloc_fail.hpp"

namespace {

// Only the pointer type changes. Nothing is copied, so the result is valid no longer than s.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Takes ownership of a library string and returns it as std::string; NULL
// becomes the marker "<null>".
std::string take(xmlChar *s) {
    // Building a std::string from a null pointer is undefined, so NULL has to be caught before the
    // copy.
    if (!s) return "<null>";
    std::string r(reinterpret_cast<char *>(s));
    // The text is already copied into r here. Freeing any earlier would make the copy read
    // released memory.
    xmlFree(s);
    return r;
}
// Overload for library functions that return plain char, such as xmlURIUnescapeString.
std::string take(char *s) { return take(reinterpret_cast<xmlChar *>(s)); }
// For strings the caller does not own, such as the fields of a record: nothing is freed. An absent
// field gives "<null>" and an empty one gives "", so comparing through str tells the two apart.
std::string str(const char *s) { return s ? s : "<null>"; }

// unique_ptr does not call its deleter for a null pointer, so a failed parse can be held in a
// UriPtr as well.
struct UriDeleter {
    void operator()(xmlURI *u) const { xmlFreeURI(u); }
};
using UriPtr = std::unique_ptr<xmlURI, UriDeleter>;

// Frees only the written text. The record still belongs to the caller.
std::string save(xmlURI *u) { return take(xmlSaveUri(u)); }

// --- parsing ---------------------------------------------------------------

TEST(UriParse, ReferencesRoundTripThroughSave) {
    // Only texts already in the form the writer produces belong here, since the output must equal
    // the input byte for byte. "?" and "#" must come back as they are, so an empty query or
    // fragment has to stay distinct from an absent one.
    const char *cases[] = {
        "ex://u@h:80/a/b?q#f",
        "http://u:pw@example.org:8080/p/q;x?k=v&l=w#frag",
        "http://[::1]:8080/x",
        "http://[v7.fe:1]/",
        "http://192.168.0.1/",
        "http://1.2.3.4x/",  // an IPv4-looking prefix of a registered name
        "file:///tmp/x",
        "file://localhost/etc",
        "//h/x",
        "a/b/c",
        "/abs/path",
        "mailto:a@b.c",
        "http://h",
        "http://h?x=1",
        "?q",
        "#f",
        "?",
        "#",
        "",
        "http://h/a%20b?c%20d#e%20f",
        "a?b/c?d#e/f?g[h]",
        "x:",
        "x:y",
        "g;x=1/../y",
    };
    for (const char *c : cases) {
        UriPtr u(xmlParseURI(c));
        // ASSERT leaves the test at once, so the lines below never work on a null record.
        ASSERT_NE(u, nullptr) << c;
        EXPECT_EQ(save(u.get()), c);
    }
}

TEST(UriParse, FillsEachComponent) {
    // In the expected fields nullptr means the component is absent and "" means present but empty:
    // "//@h" has an empty user, "?" an empty query. Components are stored decoded, so "a%41/b%2fc"
    // gives the path "aA/b/c", where the escaped slash can no longer be told from a real one.
    struct Case {
        const char *in, *scheme, *user, *server;
        int port;
        const char *path, *query, *fragment;
    } cases[] = {
        {"ex://u@h:80/a/b?q#f", "ex", "u", "h", 80, "/a/b", "q", "f"},
        {"file:///tmp/x", "file", nullptr, nullptr, -1, "/tmp/x", nullptr, nullptr},
        {"http://[::1]:8080/x", "http", nullptr, "[::1]", 8080, "/x", nullptr, nullptr},
        {"http://a%2Fb%40c/", "http", nullptr, "a/b@c", 0, "/", nullptr, nullptr},
        {"//@h", nullptr, "", "h", 0, nullptr, nullptr, nullptr},
        {"http://h:2147483647", "http", nullptr, "h", 2147483647, nullptr, nullptr, nullptr},
        {"a%41/b%2fc?x%20y#z%7e", nullptr, nullptr, nullptr, 0, "aA/b/c", "x y", "z~"},
        {"urn:isbn:0-486", "urn", nullptr, nullptr, 0, "isbn:0-486", nullptr, nullptr},
        {"?", nullptr, nullptr, nullptr, 0, nullptr, "", nullptr},
        {"", nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        UriPtr u(xmlParseURI(c.in));
        ASSERT_NE(u, nullptr) << c.in;
        EXPECT_EQ(str(u->scheme), str(c.scheme)) << c.in;
        EXPECT_EQ(str(u->user), str(c.user)) << c.in;
        EXPECT_EQ(str(u->server), str(c.server)) << c.in;
        EXPECT_EQ(u->port, c.port) << c.in;
        EXPECT_EQ(str(u->path), str(c.path)) << c.in;
        EXPECT_EQ(str(u->query), str(c.query)) << c.in;
        EXPECT_EQ(str(u->fragment), str(c.fragment)) << c.in;
        // Parsing leaves these two fields null even for "urn:isbn:0-486", whose remainder lands in
        // path. They matter only for records filled by hand.
        EXPECT_EQ(u->opaque, nullptr);
        EXPECT_EQ(u->authority, nullptr);
    }
    // query holds the decoded text, while rawQuery keeps the escapes as they were written.
    UriPtr u(xmlParseURI("?a%20b"));
    EXPECT_STREQ(u->rawQuery, "a%20b");
}

TEST(UriParse, RefusesWhatIsNotAReference) {
    // Each text breaks the grammar in one place. "1a:b/c" is neither form: a scheme cannot start
    // with a digit, and the first segment of a relative path cannot hold a ':'. In "a:b/c:d#x#y"
    // it is the second '#' that is refused, because a fragment may not contain one.
    const char *cases[] = {
        "ex://h:/x",           // empty port
        "http://h:2147483648/",  // port beyond int
        "http://h:8x/",
        "a b",
        "http://h/a b",
        "http://h/x?a b",
        "x%zz",
        "x%4",
        "%",
        "http://[::1/x",  // unclosed literal
        "//[a/b]/x",      // a path inside the brackets
        ":x",
        "1a:b/c",
        "a:b/c:d#x#y",
        "a{b}",
        "http://h/\\",
        "http://h/x#f^",
        "\x80",
        "http://h\x01/",
        // An escaped NUL would cut the stored component short.
        "ex://evil.example%00.trusted/",
        "//[%00]",
        "ex://%00h:22222/x",
        "http://h/a%00b",
    };
    for (const char *c : cases) EXPECT_EQ(xmlParseURI(c), nullptr) << c;
    // Raw records keep escapes, so the NUL never appears in them.
    xmlURIPtr raw = xmlParseURIRaw("http://h/a%00b", 1);
    ASSERT_NE(raw, nullptr);
    xmlFreeURI(raw);
    EXPECT_EQ(xmlParseURI(nullptr), nullptr);
}

TEST(UriParse, RawKeepsEscapesAndWritesThemOnce) {
    // The second argument 1 asks for a raw record, in which the components keep their escapes. The
    // input has an escape in each of user, host, path, query and fragment.
    UriPtr u(xmlParseURIRaw("http://u%3Ax@h%2D/a%20b?x%41#f%2F", 1));
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u->user, "u%3Ax");
    EXPECT_STREQ(u->server, "h%2D");
    EXPECT_STREQ(u->path, "/a%20b");
    EXPECT_STREQ(u->query, "x%41");
    EXPECT_STREQ(u->fragment, "f%2F");
    // The value 2 is how a record remembers that it is raw. Setting it by hand has the same
    // effect, as the next test shows.
    EXPECT_EQ(u->uriFlags, 2);
    // The writer must not escape a raw record again: a second pass would turn the '%' of "%3A"
    // into "%25" and give "%253A".
    EXPECT_EQ(save(u.get()), "http://u%3Ax@h%2D/a%20b?x%41#f%2F");
    UriPtr cooked(xmlParseURIRaw("/a%20b", 0));
    EXPECT_STREQ(cooked->path, "/a b");
}

TEST(UriParse, ReferenceRefillsARecordAndEmptiesItOnFailure) {
    // One record serves for all the calls below, so anything left over from an earlier parse would
    // show up in a later check.
    UriPtr u(xmlCreateURI());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(xmlParseURIReference(u.get(), "http://h/a?q#f"), 0);
    EXPECT_STREQ(u->server, "h");
    // "b/c" has only a path. The scheme, host and query of the previous text must therefore be
    // gone, not merely left unwritten.
    EXPECT_EQ(xmlParseURIReference(u.get(), "b/c"), 0);
    EXPECT_EQ(u->scheme, nullptr);
    EXPECT_EQ(u->server, nullptr);
    EXPECT_EQ(u->query, nullptr);
    EXPECT_EQ(u->rawQuery, nullptr);
    EXPECT_STREQ(u->path, "b/c");
    // The text fails at its empty port, behind a valid scheme and host. The record must end up
    // empty, holding neither those parts nor the path "b/c" from the call before.
    EXPECT_NE(xmlParseURIReference(u.get(), "http://h:/"), 0);
    EXPECT_EQ(u->scheme, nullptr);
    EXPECT_EQ(u->path, nullptr);
    EXPECT_EQ(u->port, 0);
    // A null text and a null record are both reported as -1.
    EXPECT_EQ(xmlParseURIReference(u.get(), nullptr), -1);
    EXPECT_EQ(xmlParseURIReference(nullptr, "a"), -1);
    // The flags survive a refill: a raw record stays raw.
    u->uriFlags = 2;
    EXPECT_EQ(xmlParseURIReference(u.get(), "a%20b"), 0);
    // Had the refill reset the flags, the path would be decoded to "a b".
    EXPECT_STREQ(u->path, "a%20b");
}

// --- writing ---------------------------------------------------------------

TEST(UriSave, EscapesEachComponentWithItsOwnKeptSet) {
    // Each input is parsed, which decodes it, and then escaped anew, so the text may change. "%2f"
    // becomes a plain '/' because a path keeps slashes, and "%41" becomes 'A' because letters need
    // no escape. "%3F" and "%23" stay escaped in a path, where they would otherwise start a query
    // or fragment. Port 0 equals "no port" in the record, so ":0" is not written.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"urn:isbn:0-486", "urn:isbn%3A0-486"},  // ':' in a path
        {"file:///C:/dir/x:y", "file:///C:/dir/x%3Ay"},  // a drive letter stays
        {"ex:///C:/x", "ex:///C%3A/x"},
        {"http://h/a%2fb", "http://h/a/b"},
        {"http://h/%7e%41", "http://h/~A"},
        {"http://u%40v@h/", "http://u%40v@h/"},
        {"http://h:0/", "http://h/"},
        {"/a%3Fb%23c", "/a%3Fb%23c"},
        {"?%23", "?%23"},
    };
    for (const auto &c : cases) {
        UriPtr u(xmlParseURI(c.in));
        ASSERT_NE(u, nullptr) << c.in;
        EXPECT_EQ(save(u.get()), c.out) << c.in;
    }
}

TEST(UriSave, HostEscapesKeepTheirMeaning) {
    // A host decoded from escapes must not gain a '/', '@' or ':'.
    const char *cases[] = {"http://a%2Fb%40c/x", "http://h%3A1/", "http://[fe80::1%25eth0]:80/",
                           "http://a%20b/"};
    for (const char *c : cases) {
        UriPtr u(xmlParseURI(c));
        ASSERT_NE(u, nullptr) << c;
        std::string out = save(u.get());
        EXPECT_EQ(out, c);
        UriPtr back(xmlParseURI(out.c_str()));
        ASSERT_NE(back, nullptr) << out;
        EXPECT_STREQ(back->server, u->server);
        EXPECT_EQ(back->port, u->port);
    }
    // Resolution writes the host of the base too. With a bare '@' the result would read as user
    // "a" at host "b".
    EXPECT_EQ(take(xmlBuildURI(X("x"), X("http://a%40b/d/"))), "http://a%40b/d/x");
}

TEST(UriSave, WritesRecordsBuiltByHand) {
    // This record lives on the stack and its fields point at local arrays, so it must not be given
    // to xmlFreeURI. The braces zero it, which makes every field not set below count as absent.
    xmlURI u{};
    char scheme[] = "s", opaque[] = "a b/c?d", frag[] = "f g", path[] = "/p",
         authority[] = "reg@name x", server[] = "h", user[] = "u v", query[] = "q r";
    u.scheme = scheme;
    u.opaque = opaque;
    u.fragment = frag;
    u.path = path;  // ignored beside an opaque part
    EXPECT_EQ(take(xmlSaveUri(&u)), "s:a%20b/c?d#f%20g");
    // With the opaque part gone, the path that was ignored above is written in the next result.
    u.opaque = nullptr;
    u.fragment = nullptr;
    // The authority field is written as a whole: its '@' is kept and only the space is escaped.
    u.authority = authority;
    EXPECT_EQ(take(xmlSaveUri(&u)), "s://reg@name%20x/p");
    u.authority = nullptr;
    u.server = server;
    u.user = user;
    u.port = 8;
    u.query = query;
    EXPECT_EQ(take(xmlSaveUri(&u)), "s://u%20v@h:8/p?q%20r");
    u.server = nullptr;
    u.user = nullptr;
    u.port = -1;
    EXPECT_EQ(take(xmlSaveUri(&u)), "s:///p?q%20r");
    EXPECT_EQ(xmlSaveUri(nullptr), nullptr);
}

TEST(UriSave, RefusesTextsBeyondTheLengthLimit) {
    // 1048575 characters and the terminator make 1048576 bytes, which is 1024 times 1024.
    std::string path(1048575, 'a');  // with the terminator, exactly the limit
    xmlURI u{};
    u.path = path.data();
    EXPECT_EQ(take(xmlSaveUri(&u)).size(), path.size());
    path += 'a';
    // Appending may move the string's storage, so the pointer has to be fetched again.
    u.path = path.data();
    // The capture has to begin before the call, since the refusal is recognised by its message as
    // well as by the NULL.
    testing::internal::CaptureStderr();
    EXPECT_EQ(xmlSaveUri(&u), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MAX_URI_LENGTH"), std::string::npos);
}

TEST(UriSave, PrintWritesTheTextToAStream) {
    UriPtr u(xmlParseURI("http://h/a%20b"));
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    xmlPrintURI(f, u.get());
    // A null record must add nothing to the stream. The comparison at the end covers this, as it
    // expects the first text alone.
    xmlPrintURI(f, nullptr);
    // A stream needs repositioning between writing and reading, and the text starts at the
    // beginning.
    std::rewind(f);
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "http://h/a%20b");
}

// --- escaping ----------------------------------------------------------------

TEST(UriEscape, EscapeStrKeepsTheCallersList) {
    // The input is plain text, so '%' is escaped like other special bytes: "100%" gives "100%25".
    // Escaping goes byte by byte, so the two UTF-8 bytes of one letter become "%C3%A9". The keep
    // list adds to the characters left alone: "/ " lets even a space through, while '@' stays
    // without being listed. A null list acts like an empty one.
    struct Case {
        const char *in, *keep, *out;
    } cases[] = {
        {"a b@c", "", "a%20b@c"},
        {"a b@c", nullptr, "a%20b@c"},
        {"a/b c", "/ ", "a/b c"},
        {"x:y/z?", ":/", "x:y/z%3F"},
        {"-_.!~*'()", "", "-_.!~*'()"},
        {"100%", "", "100%25"},
        {"\xC3\xA9\x01", "", "%C3%A9%01"},
        {"", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(xmlURIEscapeStr(X(c.in), c.keep ? X(c.keep) : nullptr)), c.out) << c.in;
    EXPECT_EQ(xmlURIEscapeStr(nullptr, X("")), nullptr);
}

TEST(UriEscape, EscapeRebuildsAWholeReference) {
    // Here the input is split into components first and each is escaped by its own rules, so the
    // '?' that starts a query survives. Escapes already present are kept ("%3F"), but a '%' that
    // starts none becomes "%25". The split is more lenient than xmlParseURI, which refuses spaces
    // and a second '#'.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"file:///x y", "file:///x%20y"},
        {"http://u@h:8/a b?c d#e f", "http://u@h:8/a%20b?c%20d#e%20f"},
        {"http://h/a%3Fb", "http://h/a%3Fb"},
        {"dir/caf\xC3\xA9 {1}.xml", "dir/caf%C3%A9%20%7B1%7D.xml"},
        {"a?x=1&y=%41", "a?x=1&y=%41"},
        {"#a#b", "#a#b"},
        {"50%", "50%25"},
    };
    for (const auto &c : cases) EXPECT_EQ(take(xmlURIEscape(X(c.in))), c.out) << c.in;
    EXPECT_EQ(xmlURIEscape(nullptr), nullptr);
    // Leniency ends at the structure: an empty port is still an error.
    EXPECT_EQ(xmlURIEscape(X("http://h:/x")), nullptr);
}

TEST(UriEscape, UnescapeDecodesWhatItCan) {
    // A len of 0 or less means up to the terminator, and a positive one limits the input bytes
    // read. For "a%41b" a len of 4 covers "a%41" and gives "aA", while 3 cuts the escape short and
    // leaves "a%4". Malformed escapes are copied through unchanged.
    struct Case {
        const char *in;
        int len;
        const char *out;
    } cases[] = {
        {"a%20b", 0, "a b"},
        {"a%2fb%2F", -1, "a/b/"},
        {"%zz%4", 0, "%zz%4"},
        {"%", 0, "%"},
        {"a%41b", 3, "a%4"},  // too few bytes left for the escape
        {"a%41b", 4, "aA"},
        {"abc", 100, "abc"},  // never past the terminator
        {"", 0, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(take(xmlURIUnescapeString(c.in, c.len, nullptr)), c.out) << c.in;
    char buf[16];
    // With a buffer supplied, the result is that same buffer. It must not be passed to take, which
    // would free stack memory.
    EXPECT_EQ(xmlURIUnescapeString("x%41y", 0, buf), buf);
    EXPECT_STREQ(buf, "xAy");
    EXPECT_EQ(xmlURIUnescapeString(nullptr, 0, nullptr), nullptr);
}

// --- normalization and resolution ------------------------------------------

TEST(UriNormalize, RemovesDotSegmentsInPlace) {
    // A ".." with nothing left to remove is dropped in an absolute path but kept in a relative
    // one. In "a/../../b" the first ".." cancels "a" and the second stays, giving "../b". Runs of
    // slashes inside a path shrink to one, while leading ones are kept, as in "//a/./b".
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a/./b/../c", "a/c"}, {"/../x", "/x"},     {"a/..", ""},
        {"/a/..", "/"},        {"/..", "/"},        {"/../../", "/"},
        {"./a", "a"},          {".", ""},           {"/.", "/"},
        {"a//b///c", "a/b/c"}, {"//a/./b", "//a/b"}, {"a/b/../..", ""},
        {"a/b/../../..", ".."}, {"../a/../b", "../b"}, {"a/../../b", "../b"},
        {"a/.../b", "a/.../b"}, {"a/..b/c", "a/..b/c"}, {"x/y/z/../../w/", "x/w/"},
        {"", ""},              {"///", "///"},
    };
    for (const auto &c : cases) {
        // The function edits its argument, so it needs a writable copy.
        std::string buf = c.in;
        EXPECT_EQ(xmlNormalizeURIPath(buf.data()), 0);
        // The text may get shorter while buf keeps its old size. The comparison therefore stops at
        // the new terminator instead of comparing std::string values.
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(xmlNormalizeURIPath(nullptr), -1);
}

TEST(UriBuild, ResolvesTheRfc3986Examples) {
    // The base has a query and a ';' in its last segment, so the table shows when each is kept.
    // "?y" keeps "d;p" and replaces the query, "#s" keeps both, and "g" replaces both.
    const char *base = "http://a/b/c/d;p?q";
    struct Case {
        const char *ref, *out;
    } cases[] = {
        // Section 5.4.1, normal examples.
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Section 5.4.2, abnormal examples.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    // For "../../../g" the directory "/b/c/" is joined with the reference. Two of the ".." remove
    // "c" and "b", the third finds only the root and is dropped, leaving "/g". "http:g" has a
    // scheme of its own, so it is returned as it is, even though the base has the same scheme.
    for (const auto &c : cases) EXPECT_EQ(take(xmlBuildURI(X(c.ref), X(base))), c.out) << c.ref;
}

TEST(UriBuild, HandlesMissingPartsAndOddBases) {
    struct Case {
        const char *ref, *base, *out;
    } cases[] = {
        {"../d", "ex://h/a/b/c", "ex://h/a/d"},
        {"#f", "ex://h/p?q", "ex://h/p?q#f"},
        {"", "ex://h/p#frag", "ex://h/p"},
        {"g", "http://a", "http://a/g"},
        {"g", "file:///x/y", "file:///x/g"},
        {"g", "file://", "file:///g"},
        {"g", "foo:x", "foo:g"},
        {"b/c", "dir/doc.xml", "dir/b/c"},
        {"c d", "http://h/", "<null>"},  // an invalid reference
        {"x", "not a uri", "x"},         // an invalid base: the reference as is
        {"a%20b", nullptr, "a%20b"},
        {"", nullptr, "<null>"},
        {"//u@g:81/./x", "http://a/b", "http://u@g:81/x"},
        {"//", "http://a/b", "http://"},
        {"?", "http://a/b?q", "http://a/b?"},
        {"x:y", "http://a/", "x:y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(xmlBuildURI(X(c.ref), c.base ? X(c.base) : nullptr)), c.out)
            << c.ref << " against " << str(c.base);
    EXPECT_EQ(xmlBuildURI(nullptr, X("http://a/")), nullptr);
}

TEST(UriRelative, BuildsReferencesThatResolveBack) {
    // The result climbs out of the base's directory to the shared part, then descends. From
    // "/a/b/x/y" to "/a/b/c" the shared directory is "/a/b/", so one ".." leaves "x" and "c"
    // follows. If scheme, user, host or port differ, the URI is returned whole.
    struct Case {
        const char *uri, *base, *out;
    } cases[] = {
        {"ex://h/a/b/c", "ex://h/a/d", "b/c"},
        {"ex://h/a/b/c", "ex://h/a/b/x/y", "../c"},
        {"ex://h/a/b/c", "other://h/a/d", "ex://h/a/b/c"},
        {"ex://h/a/b/c", "ex://g/a/d", "ex://h/a/b/c"},
        {"ex://h:81/a/b", "ex://h/a/c", "ex://h:81/a/b"},    // another port
        {"ex://u@h/a/b", "ex://v@h/a/c", "ex://u@h/a/b"},    // other user info
        {"//h2/a/b", "//h1/a/c", "//h2/a/b"},
        {"ex://h/a/b", "ex://h/a/b", ""},
        {"ex://h/a/b?q#f", "ex://h/a/c", "b?q#f"},
        {"ex://h/a/b#f", "ex://h/a/b", "#f"},
        {"ex://h/a/b", "ex://h/a/b?q", "./b"},  // an empty reference would keep ?q
        {"ex://h/a/", "ex://h/a/b", "./"},
        {"ex://h/a/b", "ex://h/a/b/c", "../b"},
        {"ex://h/a/b%20c", "ex://h/a/x", "b%20c"},
        {"ex://h/a/b", "ex://h", "/a/b"},
        {"./a/b/c", "./a/d", "b/c"},
        {"/x/y", "/x/z", "y"},
        {"ex://h/a/b", "", "ex://h/a/b"},
        {"ex://h/a/b", nullptr, "ex://h/a/b"},
    };
    for (const auto &c : cases) {
        const xmlChar *base = c.base ? X(c.base) : nullptr;
        std::string rel = take(xmlBuildRelativeURI(X(c.uri), base));
        EXPECT_EQ(rel, c.out) << c.uri << " from " << str(c.base);
        // The way back is tested only with a usable base; the null check must come before the
        // dereference. The URI that starts with '.' is compared with its expected text alone.
        if (c.base && *c.base && c.uri[0] != '.') {
            EXPECT_EQ(take(xmlBuildURI(X(rel.c_str()), base)), c.uri) << rel << " against " << c.base;
        }
    }
    // A ':' in the first segment must not read as a scheme.
    EXPECT_EQ(take(xmlBuildRelativeURI(X("ex://h/a/b:c"), X("ex://h/a/x"))), "b%3Ac");
    EXPECT_EQ(xmlBuildRelativeURI(nullptr, X("a")), nullptr);
    EXPECT_EQ(xmlBuildRelativeURI(X(""), X("a")), nullptr);
    EXPECT_EQ(xmlBuildRelativeURI(X("a b"), X("a")), nullptr);
    // Unlike xmlBuildURI, which falls back to the reference when the base is invalid, this
    // function gives NULL for a bad base.
    EXPECT_EQ(xmlBuildRelativeURI(X("a"), X("a b")), nullptr);
}

// --- paths -----------------------------------------------------------------

TEST(UriPath, CanonicPathAndPathToUri) {
    // xmlCanonicPath leaves plain paths alone, spaces included, and escapes only what starts with
    // letters and "://". It also cuts a leading "//" to one slash, but not "///". xmlPathToURI
    // escapes plain paths too, and writes the ':' of "C:" as "%3A" so that the drive letter cannot
    // read as a scheme.
    struct Case {
        const char *in, *canonic, *uri;
    } cases[] = {
        {"//server/x", "/server/x", "//server/x"},
        {"///x", "///x", "///x"},
        {"/tmp/a b.xml", "/tmp/a b.xml", "/tmp/a%20b.xml"},
        {"http://h/x", "http://h/x", "http://h/x"},
        {"http://a b/c d", "http://a%20b/c%20d", "http://a%20b/c%20d"},
        {"x1://a b", "x1://a b", "x1%3A//a%20b"},  // not letters only before "://"
        {"dir/r\xC3\xA9sum\xC3\xA9.xml", "dir/r\xC3\xA9sum\xC3\xA9.xml", "dir/r%C3%A9sum%C3%A9.xml"},
        {"C:\\dir\\f.xml", "C:\\dir\\f.xml", "C%3A%5Cdir%5Cf.xml"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(take(xmlCanonicPath(X(c.in))), c.canonic) << c.in;
        EXPECT_EQ(take(xmlPathToURI(X(c.in))), c.uri) << c.in;
    }
    EXPECT_EQ(xmlCanonicPath(nullptr), nullptr);
    EXPECT_EQ(xmlPathToURI(nullptr), nullptr);
}

// --- allocation failures ------------------------------------------------------

// Runs call with every allocation failing in turn: each failing run gives
// NULL and leaks nothing; only the final, undisturbed run gives `expected`.
void sweep(const char *what, const std::function<std::string()> &call, const std::string &expected) {
    size_t successes = 0;
    std::string last;
    auto r = ostrel::test::allocFailSweep([&](size_t) {
        // Overwritten by each run, so after the sweep it holds the result of the final one.
        last = call();
        // The marker is the only sign of failure, so a call handed to sweep must return "<null>"
        // when the library reports an error.
        if (last != "<null>") ++successes;
    });
    EXPECT_GT(r.runs, 0u) << what;
    EXPECT_EQ(r.leakyRuns, 0u) << what << " first leak at " << r.firstLeak;
    // A run that lost an allocation yet still returned some text, perhaps a shortened one, would
    // raise this count above one.
    EXPECT_EQ(successes, 1u) << what;
    EXPECT_EQ(last, expected) << what;
}

TEST(UriAllocFail, EveryEntryPointFailsCleanly) {
    testing::internal::CaptureStderr();
    sweep("parse and save", [] {
        xmlURI *u = xmlParseURI("ex://u%20@h:80/a%20b/c?q%20#f%20");
        if (!u) return std::string("<null>");
        // If writing fails, s is the marker and the record must still be freed, or the run would
        // be counted as leaky.
        std::string s = save(u);
        xmlFreeURI(u);
        return s;
    }, "ex://u%20@h:80/a%20b/c?q%20#f%20");
    sweep("parse reference", [] {
        xmlURI *u = xmlCreateURI();
        if (!u) return std::string("<null>");
        int rc = xmlParseURIReference(u, "//h/x?y#z");
        // The fragment belongs to the record, so str copies it into s before the record is freed.
        std::string s = rc == 0 ? str(u->fragment) : "<null>";
        xmlFreeURI(u);
        return s;
    }, "z");
    sweep("build", [] { return take(xmlBuildURI(X("../g?y#s"), X("http://a/b/c/d;p?q"))); },
          "http://a/b/g?y#s");
    sweep("build same document", [] { return take(xmlBuildURI(X("#s"), X("http://a/b?q"))); },
          "http://a/b?q#s");
    sweep("build empty", [] { return take(xmlBuildURI(X(""), X("http://a/b#f"))); }, "http://a/b");
    sweep("build scheme", [] { return take(xmlBuildURI(X("g:h"), X("http://a/b"))); }, "g:h");
    // The base directory "/a/x/" is one level below the shared "/a/", hence the single "..". The
    // space and the query make the result pass through escaping and joining as well.
    sweep("relative", [] { return take(xmlBuildRelativeURI(X("ex://h/a/b%20c?q"), X("ex://h/a/x/y"))); },
          "../b%20c?q");
    sweep("relative bare", [] { return take(xmlBuildRelativeURI(X("./a/b"), X("./a/c"))); }, "b");
    sweep("escape", [] { return take(xmlURIEscape(X("http://u@h/a b?c#d e"))); },
          "http://u@h/a%20b?c#d%20e");
    sweep("escape str", [] { return take(xmlURIEscapeStr(X("a b"), X(""))); }, "a%20b");
    sweep("unescape", [] { return take(xmlURIUnescapeString("a%20b", 0, nullptr)); }, "a b");
    sweep("canonic", [] { return take(xmlCanonicPath(X("http://a b/c"))); }, "http://a%20b/c");
    sweep("path to uri", [] { return take(xmlPathToURI(X("/tmp/a b"))); }, "/tmp/a%20b");
    // Reading the log also ends the capture, so this has to follow the last sweep.
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Memory allocation failed : creating URI structure"), std::string::npos);
    EXPECT_NE(log.find("Memory allocation failed : resolving URI against base"), std::string::npos);
}

}  // namespace
