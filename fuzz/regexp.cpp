// XML Schema regular expressions, and automata built transition by
// transition as the content-model validators build them.
//
// Input: control byte.  Option bit 1 clear: a pattern up to the first NUL,
// then up to eight NUL-separated strings to match against it.  Option bit
// 1 set: a program of automaton-building steps (below), compiled, then fed
// a sequence of element names.
//
// Promises checked: matching returns 1, 0 or a negative error; the
// determinism verdict is 1, 0 or -1; once a push context rejects, every
// later push returns the same status; the value lists never exceed the
// room given; nothing leaks.
#include "fuzz.hpp"

#include <ostrel/regexp.h>

#include <array>

using namespace ostrel::fuzz;

namespace {

FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

void matchPattern(Reader &in) {
    std::string pattern = in.str();
    xmlRegexpPtr re = xmlRegexpCompile(X(pattern));
    if (!re)
        return;
    int det = xmlRegexpIsDeterminist(re);
    FUZZ_CHECK(det >= -1 && det <= 1);
    for (int i = 0; i < 8 && in.left() > 0; i++) {
        std::string s = in.str();
        int r = xmlRegexpExec(re, X(s));
        FUZZ_CHECK(r <= 1);
    }
    if (pattern.size() < 64)
        xmlRegexpPrint(sink(), re);
    xmlRegFreeRegexp(re);
}

// The names an automaton is built from and fed with: plain, qualified and
// wildcard forms, so that the bar-joined and asterisk comparisons run.
constexpr std::array<const char *, 6> kNames = {"a", "b", "c", "*", "a|urn", "item"};
constexpr std::array<const char *, 3> kNames2 = {nullptr, "urn", ""};
int tag;  // the address handed over as transition and push data

const xmlChar *name(uint8_t b) { return reinterpret_cast<const xmlChar *>(kNames[b % kNames.size()]); }
const xmlChar *name2(uint8_t b) { return reinterpret_cast<const xmlChar *>(kNames2[b % kNames2.size()]); }

void countCalls(xmlRegExecCtxtPtr, const xmlChar *, void *transdata, void *) {
    FUZZ_CHECK(transdata == nullptr || transdata == &tag);
}

void checkValues(xmlRegExecCtxtPtr exec, bool errInfo) {
    std::array<xmlChar *, 6> values{};
    int nbval = static_cast<int>(values.size()), nbneg = 0, terminal = -7;
    const xmlChar *string = nullptr;
    int r = errInfo ? xmlRegExecErrInfo(exec, &string, &nbval, &nbneg, values.data(), &terminal)
                    : xmlRegExecNextValues(exec, &nbval, &nbneg, values.data(), &terminal);
    if (r != 0)
        return;
    FUZZ_CHECK(nbval >= 0 && nbneg >= 0 && nbval + nbneg <= static_cast<int>(values.size()));
    FUZZ_CHECK(terminal == 0 || terminal == 1);
    for (int i = 0; i < nbval + nbneg; i++)
        FUZZ_CHECK(values[i] != nullptr);
}

void runAutomaton(Reader &in) {
    xmlAutomataPtr am = xmlNewAutomata();
    if (!am)
        return;
    std::array<xmlAutomataStatePtr, 16> states{};
    size_t nstates = 1;
    states[0] = xmlAutomataGetInitState(am);
    int counter = -1;
    auto pick = [&](uint8_t b) { return states[b % nstates]; };
    // With the top bit set the target is left to the constructor.
    auto target = [&](uint8_t b) { return (b & 0x80) ? nullptr : pick(b); };
    auto keep = [&](xmlAutomataStatePtr s) {
        if (s && nstates < states.size())
            states[nstates++] = s;
    };

    int steps = in.byte() % 48;
    for (int i = 0; i < steps && in.left() > 0; i++) {
        uint8_t op = in.byte(), a = in.byte(), b = in.byte(), c = in.byte();
        int lo = c & 3, hi = (c >> 2) & 7;
        switch (op % 12) {
        case 0: keep(xmlAutomataNewState(am)); break;
        case 1: keep(xmlAutomataNewTransition(am, pick(a), target(b), name(c), &tag)); break;
        case 2: keep(xmlAutomataNewTransition2(am, pick(a), target(b), name(c), name2(c >> 3), &tag)); break;
        case 3: keep(xmlAutomataNewNegTrans(am, pick(a), target(b), name(c), name2(c >> 3), nullptr)); break;
        case 4: keep(xmlAutomataNewCountTrans(am, pick(a), target(b), name(op >> 4), lo, hi, &tag)); break;
        case 5: keep(xmlAutomataNewOnceTrans2(am, pick(a), target(b), name(op >> 4), name2(c >> 5), lo, hi, nullptr)); break;
        case 6: keep(xmlAutomataNewEpsilon(am, pick(a), target(b))); break;
        case 7: keep(xmlAutomataNewAllTrans(am, pick(a), target(b), c & 1)); break;
        case 8: counter = xmlAutomataNewCounter(am, lo, hi); break;
        case 9: keep(xmlAutomataNewCountedTrans(am, pick(a), target(b), counter)); break;
        case 10: keep(xmlAutomataNewCounterTrans(am, pick(a), target(b), counter)); break;
        default: FUZZ_CHECK(xmlAutomataSetFinalState(am, pick(a)) == 0); break;
        }
    }
    int det = xmlAutomataIsDeterminist(am);
    FUZZ_CHECK(det >= -1 && det <= 1);
    xmlRegexpPtr re = xmlAutomataCompile(am);
    xmlFreeAutomata(am);
    if (!re)
        return;
    det = xmlRegexpIsDeterminist(re);
    FUZZ_CHECK(det >= -1 && det <= 1);
    xmlRegexpPrint(sink(), re);

    if (xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(re, countCalls, nullptr)) {
        int status = 0;
        while (in.left() > 0) {
            uint8_t b = in.byte();
            // 0xFF ends the input; bit 6 pushes a qualified name.
            const xmlChar *value = b == 0xFF ? nullptr : name(b);
            int r = (b & 0x40) ? xmlRegExecPushString2(exec, value, name2(b >> 3), &tag)
                               : xmlRegExecPushString(exec, value, (b & 0x20) ? &tag : nullptr);
            FUZZ_CHECK(r <= 1);
            if (status < 0)
                FUZZ_CHECK(r == status);
            else if (r < 0)
                status = r;
            if (b & 0x10)
                checkValues(exec, b & 0x08);
        }
        checkValues(exec, true);
        xmlRegFreeExecCtxt(exec);
    }
    xmlRegFreeRegexp(re);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    if (opts & 1)
        runAutomaton(in);
    else
        matchPattern(in);
    end();
    return 0;
}
