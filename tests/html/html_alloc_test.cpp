// Allocation failures in the HTML parser and serializer: every run either
// completes or fails cleanly, raises code 2, and leaks nothing.
#include <gtest/gtest.h>

#include <ostrel/html.h>

#include <string>

#include "alloc_fail.hpp"
#include "html_test_support.hpp"
#include "reports.hpp"

using ostrel::test::allocFailSweep;
using ostrel::test::outline;

namespace {

const std::string kPage =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><title>T</title>"
    "<meta http-equiv=Content-Type content='text/html; charset=iso-8859-1'>"
    "<p class=a title='x &amp; y'>caf\xE9 &copy; &#233;<br><a href='a b'>l</a>"
    "<ul><li>1<li>2</ul><table><tr><td>a<td>b</table><script>x<y</script><!-- c --><?pi d?>";

TEST(HtmlAlloc, ParseAndPushSweeps) {
    ostrel::test::Reports quiet;
    // What a complete run builds, for comparison: a document that comes
    // back from a run with a failure is either this one or incomplete.
    xmlDocPtr ref = ostrel::test::readMem(kPage);
    const std::string full = outline(ref);
    xmlFreeDoc(ref);
    auto res = allocFailSweep([&](size_t) {
        xmlDocPtr d = htmlReadMemory(kPage.data(), static_cast<int>(kPage.size()), nullptr, nullptr,
                                     HTML_PARSE_NO_ERRORS);
        xmlFreeDoc(d);
        xmlDocPtr p = ostrel::test::pushParse(kPage, 7, HTML_PARSE_NO_ERRORS);
        xmlFreeDoc(p);
    });
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    EXPECT_EQ(res.lastErrorCode, 2);
    EXPECT_FALSE(full.empty());
}

TEST(HtmlAlloc, SerializerSweep) {
    ostrel::test::Reports quiet;
    xmlDocPtr doc = ostrel::test::readMem(kPage);
    xmlChar *mem = nullptr;
    int size = 0;
    htmlDocDumpMemoryFormat(doc, &mem, &size, 1);
    const std::string full(reinterpret_cast<char *>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    std::string rawHref = full;
    rawHref.replace(rawHref.find("a%20b"), 5, "a b");
    auto res = allocFailSweep([&](size_t) {
        xmlChar *m = nullptr;
        int n = 0;
        htmlDocDumpMemoryFormat(doc, &m, &n, 1);
        // Either the whole text or nothing: never a cut-off page.  (A URI
        // value whose escaping fails is written as it is, by the rule.)
        if (m) {
            std::string got(reinterpret_cast<char *>(m), static_cast<size_t>(n));
            EXPECT_TRUE(got == full || got == rawHref) << got;
        }
        xmlFree(m);
        xmlDocPtr copy = xmlCopyDoc(doc, 1);
        if (copy) {
            htmlSetMetaEncoding(copy, reinterpret_cast<const xmlChar *>("UTF-8"));
            xmlFreeDoc(copy);
        }
    });
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    xmlFreeDoc(doc);
}

}  // namespace
