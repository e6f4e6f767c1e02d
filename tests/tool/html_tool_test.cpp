// The tool's HTML options: --html for check, format and query, and
// format --html-output.
#include <gtest/gtest.h>

#include "run_tool.hpp"

using ostrel::test::runTool;

namespace {

// This text suits an HTML parser but not an XML one: the class value has no quotes, and neither
// `p` nor `br` is closed. The space in the link address is there to show how each output form
// writes it.
const std::string kPage = "<title>T</title><p class=x>a &amp; b<br><a href='a b.html'>l</a>";

TEST(ToolHtml, CheckReadsHtml) {
    auto ok = runTool({"check", "--html", "-"}, kPage);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "-: well-formed\n");
    // The same page is not XML; and HTML errors still count.
    EXPECT_EQ(runTool({"check", "-"}, kPage).status, 1);
    auto bad = runTool({"check", "--html", "-"}, "<p>x</q>");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.firstErrLine(), "-:1: HTML parser error : Unexpected end tag : q");
}

TEST(ToolHtml, FormatWritesXmlOrHtml) {
    auto xml = runTool({"format", "--html", "--compact", "-"}, kPage);
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_NE(xml.out.find("<br/><a href=\"a b.html\">l</a>"), std::string::npos) << xml.out;
    auto html = runTool({"format", "--html", "--html-output", "--compact", "-"}, kPage);
    EXPECT_EQ(html.status, 0) << html.err;
    // HTML output writes the space in the address as %20, while the XML output above keeps it. The
    // `p` that was left open gets its end tag here.
    EXPECT_NE(html.out.find("<p class=\"x\">a &amp; b<br><a href=\"a%20b.html\">l</a></p>"),
              std::string::npos)
        << html.out;
    // The input names no charset, so the one found in the output must come from the writer.
    auto latin = runTool({"format", "--html", "--html-output", "--encoding", "ISO-8859-1", "-"},
                         "<title>t</title><p>\xC3\xA9");
    EXPECT_NE(latin.out.find("charset=ISO-8859-1"), std::string::npos) << latin.out;
}

TEST(ToolHtml, QueryOverHtml) {
    auto q = runTool({"query", "--html", "--value", "//a/@href", "-"}, kPage);
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.out, "a b.html\n");
}

}  // namespace
