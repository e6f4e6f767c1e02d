// ostrel check --debug-check: the consistency checker after parsing.
#include <gtest/gtest.h>

#include "run_tool.hpp"

namespace ostrel::test {
namespace {

// Parses documents with the consistency check switched on and expects success, first for files
// with an external DTD, then for inline input.
TEST(CheckDebug, ParsedDocumentsAreConsistent) {
    ToolRun run = runTool({"check", "--debug-check", "--load-dtd", "catalog.xml", "note.xml"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "catalog.xml: well-formed\nnote.xml: well-formed\n");
    EXPECT_EQ(run.err, "");

    // Entity replacement copies in an element with its own namespace, and --dtdattr adds the
    // default a, so the checked tree holds nodes not written directly in r.
    ToolRun input = runTool({"check", "--debug-check", "--dtdattr", "--noent", "-"},
                            "<!DOCTYPE r [<!ATTLIST r a CDATA 'd'><!ENTITY e '<x xmlns:p=\"u:p\" p:y=\"1\"/>'>]>"
                            "<r xml:lang='en'>&e;<![CDATA[c]]><!--c--><?p?></r>");
    EXPECT_EQ(input.status, 0) << input.err;
    EXPECT_EQ(input.out, "-: well-formed\n");
}

}  // namespace
}  // namespace ostrel::test
