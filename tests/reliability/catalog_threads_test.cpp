// Eight threads resolve through the default catalog at once, starting
// before it is initialized, so the first use, the reading of the catalog
// files into the shared cache and the lookups all overlap.  Run under
// ThreadSanitizer by the tsan preset (its filter takes Threads.*).
#include <gtest/gtest.h>
#include <ostrel/catalog.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The pointer reaches into s, so with a temporary it is good only until the end of the full
// expression that makes the call.
const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

// Copies the text before freeing it, so the caller owns nothing; a null result becomes "<null>",
// which fails the comparison instead of crashing it.
std::string take(xmlChar *s) {
    std::string r = s ? reinterpret_cast<const char *>(s) : "<null>";
    xmlFree(s);
    return r;
}

TEST(Threads, CatalogLookupsThroughTheDefaultCatalog) {
    fs::path dir = fs::temp_directory_path() / ("ostrel-catthreads-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto write = [&](const char *name, const std::string &text) { std::ofstream(dir / name) << text; };
    const std::string ns = "urn:oasis:names:tc:entity:xmlns:xml:catalog";
    // Public identifiers starting with -//T are delegated to pub.xml, while system identifiers and
    // URIs are found through next.xml. The relative d.dtd and u/ are expected to resolve against
    // the directory of these files.
    write("top.xml", "<catalog xmlns='" + ns + "'><delegatePublic publicIdStartString='-//T' catalog='pub.xml'/>"
                     "<nextCatalog catalog='next.xml'/></catalog>");
    write("pub.xml", "<catalog xmlns='" + ns + "'><public publicId='-//T//DTD D//EN' uri='d.dtd'/></catalog>");
    write("next.xml", "<catalog xmlns='" + ns + "'><system systemId='http://unreachable.invalid/d.dtd' uri='d.dtd'/>"
                      "<rewriteURI uriStartString='http://unreachable.invalid/u/' rewritePrefix='u/'/></catalog>");
    write("d.dtd", "<!ENTITY who 'catalog'>");
    const std::string dtd = (dir / "d.dtd").string();

    xmlInitParser();
    // Drops any catalog state left from earlier in the process, so that the first lookup in the
    // threads has to initialize it again. The variable is set before any thread starts because
    // setenv may not race with getenv.
    xmlCatalogCleanup();
    setenv("XML_CATALOG_FILES", (dir / "top.xml").c_str(), 1);

    constexpr int kThreads = 8, kRounds = 25;
    std::atomic<int> ready{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds each thread until all eight have arrived, so that the first lookups overlap.
            ready++;
            while (ready.load() < kThreads) std::this_thread::yield();
            const std::string doc = "<!DOCTYPE d PUBLIC '-//T//DTD D//EN' 'http://unreachable.invalid/d.dtd'><d>&who;</d>";
            for (int r = 0; r < kRounds; ++r) {
                bool ok = take(xmlCatalogResolvePublic(X("-//T//DTD D//EN"))) == dtd &&
                          take(xmlCatalogResolveSystem(X("http://unreachable.invalid/d.dtd"))) == dtd &&
                          take(xmlCatalogResolveURI(X("http://unreachable.invalid/u/" + std::to_string(t)))) ==
                              (dir / "u" / std::to_string(t)).string();
                // This result is compared in place and, unlike those given to take(), not freed.
                const xmlChar *old = xmlCatalogGetSystem(X("http://unreachable.invalid/d.dtd"));
                ok = ok && old && dtd == reinterpret_cast<const char *>(old);
                // Each thread parses in 5 of its 25 rounds, staggered by t: thread 7 in rounds 2,
                // 7, 12, 17 and 22.
                if (r % 5 == t % 5) {
                    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "mem.xml", nullptr,
                                                XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_NETWORK);
                    // The entity who is declared only in d.dtd, so this text appears only if the
                    // parser found the DTD through the catalog.
                    ok = ok && d && take(xmlNodeGetContent(xmlDocGetRootElement(d))) == "catalog";
                    xmlFreeDoc(d);
                }
                if (!ok) failures++;
            }
        });
    // The threads use the catalog, the files and these locals by reference, so they must end
    // before the cleanup below.
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);

    xmlCatalogCleanup();
    unsetenv("XML_CATALOG_FILES");
    fs::remove_all(dir);
}

}  // namespace
