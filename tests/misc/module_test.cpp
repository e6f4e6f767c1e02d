// Loadable modules: a shared object built by the test suite is opened,
// searched (a function, a variable, a symbol whose value is NULL, a
// missing one) and closed; every failure raises its report.
#include <gtest/gtest.h>
#include <ostrel/error.h>
#include <ostrel/module.h>

#include <dlfcn.h>

#include "reports.hpp"

namespace {

using ostrel::test::Reports;

TEST(Module, OpenSearchClose) {
    Reports r(XML_DOMAIN_MODULE);
    xmlModulePtr m = xmlModuleOpen(OSTREL_TEST_MODULE, 0);
    ASSERT_NE(m, nullptr) << r.dump();
    void *sym = nullptr;
    ASSERT_EQ(xmlModuleSymbol(m, "ostrel_test_answer", &sym), 0);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(sym)(), 42);
    ASSERT_EQ(xmlModuleSymbol(m, "ostrel_test_value", &sym), 0);
    EXPECT_EQ(*static_cast<int *>(sym), 7);
    // A symbol whose value is NULL is found all the same.
    sym = &sym;
    EXPECT_EQ(xmlModuleSymbol(m, "ostrel_test_null", &sym), 0);
    EXPECT_EQ(sym, nullptr);
    EXPECT_TRUE(r.items.empty()) << r.dump();

    sym = &sym;
    EXPECT_EQ(xmlModuleSymbol(m, "ostrel_no_such_symbol", &sym), -1);
    EXPECT_EQ(sym, &sym);
    EXPECT_TRUE(r.has(XML_MODULE_ERR_OPEN, "failed to find symbol: ostrel_no_such_symbol\n")) << r.dump();
    EXPECT_EQ(r.items.back().level, XML_LEVEL_FATAL);
    // The failed lookup leaves nothing behind for the next caller.
    EXPECT_EQ(dlerror(), nullptr);
    EXPECT_EQ(xmlModuleSymbol(m, "ostrel_test_answer", &sym), 0);

    EXPECT_EQ(xmlModuleClose(m), 0);
}

TEST(Module, FreeKeepsTheObjectLoaded) {
    xmlModulePtr m = xmlModuleOpen(OSTREL_TEST_MODULE, 0);
    ASSERT_NE(m, nullptr);
    void *sym = nullptr;
    ASSERT_EQ(xmlModuleSymbol(m, "ostrel_test_value", &sym), 0);
    EXPECT_EQ(xmlModuleFree(m), 0);
    // Still mapped: the variable can be read, and the loader still knows
    // the object without loading it again.
    EXPECT_EQ(*static_cast<int *>(sym), 7);
    void *h = dlopen(OSTREL_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    dlclose(h);  // the reference NOLOAD took
    dlclose(h);  // the one the freed record left
}

TEST(Module, Failures) {
    Reports r(XML_DOMAIN_MODULE);
    EXPECT_EQ(xmlModuleOpen("/nonexistent/ostrel-module.so", 0), nullptr);
    EXPECT_TRUE(r.has(XML_MODULE_ERR_OPEN, "failed to open /nonexistent/ostrel-module.so\n")) << r.dump();
    void *sym = nullptr;
    EXPECT_EQ(xmlModuleSymbol(nullptr, "x", &sym), -1);
    EXPECT_TRUE(r.has(XML_MODULE_ERR_OPEN, "null parameter\n"));
    EXPECT_EQ(xmlModuleClose(nullptr), -1);
    EXPECT_EQ(xmlModuleFree(nullptr), -1);
    EXPECT_EQ(r.count(XML_MODULE_ERR_CLOSE), 2);
    EXPECT_TRUE(r.has(XML_MODULE_ERR_CLOSE, "null module pointer\n"));
    for (const auto &i : r.items) EXPECT_EQ(i.domain, XML_DOMAIN_MODULE);
}

}  // namespace
