// Catalogs: XML and SGML catalog files written into a scratch directory,
// resolved through explicit catalogs, the default catalog, document
// catalogs and the external-entity loader.
#include <gtest/gtest.h>
#include <ostrel/catalog.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

namespace fs = std::filesystem;
using ostrel::test::Reports;

// These only cast and copy nothing, so the pointer lives as long as its argument. A temporary
// string passed inside a call lasts until that full expression ends, which is long enough for the
// lookups here.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
const xmlChar *X(const std::string &s) { return X(s.c_str()); }

// Takes ownership of a string returned by the library: copies it, then frees it. No result becomes
// "<null>", which stays distinct from an empty string and can be compared like any other answer.
std::string take(xmlChar *s) {
    std::string r = s ? reinterpret_cast<const char *>(s) : "<null>";
    xmlFree(s);
    return r;
}

// A fresh directory per use, so the process-wide file cache never serves
// one case's files to another.
class Scratch {
public:
    // The process id separates test programs running at the same time, and the counter separates
    // uses within one program, for example "ostrel-catalog-1234-0" and then
    // "ostrel-catalog-1234-1".
    Scratch() {
        static int n = 0;
        dir_ = fs::temp_directory_path() /
               ("ostrel-catalog-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir_);
    }
    // Uses the overload that fills an error code, because an exception leaving a destructor would
    // end the program.
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Only builds the name. The file need not exist, which lets a test name a missing file or
    // state an expected result.
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    // Binary mode keeps the bytes exactly as given, which the UTF-16 test depends on. The
    // temporary stream is closed at the end of its statement, so the file is complete before its
    // path is returned.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // "@" in text stands for the directory.
    std::string expand(std::string s) const {
        // Searches from the start again after each replacement, so the directory's own path must
        // not contain "@". With the directory /tmp/x, "@/a.dtd" becomes "/tmp/x/a.dtd"; text
        // without "@" comes back unchanged.
        for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir_.string());
        return s;
    }

private:
    fs::path dir_;
};

// Puts entries inside a catalog root in the OASIS namespace; without that namespace they would not
// count as catalog entries. The body is inserted as it stands and must already be well-formed XML.
// rootAttrs follows a closing quote directly, so it has to start with a space, as in "
// prefer=\"system\"".
std::string xmlCatalog(const std::string &body, const std::string &rootAttrs = "") {
    return "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"" +
           rootAttrs + ">\n" + body + "\n</catalog>\n";
}

// Selects which lookup function run() calls and which of the two identifiers is handed to it.
enum class Query { Public, System, Both, Uri };

// Files after the first are reached only through references in the ones before, so their names
// must match those references. An identifier that the query does not use is null.
struct Case {
    const char *name;
    std::vector<std::pair<const char *, std::string>> files;  // first one is loaded
    Query query;
    const char *pub;
    const char *sys;  // or the URI
    const char *expected;  // "@" is the directory; nullptr: no result
};

// Sends a case to the matching lookup and turns the answer into a string, so that a match and a
// miss are checked by the same comparison. Only Both accepts a missing identifier, which it passes
// on as null.
std::string run(const Scratch &s, Query q, const char *pub, const char *sys, xmlCatalogPtr c) {
    switch (q) {
    case Query::Public: return take(xmlACatalogResolvePublic(c, X(pub)));
    case Query::System: return take(xmlACatalogResolveSystem(c, X(sys)));
    case Query::Both: return take(xmlACatalogResolve(c, pub ? X(pub) : nullptr, sys ? X(sys) : nullptr));
    case Query::Uri: return take(xmlACatalogResolveURI(c, X(sys)));
    }
    (void)s;
    return "";
}

// The URN cases spell this same identifier as "-:Sample:DTD+Memo+V1%2F2:EN": ":" stands for "//",
// "+" for a space and "%2F" for "/". It has to be defined before kCases, whose initializers append
// it while the table is being built.
const std::string kMemoPub = "-//Sample//DTD Memo V1/2//EN";

const Case kCases[] = {
    {"system_exact",
     {{"c.xml", xmlCatalog(R"(<system systemId="http://ex.org/a.dtd" uri="a.dtd"/>)")}},
     Query::System, nullptr, "http://ex.org/a.dtd", "@/a.dtd"},
    {"system_no_match",
     {{"c.xml", xmlCatalog(R"(<system systemId="http://ex.org/a.dtd" uri="a.dtd"/>)")}},
     Query::System, nullptr, "http://ex.org/b.dtd", nullptr},
    {"public_exact",
     {{"c.xml", xmlCatalog(R"(<public publicId="-//Ex//DTD A//EN" uri="a.dtd"/>)")}},
     Query::Public, "-//Ex//DTD A//EN", nullptr, "@/a.dtd"},
    {"public_normalized_query",
     {{"c.xml", xmlCatalog(R"(<public publicId="-//Ex//DTD A B//EN" uri="a.dtd"/>)")}},
     Query::Public, "\n  -//Ex//DTD  A \t B//EN \r\n", nullptr, "@/a.dtd"},
    {"public_normalized_entry",
     {{"c.xml", xmlCatalog("<public publicId=\"  -//Ex//DTD   A//EN \" uri=\"a.dtd\"/>")}},
     Query::Public, "-//Ex//DTD A//EN", nullptr, "@/a.dtd"},
    {"system_wins_over_public",
     {{"c.xml", xmlCatalog(R"(<public publicId="-//P//EN" uri="pub.dtd"/>
        <system systemId="http://s/x.dtd" uri="sys.dtd"/>)")}},
     Query::Both, "-//P//EN", "http://s/x.dtd", "@/sys.dtd"},
    {"public_when_system_unknown",
     {{"c.xml", xmlCatalog(R"(<public publicId="-//P//EN" uri="pub.dtd"/>)")}},
     Query::Both, "-//P//EN", "http://s/other.dtd", "@/pub.dtd"},
    {"rewrite_longest_prefix",
     {{"c.xml", xmlCatalog(R"(<rewriteSystem systemIdStartString="file:///dtd/" rewritePrefix="/one/"/>
        <rewriteSystem systemIdStartString="file:///dtd/v2/" rewritePrefix="/two/"/>
        <rewriteSystem systemIdStartString="file:///d" rewritePrefix="/three/"/>)")}},
     Query::System, nullptr, "file:///dtd/v2/memo.dtd", "/two/memo.dtd"},
    {"system_before_rewrite",
     {{"c.xml", xmlCatalog(R"(<rewriteSystem systemIdStartString="http://r/" rewritePrefix="/rw/"/>
        <system systemId="http://r/a.dtd" uri="exact.dtd"/>)")}},
     Query::System, nullptr, "http://r/a.dtd", "@/exact.dtd"},
    {"delegate_system",
     {{"c.xml", xmlCatalog(R"(<delegateSystem systemIdStartString="http://d/" catalog="d1.xml"/>
        <delegateSystem systemIdStartString="http://d/x" catalog="d2.xml"/>)")},
      {"d1.xml", xmlCatalog(R"(<system systemId="http://d/other.dtd" uri="o.dtd"/>)")},
      {"d2.xml", xmlCatalog(R"(<system systemId="http://d/x.dtd" uri="found.dtd"/>)")}},
     Query::System, nullptr, "http://d/x.dtd", "@/found.dtd"},
    {"delegate_miss_stops_search",
     {{"c.xml", xmlCatalog(R"(<delegateSystem systemIdStartString="http://d/" catalog="d.xml"/>
        <nextCatalog catalog="n.xml"/>)")},
      {"d.xml", xmlCatalog(R"(<system systemId="http://d/other.dtd" uri="o.dtd"/>)")},
      {"n.xml", xmlCatalog(R"(<system systemId="http://d/x.dtd" uri="next.dtd"/>)")}},
     Query::System, nullptr, "http://d/x.dtd", nullptr},
    {"next_catalog_fallthrough",
     {{"c.xml", xmlCatalog(R"(<system systemId="http://a/a.dtd" uri="a.dtd"/>
        <nextCatalog catalog="missing.xml"/>
        <nextCatalog catalog="n1.xml"/><nextCatalog catalog="n2.xml"/>)")},
      {"n1.xml", xmlCatalog(R"(<system systemId="http://b/b.dtd" uri="n1.dtd"/>)")},
      {"n2.xml", xmlCatalog(R"(<system systemId="http://b/b.dtd" uri="n2.dtd"/>)")}},
     Query::System, nullptr, "http://b/b.dtd", "@/n1.dtd"},
    {"delegate_public_prefer_public",
     {{"c.xml", xmlCatalog(R"(<delegatePublic publicIdStartString="-//D//" catalog="d.xml"/>)")},
      {"d.xml", xmlCatalog(R"(<public publicId="-//D//DTD X//EN" uri="dx.dtd"/>)")}},
     Query::Public, "-//D//DTD X//EN", nullptr, "@/dx.dtd"},
    {"delegate_public_ignored_under_prefer_system",
     {{"c.xml", xmlCatalog(R"(<group prefer="system">
          <delegatePublic publicIdStartString="-//D//" catalog="d.xml"/></group>
        <nextCatalog catalog="n.xml"/>)")},
      {"d.xml", xmlCatalog(R"(<public publicId="-//D//DTD X//EN" uri="dx.dtd"/>)")},
      {"n.xml", xmlCatalog(R"(<public publicId="-//D//DTD X//EN" uri="next.dtd"/>)")}},
     Query::Public, "-//D//DTD X//EN", nullptr, "@/next.dtd"},
    {"root_prefer_system",
     {{"c.xml", xmlCatalog(R"(<delegatePublic publicIdStartString="-//D//" catalog="d.xml"/>)",
                           " prefer=\"system\"")},
      {"d.xml", xmlCatalog(R"(<public publicId="-//D//DTD X//EN" uri="dx.dtd"/>)")}},
     Query::Public, "-//D//DTD X//EN", nullptr, nullptr},
    {"xml_base_on_group",
     {{"c.xml", xmlCatalog(R"(<group xml:base="http://base.example/g/">
          <system systemId="urn:x:s" uri="f.dtd"/></group>)")}},
     Query::System, nullptr, "urn:x:s", "http://base.example/g/f.dtd"},
    {"xml_base_on_entry",
     {{"c.xml", xmlCatalog(R"(<group xml:base="http://g/"><uri xml:base="http://e.example/d/"
          name="urn:x:u" uri="f.xsd"/></group>)")}},
     Query::Uri, nullptr, "urn:x:u", "http://e.example/d/f.xsd"},
    {"xml_base_ends_with_group",
     {{"c.xml", xmlCatalog(R"(<group xml:base="http://g/"><system systemId="a" uri="a.dtd"/></group>
        <system systemId="b" uri="b.dtd"/>)")}},
     Query::System, nullptr, "b", "@/b.dtd"},
    {"urn_system_as_public",
     {{"c.xml", xmlCatalog("<public publicId=\"" + kMemoPub + "\" uri=\"memo.dtd\"/>")}},
     Query::System, nullptr, "urn:publicid:-:Sample:DTD+Memo+V1%2F2:EN", "@/memo.dtd"},
    {"urn_public",
     {{"c.xml", xmlCatalog(R"(<public publicId="ISO 8879:1986//ENTITIES Added Latin 1//EN" uri="l1.ent"/>)")}},
     Query::Public, "urn:publicid:ISO+8879%3A1986:ENTITIES+Added+Latin+1:EN", nullptr, "@/l1.ent"},
    {"urn_escapes",
     {{"c.xml", xmlCatalog(R"(<public publicId="a;b?c#d%e'f+g/h::i%41" uri="e.dtd"/>)")}},
     Query::Public, "urn:publicid:a%3Bb%3Fc%23d%25e%27f%2Bg%2Fh;i%41", nullptr, "@/e.dtd"},
    {"urn_uri_as_public",
     {{"c.xml", xmlCatalog("<public publicId=\"" + kMemoPub + "\" uri=\"memo.dtd\"/>")}},
     Query::Uri, nullptr, "urn:publicid:-:Sample:DTD+Memo+V1%2F2:EN", "@/memo.dtd"},
    {"uri_exact",
     {{"c.xml", xmlCatalog(R"(<uri name="http://ex.org/s.xsd" uri="s.xsd"/>)")}},
     Query::Uri, nullptr, "http://ex.org/s.xsd", "@/s.xsd"},
    {"rewrite_uri_longest",
     {{"c.xml", xmlCatalog(R"(<rewriteURI uriStartString="http://ex.org/" rewritePrefix="/a/"/>
        <rewriteURI uriStartString="http://ex.org/s/" rewritePrefix="/b/"/>)")}},
     Query::Uri, nullptr, "http://ex.org/s/t.xsd", "/b/t.xsd"},
    {"delegate_uri",
     {{"c.xml", xmlCatalog(R"(<delegateURI uriStartString="http://du/" catalog="d.xml"/>)")},
      {"d.xml", xmlCatalog(R"(<uri name="http://du/x.xsd" uri="dux.xsd"/>)")}},
     Query::Uri, nullptr, "http://du/x.xsd", "@/dux.xsd"},
    {"next_catalog_uri",
     {{"c.xml", xmlCatalog(R"(<nextCatalog catalog="n.xml"/>)")},
      {"n.xml", xmlCatalog(R"(<uri name="http://n/x" uri="nx"/>)")}},
     Query::Uri, nullptr, "http://n/x", "@/nx"},
    {"entries_outside_namespace_ignored",
     {{"c.xml", xmlCatalog(R"(<system xmlns="urn:other" systemId="s" uri="no.dtd"/>
        <system systemId="s" uri="yes.dtd"/>)")}},
     Query::System, nullptr, "s", "@/yes.dtd"},
    {"sgml_comments_and_quotes",
     {{"c.cat", "-- SGML catalog -- PUBLIC \"-//Ex//DTD  A//EN\" \"a.dtd\"\n"
                "SYSTEM 'http://s/y.dtd' y.dtd -- trailing -- \n"
                "OVERRIDE YES DOCTYPE memo memo.dtd ENTITY %ent 'e.ent'\n"}},
     Query::Public, "-//Ex//DTD A//EN", nullptr, "@/a.dtd"},
    {"sgml_system",
     {{"c.cat", "SYSTEM 'http://s/y.dtd' y.dtd\nSYSTEM \"http://s/y.dtd\" second.dtd\n"}},
     Query::System, nullptr, "http://s/y.dtd", "@/y.dtd"},
    {"sgml_base",
     {{"c.cat", "BASE \"http://b.example/dtds/\"\nPUBLIC \"-//B//EN\" \"b.dtd\"\n"}},
     Query::Both, "-//B//EN", nullptr, "http://b.example/dtds/b.dtd"},
    {"sgml_catalog_include",
     {{"c.cat", "CATALOG \"sub.cat\"\n"}, {"sub.cat", "PUBLIC \"-//Sub//EN\" sub.dtd\n"}},
     Query::Public, "-//Sub//EN", nullptr, "@/sub.dtd"},
};

class CatalogTable : public ::testing::TestWithParam<Case> {};

// Writes the whole set of files before loading, since a lookup may follow a reference to any of
// them. The answer is compared as text, with "<null>" standing for a miss.
TEST_P(CatalogTable, Resolves) {
    const Case &c = GetParam();
    // Declared first and so destroyed last: the directory is still there for lookups that open
    // further files.
    Scratch s;
    std::string first;
    for (const auto &[name, text] : c.files) {
        std::string p = s.write(name, text);
        // Keeps the path of the first file only; the others must be found through it.
        if (first.empty()) first = p;
    }
    xmlCatalogPtr cat = xmlLoadACatalog(first.c_str());
    ASSERT_NE(cat, nullptr);
    // A catalog whose root holds entries counts as non-empty, even before a lookup has been made.
    EXPECT_EQ(xmlCatalogIsEmpty(cat), 0);
    std::string expected = c.expected ? s.expand(c.expected) : "<null>";
    EXPECT_EQ(run(s, c.query, c.pub, c.sys, cat), expected);
    // A second lookup answers from the lists already read.
    EXPECT_EQ(run(s, c.query, c.pub, c.sys, cat), expected);
    xmlFreeCatalog(cat);
}

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The XML declaration names no encoding, so the byte order mark has to decide how the file is
// read.
TEST(Catalog, Utf16CatalogFile) {
    Scratch s;
    std::string utf8 = xmlCatalog(R"(<system systemId="http://u16/" uri="u.dtd"/>)");
    std::string utf16 = "\xFF\xFE";
    // FF FE announces little-endian, so the low byte comes first and a zero byte follows: "<"
    // becomes 3C 00. This simple widening is right only for ASCII text, which the catalog is.
    for (char ch : utf8) utf16 += std::string(1, ch) + '\0';
    xmlCatalogPtr cat = xmlLoadACatalog(s.write("c.xml", utf16).c_str());
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("http://u16/"))), s.path("u.dtd"));
    xmlFreeCatalog(cat);
}

// The file names itself as its next catalog, so a lookup that finds nothing would go round
// forever. It has to stop, report the recursion and answer with no result.
TEST(Catalog, SelfReferenceStopsAtDepthLimit) {
    Scratch s;
    std::string c = s.write("loop.xml", xmlCatalog(R"(<nextCatalog catalog="loop.xml"/>)"));
    xmlCatalogPtr cat = xmlLoadACatalog(c.c_str());
    // Loading succeeds because nextCatalog is followed by a lookup and not by the load.
    ASSERT_NE(cat, nullptr);
    {
        // Each lookup gets its own collector, so the report from the system lookup cannot satisfy
        // the check on the URI lookup.
        Reports r(XML_DOMAIN_CATALOG);
        EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("http://x/y.dtd"))), "<null>");
        EXPECT_TRUE(r.has(XML_CATALOG_ERR_RECURSION, "Detected recursion in catalog " + c + "\n"))
            << r.dump();
        EXPECT_EQ(r.items[0].level, XML_LEVEL_ERROR);
    }
    {
        Reports r(XML_DOMAIN_CATALOG);
        EXPECT_EQ(take(xmlACatalogResolveURI(cat, X("http://x/y.xsd"))), "<null>");
        EXPECT_TRUE(r.has(XML_CATALOG_ERR_RECURSION)) << r.dump();
    }
    xmlFreeCatalog(cat);
}

// Two files per level, each naming both files of the next level: 2^30
// paths lead to the bottom, but each file is searched once per lookup.
TEST(Catalog, LatticeOfCatalogsIsSearchedOncePerFile) {
    // The only entry sits in l29_1.xml, at the very bottom, and l29_0.xml is an empty catalog.
    // Every level in between merely points down.
    Scratch s;
    constexpr int kLevels = 30;
    for (int level = 0; level < kLevels; ++level)
        for (int k = 0; k < 2; ++k) {
            std::string body;
            if (level + 1 < kLevels)
                for (int j = 0; j < 2; ++j)
                    body += "<nextCatalog catalog=\"l" + std::to_string(level + 1) + "_" + std::to_string(j) +
                            ".xml\"/>";
            else if (k == 1)
                body = R"(<system systemId="http://bottom/" uri="bottom.dtd"/>)";
            s.write("l" + std::to_string(level) + "_" + std::to_string(k) + ".xml", xmlCatalog(body));
        }
    // Starting from l0_0.xml, 59 files can be reached: this one and two on each of the 29 levels
    // below.
    xmlCatalogPtr cat = xmlLoadACatalog(s.path("l0_0.xml").c_str());
    ASSERT_NE(cat, nullptr);
    Reports r(XML_DOMAIN_CATALOG);
    EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("http://bottom/"))), s.path("bottom.dtd"));
    // A miss is the costly case, as nothing ends the search early. If files were searched again on
    // every path to them, this line would not finish in reasonable time.
    EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("http://elsewhere/"))), "<null>");
    EXPECT_EQ(take(xmlACatalogResolveURI(cat, X("http://elsewhere/"))), "<null>");
    // Meeting a file again by another path is not a loop, so no recursion may be reported, and 30
    // levels must stay within the depth limit.
    EXPECT_TRUE(r.items.empty()) << r.dump();
    xmlFreeCatalog(cat);
}

// CATALOG entries in SGML files are followed while loading, so here the load itself fails. In the
// XML loop above the load succeeds and only the lookup reports.
TEST(Catalog, MutualSgmlCatalogsAreALoop) {
    Scratch s;
    std::string a = s.write("a.cat", "CATALOG b.cat\n");
    s.write("b.cat", "CATALOG a.cat\n");
    Reports r(XML_DOMAIN_CATALOG);
    EXPECT_EQ(xmlLoadACatalog(a.c_str()), nullptr);
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_RECURSION)) << r.dump();
}

TEST(Catalog, SgmlCatalogIncludedManyTimesIsReadOnce) {
    Scratch s;
    constexpr int kLevels = 30;
    for (int level = 0; level < kLevels; ++level) {
        std::string next = "l" + std::to_string(level + 1) + ".cat";
        s.write("l" + std::to_string(level) + ".cat",
                level + 1 < kLevels ? "CATALOG " + next + " CATALOG " + next + "\n"
                                    : "PUBLIC \"-//Bottom//EN\" bottom.dtd\n");
    }
    Reports r(XML_DOMAIN_CATALOG);
    xmlCatalogPtr cat = xmlLoadACatalog(s.path("l0.cat").c_str());
    ASSERT_NE(cat, nullptr) << r.dump();
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("-//Bottom//EN"))), s.path("bottom.dtd"));
    xmlFreeCatalog(cat);
}

// Broken entries and broken files must cost only themselves. An entry lacking an attribute is
// dropped, a group with a bad prefer value keeps its entries, and unusable next catalogs are
// passed over until good.xml answers.
TEST(Catalog, FileErrorsAreReportedAndSkipped) {
    Scratch s;
    std::string c = s.write("c.xml", xmlCatalog(R"(<system uri="a.dtd"/>
        <public publicId="-//X//EN"/>
        <group prefer="sometimes"><system systemId="s" uri="ok.dtd"/></group>
        <nextCatalog catalog="plain.xml"/><nextCatalog catalog="bad.xml"/>
        <nextCatalog catalog="good.xml"/>)"));
    s.write("plain.xml", "<notacatalog/>");
    s.write("bad.xml", "<catalog");
    s.write("good.xml", xmlCatalog(R"(<system systemId="t" uri="t.dtd"/>)"));
    xmlCatalogPtr cat = xmlLoadACatalog(c.c_str());
    ASSERT_NE(cat, nullptr);
    // Created after the load and still sees the complaints about c.xml, because the entries are
    // read at the first lookup.
    Reports r(XML_DOMAIN_CATALOG);
    EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("s"))), s.path("ok.dtd"));
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_LACKS_ATTR, "system entry lacks 'systemId'\n")) << r.dump();
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_LACKS_ATTR, "public entry lacks 'uri'\n")) << r.dump();
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_PREFER_VALUE, "Invalid value for prefer: 'sometimes'\n"));
    // The lookup of "s" was answered by c.xml itself. Only "t" makes the search go on to the next
    // catalogs, so the report about plain.xml must come from this second lookup.
    r.clear();
    EXPECT_EQ(take(xmlACatalogResolveSystem(cat, X("t"))), s.path("t.dtd"));
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_NOT_CATALOG,
                      "File " + s.path("plain.xml") + " is not an XML Catalog\n"))
        << r.dump();
    xmlFreeCatalog(cat);
}

// A file with nothing but comments is a valid, empty catalog. In contrast, a single syntax error
// makes the load return null.
TEST(Catalog, SgmlEdgeFiles) {
    Scratch s;
    xmlCatalogPtr empty = xmlLoadACatalog(s.write("e.cat", "-- only -- -- comments --\n").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(xmlCatalogIsEmpty(empty), 1);
    xmlFreeCatalog(empty);
    // In order: no blank after a closing quote, a quote that is never closed, no blank after the
    // keyword, a comment without its end, and "{", which a public identifier may not contain.
    for (const char *bad : {"PUBLIC \"-//X//EN \"x.dtd\n", "PUBLIC \"-//X//EN\" 'x.dtd\n",
                            "SYSTEM\"a\" b\n", "-- unterminated comment\n",
                            "PUBLIC \"a{b\" \"x\"\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(xmlLoadACatalog(s.write("bad.cat", bad).c_str()), nullptr);
    }
    Reports r(XML_DOMAIN_CATALOG);
    // A name of 200 characters is over the limit; the whole file is refused with its own error
    // code.
    std::string longName(200, 'N');
    EXPECT_EQ(xmlLoadACatalog(s.write("long.cat", "DOCTYPE " + longName + " x\n").c_str()), nullptr);
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_TOO_LONG)) << r.dump();
}

// The entry is 2000 times "a". A URN with 2100 of them, cut to that length, would match it by
// accident, so the lookup must report the length and return nothing.
TEST(Catalog, LongUrnIsRefusedNotTruncated) {
    Scratch s;
    std::string pub(2100, 'a');
    xmlCatalogPtr cat = xmlLoadACatalog(
        s.write("c.xml", xmlCatalog("<public publicId=\"" + pub.substr(0, 2000) + "\" uri=\"t.dtd\"/>"))
            .c_str());
    ASSERT_NE(cat, nullptr);
    Reports r(XML_DOMAIN_CATALOG);
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("urn:publicid:" + pub))), "<null>");
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_TOO_LONG)) << r.dump();
    // At the limit the identifier still resolves.
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("urn:publicid:" + pub.substr(0, 2000)))),
              s.path("t.dtd"));
    xmlFreeCatalog(cat);
}

// Edits an XML catalog in memory and checks the result through both lookups and the dump, as the
// two read the same entries in different ways.
TEST(Catalog, AddRemoveDumpXml) {
    Scratch s;
    std::string c = s.write("c.xml", xmlCatalog(R"(<group id="g1" xml:base="http://b/" prefer="system">
        <system systemId="s1" uri="one.dtd"/></group><nextCatalog catalog="n.xml"/>)"));
    xmlCatalogPtr cat = xmlLoadACatalog(c.c_str());
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(xmlACatalogAdd(cat, X("public"), X("-//Added//EN"), X("file:///added.dtd")), 0);
    // Adding an identifier that is already present replaces its target. The lookup below must give
    // replaced.dtd, with no trace of added.dtd.
    EXPECT_EQ(xmlACatalogAdd(cat, X("public"), X("-//Added//EN"), X("file:///replaced.dtd")), 0);
    // An unknown entry type is refused with -1 and must leave the catalog usable.
    EXPECT_EQ(xmlACatalogAdd(cat, X("bogus"), X("x"), X("y")), -1);
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("-//Added//EN"))), "file:///replaced.dtd");
    EXPECT_EQ(xmlCatalogIsEmpty(cat), 0);

    char *buf = nullptr;
    size_t len = 0;
    // The stream sets buf and len when it is flushed or closed, so the string may be built only
    // after fclose. The buffer then belongs to the test and is released with free, not xmlFree.
    FILE *out = open_memstream(&buf, &len);
    xmlACatalogDump(cat, out);
    std::fclose(out);
    std::string dump(buf, len);
    std::free(buf);
    EXPECT_NE(dump.find("<!DOCTYPE catalog PUBLIC \"-//OASIS//DTD Entity Resolution XML Catalog V1.0//EN\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">"), std::string::npos);
    EXPECT_NE(dump.find("<group id=\"g1\" xml:base=\"http://b/\" prefer=\"system\">\n"
                        "    <system systemId=\"s1\" uri=\"one.dtd\"/>\n  </group>"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("<nextCatalog catalog=\"n.xml\"/>"), std::string::npos);
    EXPECT_NE(dump.find("<public publicId=\"-//Added//EN\" uri=\"file:///replaced.dtd\"/>"),
              std::string::npos);

    // Success is 0 for an XML catalog; the SGML catalog in the next test answers 1 for one removed
    // entry.
    EXPECT_EQ(xmlACatalogRemove(cat, X("-//Added//EN")), 0);
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("-//Added//EN"))), "<null>");
    xmlFreeCatalog(cat);
}

// An argument of 1 makes an SGML catalog, whose entry types are the upper-case keywords. Targets
// added by hand come back as given, so "p.dtd" is not joined to a directory.
TEST(Catalog, SgmlAddRemoveDumpConvert) {
    xmlCatalogPtr cat = xmlNewCatalog(1);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(xmlCatalogIsEmpty(cat), 1);
    EXPECT_EQ(xmlACatalogAdd(cat, X("PUBLIC"), X("-//P//EN"), X("p.dtd")), 0);
    EXPECT_EQ(xmlACatalogAdd(cat, X("DOCTYPE"), X("memo"), X("memo.dtd")), 0);
    EXPECT_EQ(xmlACatalogAdd(cat, X("WHATEVER"), X("x"), X("y")), -1);
    EXPECT_EQ(take(xmlACatalogResolve(cat, X("-//P//EN"), nullptr)), "p.dtd");
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    xmlACatalogDump(cat, out);
    std::fclose(out);
    std::string dump(buf, len);
    std::free(buf);
    EXPECT_NE(dump.find("PUBLIC \"-//P//EN\" \"p.dtd\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("DOCTYPE memo \"memo.dtd\"\n"), std::string::npos) << dump;
    // Removal goes by name, whatever the type of entry: "memo" was added as a DOCTYPE. The second
    // attempt finds nothing and gives -1.
    EXPECT_EQ(xmlACatalogRemove(cat, X("memo")), 1);
    EXPECT_EQ(xmlACatalogRemove(cat, X("memo")), -1);
    EXPECT_EQ(xmlConvertSGMLCatalog(cat), 0);  // no XML list to move into
    xmlFreeCatalog(cat);
    xmlCatalogPtr x = xmlNewCatalog(0);
    // A catalog that is already XML cannot be converted, and the attempt leaves it empty as
    // before.
    EXPECT_EQ(xmlConvertSGMLCatalog(x), -1);
    EXPECT_EQ(xmlCatalogIsEmpty(x), 1);
    xmlFreeCatalog(x);
}

// In a super catalog the CATALOG line stays an entry and is not followed, so the identifier in
// sub.cat is not found. The ordinary load in the sgml_catalog_include case does follow it.
TEST(Catalog, SuperCatalogKeepsCatalogEntries) {
    Scratch s;
    std::string c = s.write("super.cat", "CATALOG \"sub.cat\"\nPUBLIC \"-//S//EN\" s.dtd\n");
    s.write("sub.cat", "PUBLIC \"-//Sub//EN\" sub.dtd\n");
    xmlCatalogPtr cat = xmlLoadSGMLSuperCatalog(c.c_str());
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("-//S//EN"))), s.path("s.dtd"));
    EXPECT_EQ(take(xmlACatalogResolvePublic(cat, X("-//Sub//EN"))), "<null>");
    xmlFreeCatalog(cat);
}

// The process-wide default catalog, from XML_CATALOG_FILES.
class DefaultCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops what an earlier test left in the default catalog, so that the next lookup builds
        // it anew from the variable set below.
        xmlCatalogCleanup();
        files_ = s_.write("c.xml", xmlCatalog(R"(<public publicId="-//Test//DTD Doc//EN" uri="doc.dtd"/>
            <system systemId="http://unreachable.invalid/doc.dtd" uri="doc.dtd"/>
            <uri name="http://unreachable.invalid/s.xsd" uri="s.xsd"/>)"));
        // The entity who is defined only here. A document whose &who; expands to "catalog" has
        // therefore read this DTD.
        s_.write("doc.dtd", "<!ELEMENT doc (#PCDATA)><!ENTITY who 'catalog'>");
        // File names are separated by spaces. The second one does not exist, so each test also
        // shows that a missing file in the list does no harm.
        setenv("XML_CATALOG_FILES", (files_ + " " + s_.path("absent.xml")).c_str(), 1);
    }
    // Returns the process-wide state to its defaults. Some tests narrow which catalogs are used,
    // and that setting would otherwise carry over into later tests.
    void TearDown() override {
        xmlCatalogCleanup();
        unsetenv("XML_CATALOG_FILES");
        xmlCatalogSetDefaults(XML_CATALOGS_ALL);
    }
    // A member, so the files exist until the fixture is destroyed, after TearDown has dropped the
    // catalogs that refer to them.
    Scratch s_;
    std::string files_;
};

// Covers the default catalog through both families of calls: the Resolve functions return a string
// the caller frees, the older Get functions a pointer into a buffer the library keeps.
TEST_F(DefaultCatalog, ResolvesThroughEnvironmentFiles) {
    EXPECT_EQ(take(xmlCatalogResolvePublic(X("-//Test//DTD Doc//EN"))), s_.path("doc.dtd"));
    EXPECT_EQ(take(xmlCatalogResolveSystem(X("http://unreachable.invalid/doc.dtd"))), s_.path("doc.dtd"));
    EXPECT_EQ(take(xmlCatalogResolveURI(X("http://unreachable.invalid/s.xsd"))), s_.path("s.xsd"));
    EXPECT_EQ(take(xmlCatalogResolve(X("-//Nope//EN"), X("http://nope/"))), "<null>");
    // Not passed to take(), since this pointer must not be freed.
    const xmlChar *old = xmlCatalogGetSystem(X("http://unreachable.invalid/doc.dtd"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(old)), s_.path("doc.dtd"));
    const xmlChar *pub = xmlCatalogGetPublic(X("-//Test//DTD Doc//EN"));
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pub)), s_.path("doc.dtd"));
    // Each thread gets its own buffer.
    std::string other;
    // The result is copied inside the thread, because its buffer belongs to that thread. The join
    // comes before the read of other, so there is no race.
    std::thread t([&] {
        const xmlChar *r = xmlCatalogGetSystem(X("http://unreachable.invalid/doc.dtd"));
        other = r ? reinterpret_cast<const char *>(r) : "<null>";
    });
    t.join();
    EXPECT_EQ(other, s_.path("doc.dtd"));
    EXPECT_NE(reinterpret_cast<const void *>(old), nullptr);
}

// The target has 8 + 1200 + 4 = 1212 characters. The Resolve call returns it whole, while the Get
// call, limited by its buffer, must give null and a report instead of a shortened name.
TEST_F(DefaultCatalog, LongResultIsRefusedByOlderLookups) {
    std::string target = "file:///" + std::string(1200, 'x') + ".dtd";
    ASSERT_EQ(xmlCatalogAdd(X("system"), X("http://long/"), X(target)), 0);
    EXPECT_EQ(take(xmlCatalogResolveSystem(X("http://long/"))), target);
    Reports r(XML_DOMAIN_CATALOG);
    EXPECT_EQ(xmlCatalogGetSystem(X("http://long/")), nullptr);
    EXPECT_TRUE(r.has(XML_CATALOG_ERR_TOO_LONG)) << r.dump();
}

// The host cannot be reached and the network is off, so the DTD can come only from the catalog. It
// is tried with both identifiers and then with the system identifier alone, so that the match
// cannot rest on the public entry.
TEST_F(DefaultCatalog, LoaderFindsDtdWithNetworkOff) {
    const std::string doc = "<!DOCTYPE doc PUBLIC \"-//Test//DTD Doc//EN\" "
                            "\"http://unreachable.invalid/doc.dtd\"><doc>&who;</doc>";
    for (const char *sysOnly : {"pub+sys", "sys"}) {
        SCOPED_TRACE(sysOnly);
        std::string text = doc;
        if (std::string(sysOnly) == "sys")
            text = "<!DOCTYPE doc SYSTEM \"http://unreachable.invalid/doc.dtd\"><doc>&who;</doc>";
        Reports r;
        xmlDocPtr d = xmlReadMemory(text.data(), int(text.size()), "mem.xml", nullptr,
                                    XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_NETWORK);
        ASSERT_NE(d, nullptr) << r.dump();
        // No report at all is allowed: the mapped name has to be tried before the network rule is
        // applied to the original address.
        EXPECT_TRUE(r.items.empty()) << r.dump();
        xmlNodePtr root = xmlDocGetRootElement(d);
        EXPECT_EQ(take(xmlNodeGetContent(root)), "catalog");
        xmlFreeDoc(d);
    }
    // With catalogs off the network refusal shows.
    xmlCatalogSetDefaults(XML_CATALOGS_NONE);
    Reports r;
    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "mem.xml", nullptr,
                                XML_PARSE_LOAD_DTD | XML_PARSE_NO_NETWORK);
    EXPECT_TRUE(r.has(1543)) << r.dump();
    xmlFreeDoc(d);
}

// The document names its own catalog in a processing instruction placed ahead of the DOCTYPE, so
// it is known by the time the DTD is needed.
TEST_F(DefaultCatalog, DocumentCatalogFromProcessingInstruction) {
    std::string local = s_.write("local.xml", xmlCatalog(R"(<system systemId="http://unreachable.invalid/local.dtd" uri="doc.dtd"/>)"));
    std::string text = "<?oasis-xml-catalog catalog=\"" + local +
                       "\"?><!DOCTYPE doc SYSTEM \"http://unreachable.invalid/local.dtd\"><doc>&who;</doc>";
    // Leaves only document catalogs active, so the default one cannot supply the answer.
    xmlCatalogSetDefaults(XML_CATALOGS_DOCUMENT);
    Reports r;
    xmlDocPtr d = xmlReadMemory(text.data(), int(text.size()), "mem.xml", nullptr,
                                XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_NETWORK);
    ASSERT_NE(d, nullptr) << r.dump();
    EXPECT_EQ(take(xmlNodeGetContent(xmlDocGetRootElement(d))), "catalog");
    xmlFreeDoc(d);

    // Passing null starts a new list, and the returned pointer replaces the old one. Each of the
    // two lookups can be answered by only one of the two files, which shows that both are
    // searched. The list is freed with its own function.
    void *list = xmlCatalogAddLocal(nullptr, X(local));
    list = xmlCatalogAddLocal(list, X(files_));
    EXPECT_EQ(take(xmlCatalogLocalResolve(list, nullptr, X("http://unreachable.invalid/local.dtd"))),
              s_.path("doc.dtd"));
    EXPECT_EQ(take(xmlCatalogLocalResolveURI(list, X("http://unreachable.invalid/s.xsd"))),
              s_.path("s.xsd"));
    xmlCatalogFreeLocal(list);
}

// Loading one more file must add to the default catalog. The setters return the previous value,
// and that is how the settings are read back here.
TEST_F(DefaultCatalog, LoadCatalogAppendsAndSettingsReport) {
    std::string more = s_.write("more.xml", xmlCatalog(R"(<system systemId="http://more/" uri="m.dtd"/>)"));
    EXPECT_EQ(xmlLoadCatalog(more.c_str()), 0);
    EXPECT_EQ(take(xmlCatalogResolveSystem(X("http://more/"))), s_.path("m.dtd"));
    EXPECT_EQ(xmlCatalogSetDefaultPrefer(XML_CATALOG_PREFER_SYSTEM), XML_CATALOG_PREFER_PUBLIC);
    // 7 is no valid preference. The call still returns the current value, and the next line shows
    // that it changed nothing.
    EXPECT_EQ(xmlCatalogSetDefaultPrefer(static_cast<xmlCatalogPreference>(7)), XML_CATALOG_PREFER_SYSTEM);
    EXPECT_EQ(xmlCatalogSetDefaultPrefer(XML_CATALOG_PREFER_PUBLIC), XML_CATALOG_PREFER_SYSTEM);
    // A negative level counts as 0: the following call reports 0, not -3, as the previous level.
    EXPECT_EQ(xmlCatalogSetDebug(-3), 0);
    EXPECT_EQ(xmlCatalogSetDebug(0), 0);
    xmlCatalogSetDefaults(XML_CATALOGS_GLOBAL);
    EXPECT_EQ(xmlCatalogGetDefaults(), XML_CATALOGS_GLOBAL);
}

// A printf-style handler that appends to the string passed as its context. Messages are formatted
// in 512 bytes and longer ones are cut, which is ample for the lines searched for below.
void collect(void *ctx, const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    *static_cast<std::string *>(ctx) += buf;
}

TEST_F(DefaultCatalog, DebugOutputGoesToGenericChannel) {
    std::string seen;
    // The library now holds the address of a local string, so the handler must be reset before
    // this function returns.
    xmlSetGenericErrorFunc(&seen, collect);
    xmlCatalogSetDebug(1);
    take(xmlCatalogResolvePublic(X("-//Test//DTD Doc//EN")));
    xmlCatalogSetDebug(0);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    EXPECT_NE(seen.find("Resolve pubID -//Test//DTD Doc//EN\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Found public match -//Test//DTD Doc//EN\n"), std::string::npos) << seen;
}

// Every allocation of loading, reading the files, resolving, adding and
// dumping fails in turn: each run must release all it took.
TEST(Catalog, AllocationFailuresLeakNothing) {
    Scratch s;
    std::string c = s.write("c.xml", xmlCatalog(R"(<group prefer="system" xml:base="http://g/">
        <system systemId="http://s/x" uri="x.dtd"/></group>
        <delegatePublic publicIdStartString="-//D" catalog="d.xml"/><nextCatalog catalog="n.xml"/>)"));
    s.write("d.xml", xmlCatalog(R"(<public publicId="-//D//X" uri="dx"/>)"));
    s.write("n.xml", xmlCatalog(R"(<rewriteURI uriStartString="http://u/" rewritePrefix="/r/"/>)"));
    std::string sgml = s.write("c.cat", "PUBLIC \"-//S//EN\" s.dtd SYSTEM \"http://s/\" t.dtd\n");
    // One-time setup happens before the hooks exist; otherwise memory the parser keeps for the
    // whole process would be counted as a leak of some run.
    xmlInitParser();
    xmlCatalogCleanup();
    // Made after the files are written, so that the failures strike the library's work and not the
    // preparation.
    ostrel::test::AllocFailHooks hooks;
    Reports quiet;
    auto result = ostrel::test::allocFailSweep([&](size_t n) {
        // Arms the failure for allocation n of this run. Any call below may then fail, so results
        // are released but not checked, and the catalogs are used only if they could be loaded.
        hooks.failAt(n);
        if (xmlCatalogPtr cat = xmlLoadACatalog(c.c_str())) {
            // The URN stands for "-//D//X", the identifier in d.xml. The calls that follow go
            // through the delegate and through n.xml, so that reading further files is part of the
            // sweep.
            take(xmlACatalogResolve(cat, X("urn:publicid:-:D:X"), X("http://s/x")));
            take(xmlACatalogResolvePublic(cat, X("-//D//X")));
            take(xmlACatalogResolveURI(cat, X("http://u/a")));
            xmlACatalogAdd(cat, X("uri"), X("http://a/"), X("file:///a"));
            if (FILE *null = std::fopen("/dev/null", "w")) {
                xmlACatalogDump(cat, null);
                std::fclose(null);
            }
            xmlFreeCatalog(cat);
        }
        if (xmlCatalogPtr cat = xmlLoadACatalog(sgml.c_str())) {
            take(xmlACatalogResolve(cat, X("-//S//EN"), nullptr));
            xmlFreeCatalog(cat);
        }
        // Clears the process-wide cache inside the run. Otherwise its contents would look like a
        // leak, and later runs would skip reading the files.
        xmlCatalogCleanup();
    });
    // Guards against a sweep that stopped early and so proved little.
    EXPECT_GT(result.runs, 20u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first leak at allocation " << result.firstLeak;
}

TEST(Catalog, SystemCatalogLoadsWithoutErrors) {
    // Depends on the machine, so it is skipped where the file is absent or unreadable.
    if (access("/etc/xml/catalog", R_OK) != 0) GTEST_SKIP() << "no /etc/xml/catalog";
    xmlCatalogPtr cat = xmlLoadACatalog("/etc/xml/catalog");
    ASSERT_NE(cat, nullptr);
    // What the identifiers map to differs between systems, so the answers are thrown away. Only
    // the lack of reports and a valid answer from xmlCatalogIsEmpty are required.
    Reports r;
    // Files are read on first use: these lookups reach the top file and,
    // through delegation, the files it names.
    take(xmlACatalogResolvePublic(cat, X("-//OASIS//DTD XML Catalogs V1.0//EN")));
    take(xmlACatalogResolveSystem(cat, X("http://www.oasis-open.org/committees/entity/release/1.0/catalog.dtd")));
    take(xmlACatalogResolveURI(cat, X("http://www.w3.org/1999/xhtml")));
    EXPECT_NE(xmlCatalogIsEmpty(cat), -1);
    EXPECT_TRUE(r.items.empty()) << r.dump();
    xmlFreeCatalog(cat);
}

}  // namespace
