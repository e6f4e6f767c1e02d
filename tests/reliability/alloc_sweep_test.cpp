// Allocation failure at every step of the main entry points, on a document
// that uses a DTD, entities, attribute defaults and namespaces: parsing
// (memory and push, with validation and substitution), saving, copying and
// XPath.  Each run with a failed allocation must report failure, raise
// XML_ERR_NO_MEMORY and release everything; a run that absorbs the failure
// must still produce exactly the result of a run without failure.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "alloc_fail.hpp"
#include "measure.hpp"

namespace {

using ostrel::test::AllocFailHooks;
using ostrel::test::ErrorLog;

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Valid under every option combination used below, so that a run without
// failure raises nothing and every report in a failing run is the failure's.
const char kDoc[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE r [\n"
    "<!ELEMENT r (a|p:b)*>\n"
    "<!ELEMENT a (#PCDATA)>\n"
    "<!ELEMENT p:b EMPTY>\n"
    "<!ATTLIST r xmlns CDATA #FIXED 'urn:r' xmlns:p CDATA #FIXED 'urn:p' id ID #IMPLIED>\n"
    "<!ATTLIST a k CDATA 'dk' n NMTOKEN ' t1 '>\n"
    "<!ATTLIST p:b ref IDREF #IMPLIED>\n"
    "<!ENTITY t 'plain &#233;'>\n"
    "<!ENTITY % pe '<!ENTITY u \"from pe\">'>\n"
    "%pe;\n"
    "]>\n"
    "<r id='i1'><a>&t; and &#65; &u;</a><p:b ref='i1'/><a k='x'>more &amp; less</a>"
    "<!-- c --><?pi data?><a><![CDATA[<cdata>]]></a></r>\n";

std::string dump(xmlDocPtr d) {
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(d, &mem, &size);
    std::string s = mem ? std::string(reinterpret_cast<const char *>(mem), size) : "<dump failed>";
    xmlFree(mem);
    return s;
}

std::string contentOf(xmlBufferPtr b) {
    return std::string(reinterpret_cast<const char *>(xmlBufferContent(b)), xmlBufferLength(b));
}

std::string nodeText(xmlDocPtr doc, xmlNodePtr n) {
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    std::string s = contentOf(b);
    xmlBufferFree(b);
    return s;
}

// One operation under test: it attempts the call and returns the result,
// rendered as text, or nothing when the call reported failure; it releases
// whatever it built.  It calls settle() between the call and the rendering,
// which ends the injection so that only the call itself is swept.
using Settle = std::function<void()>;
using Op = std::function<std::optional<std::string>(const Settle &settle)>;

struct SweepReport {
    size_t failingRuns = 0, absorbed = 0;
    size_t leaks = 0, wrongResults = 0, unreported = 0;
    std::string faults;  // one line per broken promise
};

// The first line of got that differs from want, for a short report.
std::string firstDifference(const std::string &got, const std::string &want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    size_t start = want.rfind('\n', i == 0 ? 0 : i - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return "got '" + got.substr(start, got.find('\n', i) - start) + "' for '" +
           want.substr(start, want.find('\n', i) - start) + "'";
}

// Runs op with the n-th allocation failing for n = 1, 2, ... until a run
// completes without reaching the failure.
SweepReport sweep(const Op &op, const std::string &reference) {
    SweepReport r;
    AllocFailHooks hooks;
    for (size_t n = 1; n < 100000; ++n) {
        long before = hooks.live();
        std::optional<std::string> out;
        bool noMemoryRaised = false, hit = false, settled = false;
        std::string raised;
        {
            ErrorLog log;
            Settle settle = [&] {
                if (settled) return;
                settled = true;
                hit = hooks.hitFailure();
                hooks.failAt(0);
                // XPath reports its own memory code (1200 + 15).
                noMemoryRaised = log.hasCode(XML_ERR_NO_MEMORY) ||
                                 log.has(XML_DOMAIN_XPATH, 1215);
                raised = log.summary();
            };
            hooks.failAt(n);
            out = op(settle);
            settle();
        }
        xmlResetLastError();
        auto fault = [&](const std::string &what) {
            if (r.faults.size() < 4000) r.faults += "allocation " + std::to_string(n) + ": " + what + "\n";
        };
        if (hooks.live() != before) ++r.leaks;
        if (hooks.live() != before) fault("left " + std::to_string(hooks.live() - before) + " blocks");
        if (!hit) {
            if (!out || *out != reference) fault("the run without failure differs");
            break;
        }
        ++r.failingRuns;
        if (out) {
            ++r.absorbed;
            if (*out != reference) ++r.wrongResults;
            if (*out != reference) fault("reported success with a different result: " + firstDifference(*out, reference));
        } else if (!noMemoryRaised) {
            ++r.unreported;
            fault("failed without raising XML_ERR_NO_MEMORY; raised " + raised);
        }
    }
    return r;
}

// Runs op once without failures for the reference, then sweeps it.
void expectSweepClean(const Op &op) {
    std::optional<std::string> reference;
    {
        ErrorLog log;
        reference = op([] {});
        ASSERT_TRUE(reference.has_value());
        ASSERT_EQ(log.total, 0) << log.summary();
    }
    SweepReport r = sweep(op, *reference);
    EXPECT_GT(r.failingRuns, 0u);
    EXPECT_EQ(r.faults, "");
    std::printf("[ measure  ] %zu failing runs, %zu absorbed; %zu leaks, %zu wrong results, "
                "%zu unreported\n", r.failingRuns, r.absorbed, r.leaks, r.wrongResults, r.unreported);
}

class AllocSweep : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { xmlInitParser(); }
};

TEST_P(AllocSweep, ReadMemory) {
    int options = GetParam();
    expectSweepClean([options](const Settle &settle) -> std::optional<std::string> {
        xmlDocPtr d = xmlReadMemory(kDoc, sizeof kDoc - 1, "sweep.xml", nullptr, options);
        settle();
        if (!d) return std::nullopt;
        std::string s = dump(d);
        xmlFreeDoc(d);
        return s;
    });
}

TEST_P(AllocSweep, PushParser) {
    int options = GetParam();
    expectSweepClean([options](const Settle &settle) -> std::optional<std::string> {
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "sweep.xml");
        if (!ctxt) return std::nullopt;
        xmlCtxtUseOptions(ctxt, options);
        const size_t n = sizeof kDoc - 1;
        int rc = 0;
        for (size_t i = 0; i < n && rc == 0; i += 13)
            rc = xmlParseChunk(ctxt, kDoc + i, static_cast<int>(std::min<size_t>(13, n - i)), 0);
        if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
        settle();
        std::optional<std::string> out;
        if (rc == 0 && ctxt->wellFormed && ctxt->document) out = dump(ctxt->document);
        xmlFreeDoc(ctxt->document);
        ctxt->document = nullptr;
        xmlFreeParserCtxt(ctxt);
        return out;
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, AllocSweep,
                         ::testing::Values(0, int(XML_PARSE_VALIDATE), int(XML_PARSE_SUBST_ENTITIES),
                                           int(XML_PARSE_VALIDATE | XML_PARSE_SUBST_ENTITIES |
                                               XML_PARSE_DEFAULT_ATTRS)),
                         [](const auto &info) {
                             switch (info.param) {
                             case 0: return std::string("Plain");
                             case XML_PARSE_VALIDATE: return std::string("Valid");
                             case XML_PARSE_SUBST_ENTITIES: return std::string("Substituted");
                             default: return std::string("ValidSubstitutedDefaults");
                             }
                         });

// The operations on a finished tree share one document, parsed before the
// hooks go in.
class TreeSweep : public ::testing::Test {
protected:
    void SetUp() override {
        xmlInitParser();
        doc = xmlReadMemory(kDoc, sizeof kDoc - 1, "sweep.xml", nullptr, XML_PARSE_DEFAULT_ATTRS);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { xmlFreeDoc(doc); }
    xmlDocPtr doc = nullptr;
};

TEST_F(TreeSweep, DocDumpMemory) {
    expectSweepClean([this](const Settle &settle) -> std::optional<std::string> {
        xmlChar *mem = nullptr;
        int size = -1;
        xmlDocDumpMemory(doc, &mem, &size);
        settle();
        if (!mem) {
            if (size != 0) return "size " + std::to_string(size) + " without text";
            return std::nullopt;
        }
        std::string s(reinterpret_cast<const char *>(mem), size);
        xmlFree(mem);
        return s;
    });
}

TEST_F(TreeSweep, SaveToBuffer) {
    expectSweepClean([this](const Settle &settle) -> std::optional<std::string> {
        xmlBufferPtr buf = xmlBufferCreate();
        if (!buf) return std::nullopt;
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_INDENT);
        std::optional<std::string> out;
        if (save) {
            long written = xmlSaveDoc(save, doc);
            int closed = xmlSaveClose(save);
            settle();
            if (written >= 0 && closed >= 0) out = contentOf(buf);
        }
        xmlBufferFree(buf);
        return out;
    });
}

TEST_F(TreeSweep, NodeDump) {
    expectSweepClean([this](const Settle &settle) -> std::optional<std::string> {
        xmlBufferPtr buf = xmlBufferCreate();
        if (!buf) return std::nullopt;
        int n = xmlNodeDump(buf, doc, xmlDocGetRootElement(doc), 0, 1);
        settle();
        std::optional<std::string> out;
        if (n >= 0) out = contentOf(buf);
        xmlBufferFree(buf);
        return out;
    });
}

TEST_F(TreeSweep, CopyDocRecursive) {
    expectSweepClean([this](const Settle &settle) -> std::optional<std::string> {
        xmlDocPtr copy = xmlCopyDoc(doc, 1);
        settle();
        if (!copy) return std::nullopt;
        std::string s = dump(copy);
        xmlFreeDoc(copy);
        return s;
    });
}

TEST_F(TreeSweep, DocCopyNodeIntoAnotherDocument) {
    xmlDocPtr target = xmlNewDoc(X("1.0"));
    expectSweepClean([this, target](const Settle &settle) -> std::optional<std::string> {
        xmlNodePtr copy = xmlDocCopyNode(xmlDocGetRootElement(doc), target, 1);
        settle();
        if (!copy) return std::nullopt;
        std::string s = nodeText(target, copy);
        xmlFreeNode(copy);
        return s;
    });
    xmlFreeDoc(target);
}

TEST_F(TreeSweep, XPathCompileAndEvaluate) {
    const char *const exprs[] = {
        "//a[@k='dk']/text()",
        "count(//*[namespace-uri()='urn:p']) + string-length(normalize-space(/r/a[1]))",
        "concat(name(/*/*[2]), ':', //p:b/@ref, substring-after(string(//a[2]), 'more'))",
        "id('i1')/a[last()] | //processing-instruction() | //comment()",
    };
    for (const char *e : exprs) {
        SCOPED_TRACE(e);
        expectSweepClean([this, e](const Settle &settle) -> std::optional<std::string> {
            xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
            if (!ctxt) return std::nullopt;
            // A context keeps its memory reports to itself; pass them on to
            // the thread's handler, where the sweep looks for them.
            ctxt->error = [](void *, xmlErrorPtr e) {
                if (xmlStructuredErrorFunc f = *__xmlStructuredError())
                    f(*__xmlStructuredErrorContext(), e);
            };
            std::optional<std::string> out;
            if (xmlXPathRegisterNs(ctxt, X("p"), X("urn:p")) == 0) {
                xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt, X(e));
                xmlXPathObjectPtr obj = comp ? xmlXPathCompiledEval(comp, ctxt) : nullptr;
                settle();
                xmlChar *s = obj ? xmlXPathCastToString(obj) : nullptr;
                if (s) {
                    out = std::to_string(obj->type) + ":" +
                          (obj->nodeSet ? std::to_string(obj->nodeSet->nodeCount) : "-") + ":" +
                          reinterpret_cast<const char *>(s);
                }
                xmlFree(s);
                xmlXPathFreeObject(obj);
                xmlXPathFreeCompExpr(comp);
            }
            // The context's copy of the last error is the report, not a leak.
            xmlResetError(&ctxt->lastError);
            xmlXPathFreeContext(ctxt);
            return out;
        });
    }
}

}  // namespace
