/*
 * Tests the library's process-wide state: startup and cleanup, the version check, the feature
 * table and the first values of the exported globals. That state outlives a single test, so tests
 * that need a fresh start call xmlCleanupParser first, and those that clean up initialize again
 * before they end. The version cases watch two outputs at once, the generic handler through
 * GenericCapture and the process's stderr.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>

#include <string>

#include "capture.hpp"

namespace {

using ostrel::test::GenericCapture;

TEST(Init, InitAndCleanupAreIdempotent) {
    xmlCleanupParser();
    xmlCleanupParser();  // without a prior init: nothing
    xmlInitParser();
    xmlInitParser();
    EXPECT_EQ(*__xmlGenericError(), xmlGenericErrorDefaultFunc);
    EXPECT_EQ(xmlIsMainThread(), 1);
    xmlCleanupParser();
    xmlInitParser();  // may run again after cleanup
    EXPECT_EQ(xmlIsMainThread(), 1);
}

TEST(Init, InitKeepsACustomGenericHandler) {
    xmlCleanupParser();
    // The handler has to be in place before xmlInitParser runs, because the check is that startup
    // leaves it alone.
    GenericCapture cap;
    xmlInitParser();
    EXPECT_EQ(*__xmlGenericError(), GenericCapture::sink);
}

TEST(Init, CleanupResetsTheMainThreadsLastError) {
    xmlInitParser();
    __xmlRaiseError(nullptr, ostrel::test::silentChannel, nullptr, nullptr, nullptr,
                    XML_DOMAIN_TREE, 5, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                    "kept\n");
    // Without an error on record here, the null check after cleanup would prove nothing.
    ASSERT_NE(xmlGetLastError(), nullptr);
    xmlCleanupParser();
    EXPECT_EQ(xmlGetLastError(), nullptr);
    xmlInitParser();
}

TEST(Version, CheckVersionMessages) {
    struct Case {
        int version;
        std::string generic;
        std::string err;
    };
    const std::string fatal3 = "Fatal: program compiled against ostrel 3 using ostrel 2\n";
    // 21003 has major 2 and, without its last two digits, 210. 21100 gives 2 and 211, so it just
    // warns; 10000 gives 1 and 100, so it is fatal without a warning; 20000 gives 200, which is
    // older, and stays silent. The fatal line goes to both outputs, the warning to the generic
    // handler alone.
    const Case cases[] = {
        {21003, "", ""},
        {20000, "", ""},
        {21100, "Warning: program compiled against ostrel 211 using older 210\n", ""},
        // A later major fails both tests, so both lines appear.
        {30000, fatal3 + "Warning: program compiled against ostrel 300 using older 210\n",
         fatal3},
        {10000, "Fatal: program compiled against ostrel 1 using ostrel 2\n",
         "Fatal: program compiled against ostrel 1 using ostrel 2\n"},
    };
    for (const auto &c : cases) {
        GenericCapture cap;
        testing::internal::CaptureStderr();
        xmlCheckVersion(c.version);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.version;
        EXPECT_EQ(cap.text, c.generic) << c.version;
    }
}

TEST(Version, FeatureTable) {
    // 33 numbers less these 7 leave 26 features present; the loop also probes both sides of the
    // range.
    const int absent[] = {9, 13, 19, 24, 29, 30, 32};
    for (int n = -5; n <= 40; ++n) {
        bool inRange = n >= 1 && n <= 33;
        bool isAbsent = std::find(std::begin(absent), std::end(absent), n) != std::end(absent);
        EXPECT_EQ(xmlHasFeature(static_cast<xmlFeature>(n)), inRange && !isAbsent ? 1 : 0) << n;
    }
    EXPECT_EQ(xmlHasFeature(XML_WITH_THREAD), 1);
    EXPECT_EQ(xmlHasFeature(XML_WITH_LZMA), 1);
    EXPECT_EQ(xmlHasFeature(XML_WITH_FTP), 0);
    EXPECT_EQ(xmlHasFeature(XML_WITH_NONE), 0);
}

TEST(Globals, InitialValues) {
    EXPECT_STREQ(xmlParserVersion, "21003");
    EXPECT_EQ(xmlBufferAllocScheme, XML_BUFFER_SCHEME_EXACT);
    EXPECT_EQ(xmlDefaultBufferSize, 4096);
    EXPECT_EQ(xmlGetWarningsDefaultValue, 1);
    EXPECT_STREQ(xmlTreeIndentString, "  ");
    EXPECT_EQ(xmlParserMaxDepth, 256);
    EXPECT_EQ(xmlLoadExtDtdDefaultValue, 0);
    EXPECT_EQ(xmlStructuredError, nullptr);
    EXPECT_EQ(oldXMLWDcompatibility, 0);
}

}  // namespace
