// ostrel catalog and the --catalog / --no-catalogs options of the reading
// commands, over catalogs written into a scratch directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_tool.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Builds a scratch directory holding two catalogs, a DTD and a document for each test, runs the
// tool on them, and deletes the directory afterwards. The catalogs map identifiers on unreachable
// hosts to local file names, so a correct result can come only from a catalog lookup. The tests
// cover resolving, dumping, usage errors, and parsing with catalogs on and off.
class CatalogTool : public testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/ostrel-cattool-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        // The uri values are relative and resolve against the catalog's own location: d.dtd is
        // expected back as dir_ + "/d.dtd".
        write("c.xml", "<catalog xmlns='urn:oasis:names:tc:entity:xmlns:xml:catalog'>"
                       "<public publicId='-//T//DTD D//EN' uri='d.dtd'/>"
                       "<system systemId='http://unreachable.invalid/d.dtd' uri='d.dtd'/>"
                       "<uri name='http://unreachable.invalid/s.xsd' uri='s.xsd'/></catalog>");
        write("other.xml", "<catalog xmlns='urn:oasis:names:tc:entity:xmlns:xml:catalog'>"
                           "<system systemId='http://other/' uri='o.dtd'/></catalog>");
        write("d.dtd", "<!ENTITY who 'from the catalog'>");
        // The entity who is declared only in d.dtd, so its text appears in output only if the
        // external DTD was found and loaded.
        write("doc.xml", "<!DOCTYPE d SYSTEM 'http://unreachable.invalid/d.dtd'><d>&who;</d>");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string &name, const std::string &text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a tool run reads it.
        std::ofstream(dir_ + "/" + name) << text;
    }
    std::string dir_;
};

TEST_F(CatalogTool, ResolvesEachKindOfIdentifierInOrder) {
    ToolRun r = runTool({"catalog", "resolve", "--catalog", dir_ + "/other.xml", "--catalog",
                         dir_ + "/c.xml", "http://unreachable.invalid/s.xsd", "-//T//DTD D//EN",
                         "http://other/", "http://unreachable.invalid/d.dtd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir_ + "/s.xsd\n" + dir_ + "/d.dtd\n" + dir_ + "/o.dtd\n" + dir_ + "/d.dtd\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CatalogTool, UnresolvedIdentifierFails) {
    ToolRun r = runTool({"catalog", "resolve", "--catalog", dir_ + "/c.xml", "urn:x:none", "-//T//DTD D//EN"});
    EXPECT_EQ(r.status, 1);
    // The failed identifier comes first, so this shows that the remaining ones are still resolved
    // although the status is 1.
    EXPECT_EQ(r.out, dir_ + "/d.dtd\n");
    EXPECT_EQ(r.firstErrLine(), "ostrel catalog: no entry for 'urn:x:none'");
}

TEST_F(CatalogTool, UsageErrors) {
    EXPECT_EQ(runTool({"catalog"}).status, 2);
    EXPECT_EQ(runTool({"catalog", "resolve"}).status, 2);
    EXPECT_EQ(runTool({"catalog", "frob", "x"}).firstErrLine(), "ostrel catalog: unknown action 'frob'");
    EXPECT_EQ(runTool({"catalog", "resolve", "--bogus", "x"}).status, 2);
}

TEST_F(CatalogTool, DumpWritesTheEntries) {
    ToolRun r = runTool({"catalog", "dump", "--catalog", dir_ + "/c.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<public publicId=\"-//T//DTD D//EN\" uri=\"d.dtd\"/>"), std::string::npos) << r.out;
}

TEST_F(CatalogTool, ReadingCommandsUseCatalogsWithNetworkOff) {
    ToolRun on = runTool({"format", "--load-dtd", "--noent", "--catalog", dir_ + "/c.xml", dir_ + "/doc.xml"});
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_NE(on.out.find("<d>from the catalog</d>"), std::string::npos) << on.out;
    // --no-catalogs wins even with --catalog given, so the system identifier stays a network
    // address and loading it is refused.
    ToolRun off = runTool({"check", "--load-dtd", "--no-catalogs", "--catalog", dir_ + "/c.xml",
                           dir_ + "/doc.xml"});
    EXPECT_EQ(off.firstErrLine(), "I/O error : Attempt to load network entity http://unreachable.invalid/d.dtd");
}

}  // namespace
}  // namespace ostrel::test
