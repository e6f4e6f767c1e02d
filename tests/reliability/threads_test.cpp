// Eight threads at once parse, serialize (through an encoder on every
// other round) and query documents of their own,
// query one shared read-only document through contexts of their own, and
// collect their errors through handlers of their own.  Run under
// ThreadSanitizer (the tsan preset) this proves the library's shared state
// free of races for that use; under the default build it checks that every
// thread gets its own results and its own errors.
#include <gtest/gtest.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kThreads = 8;
constexpr int kRounds = 30;

// A document particular to thread t and round r.
std::string ownDocument(int t, int r) {
    std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY who 'th\xC3\xA9read " +
                    std::to_string(t) + "'><!ATTLIST i k CDATA 'def'>]>\n"
                    "<d xmlns:p=\"urn:t" + std::to_string(t) + "\">";
    for (int i = 0; i <= t + r % 5; ++i)
        s += "<i n=\"" + std::to_string(i) + "\"><p:v>&who; " + std::to_string(r) + "</p:v></i>";
    return s + "</d>";
}

// Per-thread error collection: counts the reports this thread received.
struct ThreadErrors {
    std::atomic<int> count{0};
    int lastCode = 0;
    static void sink(void *self, xmlErrorPtr e) {
        auto *me = static_cast<ThreadErrors *>(self);
        me->count++;
        me->lastCode = e->code;
    }
};

double evalNumber(xmlXPathContextPtr ctxt, const char *expr) {
    xmlXPathObjectPtr o = xmlXPathEvalExpression(X(expr), ctxt);
    double v = o ? xmlXPathCastToNumber(o) : -1;
    xmlXPathFreeObject(o);
    return v;
}

std::string evalString(xmlXPathContextPtr ctxt, const char *expr) {
    xmlXPathObjectPtr o = xmlXPathEvalExpression(X(expr), ctxt);
    xmlChar *s = o ? xmlXPathCastToString(o) : nullptr;
    std::string r = s ? reinterpret_cast<const char *>(s) : "<null>";
    xmlFree(s);
    xmlXPathFreeObject(o);
    return r;
}

TEST(Threads, EightThreadsParseSaveAndQueryAtOnce) {
    // As a threaded program should: initialize once on the main thread.
    xmlInitParser();
    const char shared[] =
        "<lib><book id='1'><t>A</t></book><book id='2'><t>B</t></book>"
        "<book id='3'><t>C</t></book></lib>";
    xmlDocPtr sharedDoc = xmlReadMemory(shared, sizeof shared - 1, "shared.xml", nullptr, 0);
    ASSERT_NE(sharedDoc, nullptr);

    std::atomic<int> failures{0};
    std::vector<std::string> firstFailure(kThreads);
    auto fail = [&](int t, const std::string &what) {
        failures++;
        if (firstFailure[t].empty()) firstFailure[t] = what;  // written by thread t only
    };

    std::atomic<int> ready{0};
    auto worker = [&](int t) {
        ThreadErrors errors;
        xmlSetStructuredErrorFunc(&errors, ThreadErrors::sink);
        ready++;
        while (ready < kThreads) std::this_thread::yield();  // start together
        for (int r = 0; r < kRounds; ++r) {
            // Its own document, parsed with substitution and defaults.
            std::string text = ownDocument(t, r);
            xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), "own.xml",
                                        nullptr, XML_PARSE_SUBST_ENTITIES | XML_PARSE_DEFAULT_ATTRS);
            if (!d) {
                fail(t, "parse failed");
                continue;
            }
            // Serialized through an encoder (odd rounds) and parsed again.
            xmlChar *mem = nullptr;
            int size = 0;
            xmlDocDumpMemoryEnc(d, &mem, &size, r % 2 ? "ISO-8859-1" : "UTF-8");
            xmlDocPtr again = mem ? xmlReadMemory(reinterpret_cast<const char *>(mem), size,
                                                  "again.xml", nullptr, 0)
                                  : nullptr;
            xmlFree(mem);
            if (!again) fail(t, "re-parse failed");
            // Queried through its own context.
            xmlXPathContextPtr c = xmlXPathNewContext(again ? again : d);
            xmlXPathRegisterNs(c, X("q"), X(("urn:t" + std::to_string(t)).c_str()));
            double items = evalNumber(c, "count(/d/i[@k='def'])");
            std::string who = evalString(c, "string(/d/i[1]/q:v)");
            if (items != t + r % 5 + 1) fail(t, "count " + std::to_string(items));
            if (who != "th\xC3\xA9read " + std::to_string(t) + " " + std::to_string(r))
                fail(t, "text '" + who + "'");
            xmlXPathFreeContext(c);
            xmlFreeDoc(again);
            xmlFreeDoc(d);

            // The shared document, read-only, through a context of its own.
            xmlXPathContextPtr sc = xmlXPathNewContext(sharedDoc);
            std::string title = evalString(sc, ("string(//book[@id=" +
                                                std::to_string(t % 3 + 1) + "]/t)").c_str());
            if (title != std::string(1, static_cast<char>('A' + t % 3)))
                fail(t, "shared title '" + title + "'");
            if (evalNumber(sc, "count(//book)") != 3) fail(t, "shared count");
            xmlXPathFreeContext(sc);

            // A broken document: its errors reach this thread's handler only.
            int before = errors.count;
            std::string broken = "<t" + std::to_string(t) + "><unclosed></t" +
                                 std::to_string(t) + ">";
            xmlDocPtr b = xmlReadMemory(broken.data(), static_cast<int>(broken.size()),
                                        "broken.xml", nullptr, 0);
            if (b) fail(t, "broken document parsed");
            xmlFreeDoc(b);
            if (errors.count == before) fail(t, "no error reached the thread's handler");
            const xmlError *last = xmlGetLastError();
            if (!last || last->code != errors.lastCode) fail(t, "thread's last error differs");
        }
        // The only errors this thread saw are from its broken documents
        // (at least one each): none of the other threads' reports leaked in.
        if (errors.count < kRounds) fail(t, "missing reports");
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlResetLastError();
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
    for (auto &th : threads) th.join();
    xmlFreeDoc(sharedDoc);

    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(firstFailure[t], "") << "thread " << t;
}

}  // namespace
