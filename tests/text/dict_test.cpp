#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/runtime.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alloc_fail.hpp"
#include "page_edge.hpp"
#include "text/dict.hpp"

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
const xmlChar *X(const std::string &s) { return X(s.c_str()); }
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

struct Dict {
    xmlDictPtr d = xmlDictCreate();
    ~Dict() { xmlDictFree(d); }
    operator xmlDictPtr() const { return d; }
};

TEST(Dict, SameTextGivesSamePointerAndOtherTextAnotherOne) {
    Dict d;
    const xmlChar *a = xmlDictLookup(d, X("name"), -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(S(a), "name");
    EXPECT_EQ(xmlDictLookup(d, X("name"), -1), a);
    std::string copy = "name";
    EXPECT_EQ(xmlDictLookup(d, X(copy), 4), a);
    const xmlChar *b = xmlDictLookup(d, X("nbme"), -1);
    EXPECT_NE(b, a);
    EXPECT_EQ(xmlDictLookup(d, X("namespace"), 4), a);  // a prefix given by length
    EXPECT_EQ(xmlDictSize(d), 2);
}

TEST(Dict, ExplicitLengthKeepsZeroBytesAndTerminatesTheCopy) {
    Dict d;
    const char raw[] = {'a', '\0', 'b', 'c'};
    const xmlChar *s = xmlDictLookup(d, X(raw), 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s, raw, 4), 0);
    EXPECT_EQ(s[4], 0);
    EXPECT_NE(xmlDictLookup(d, X("a"), -1), s);
    const xmlChar *empty = xmlDictLookup(d, X(""), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(xmlDictLookup(d, X("xyz"), 0), empty);
}

TEST(Dict, BadArgumentsAnswerTheFailureValue) {
    Dict d;
    EXPECT_EQ(xmlDictLookup(nullptr, X("a"), -1), nullptr);
    EXPECT_EQ(xmlDictLookup(d, nullptr, -1), nullptr);
    EXPECT_EQ(xmlDictQLookup(d, X("p"), nullptr), nullptr);
    EXPECT_EQ(xmlDictQLookup(nullptr, X("p"), X("a")), nullptr);
    EXPECT_EQ(xmlDictExists(nullptr, X("a"), -1), nullptr);
    EXPECT_EQ(xmlDictOwns(nullptr, X("a")), -1);
    EXPECT_EQ(xmlDictOwns(d, nullptr), -1);
    EXPECT_EQ(xmlDictSize(nullptr), -1);
    EXPECT_EQ(xmlDictSetLimit(nullptr, 5), 0u);
    EXPECT_EQ(xmlDictGetUsage(nullptr), 0u);
    EXPECT_EQ(xmlDictReference(nullptr), -1);
    xmlDictFree(nullptr);
    EXPECT_EQ(xmlInitializeDict(), 0);
}

TEST(Dict, ExistsNeverInserts) {
    Dict d;
    EXPECT_EQ(xmlDictExists(d, X("abc"), -1), nullptr);
    EXPECT_EQ(xmlDictSize(d), 0);
    const xmlChar *a = xmlDictLookup(d, X("abc"), -1);
    EXPECT_EQ(xmlDictExists(d, X("abc"), -1), a);
    EXPECT_EQ(xmlDictExists(d, X("abcd"), 3), a);
}

TEST(Dict, OwnsItsPoolBytesUpToTheTerminatorAndNothingElse) {
    Dict d;
    const xmlChar *a = xmlDictLookup(d, X("hello"), -1);
    EXPECT_EQ(xmlDictOwns(d, a), 1);
    EXPECT_EQ(xmlDictOwns(d, a + 5), 1);  // the terminator
    char heap[] = "hello";
    EXPECT_EQ(xmlDictOwns(d, X(heap)), 0);
    Dict other;
    EXPECT_EQ(xmlDictOwns(other, a), 0);
}

TEST(Dict, SubDictionaryLendsItsStringsWithoutCopying) {
    xmlDictPtr parent = xmlDictCreate();
    const xmlChar *p = xmlDictLookup(parent, X("shared"), -1);
    const xmlChar *pq = xmlDictQLookup(parent, X("x"), X("y"));
    xmlDictPtr child = xmlDictCreateSub(parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(xmlDictLookup(child, X("shared"), -1), p);
    EXPECT_EQ(xmlDictQLookup(child, X("x"), X("y")), pq);
    EXPECT_EQ(xmlDictLookup(child, X("x:y"), -1), pq);
    EXPECT_EQ(xmlDictExists(child, X("shared"), -1), p);
    EXPECT_EQ(xmlDictOwns(child, p), 1);
    const xmlChar *c = xmlDictLookup(child, X("own"), -1);
    EXPECT_EQ(xmlDictOwns(child, c), 1);
    EXPECT_EQ(xmlDictOwns(parent, c), 0);
    EXPECT_EQ(xmlDictExists(parent, X("own"), -1), nullptr);
    EXPECT_EQ(xmlDictSize(parent), 2);
    EXPECT_EQ(xmlDictSize(child), 3);
    EXPECT_EQ(xmlDictGetUsage(child), 1000u);  // its own pool only
    // The child holds the parent: the parent's strings outlive its creator's
    // reference (AddressSanitizer would catch a premature release here).
    xmlDictFree(parent);
    EXPECT_EQ(S(xmlDictLookup(child, X("shared"), -1)), "shared");
    xmlDictFree(child);
}

TEST(Dict, LastReferenceFreesEverything) {
    ostrel::test::AllocFailHooks hooks;
    xmlDictPtr d = xmlDictCreate();
    ASSERT_NE(d, nullptr);
    xmlDictLookup(d, X("a"), -1);
    ASSERT_EQ(xmlDictReference(d), 0);
    xmlDictFree(d);
    EXPECT_GT(hooks.live(), 0);
    EXPECT_EQ(S(xmlDictLookup(d, X("a"), -1)), "a");
    xmlDictFree(d);
    EXPECT_EQ(hooks.live(), 0);
}

TEST(Dict, ReferenceCountsHoldUnderConcurrentHolders) {
    xmlDictPtr d = xmlDictCreate();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([d] {
            for (int i = 0; i < 20000; ++i) {
                xmlDictReference(d);
                xmlDictFree(d);
            }
        });
    }
    for (auto &t : threads) t.join();
    ostrel::test::AllocFailHooks hooks;  // counts from here
    long before = hooks.live();
    xmlDictFree(d);  // the only reference left
    EXPECT_LT(hooks.live(), before);
}

TEST(Dict, LimitRefusesLongStringsAndFurtherPools) {
    Dict d;
    EXPECT_EQ(xmlDictSetLimit(d, 4), 0u);
    EXPECT_EQ(xmlDictLookup(d, X("abcd"), -1), nullptr);
    EXPECT_NE(xmlDictLookup(d, X("abc"), -1), nullptr);
    EXPECT_EQ(xmlDictExists(d, X("abcd"), -1), nullptr);
    // The joined text of a qualified lookup obeys the same bound.
    EXPECT_EQ(xmlDictQLookup(d, X("p"), X("ab")), nullptr);
    EXPECT_NE(xmlDictQLookup(d, X("p"), X("a")), nullptr);
    EXPECT_EQ(xmlDictSetLimit(d, 2000), 4u);

    // Pools of 1000 then 4000 bytes; once they exceed the limit no third
    // one is made and lookups that need room fail.
    std::string s(99, 'x');
    int stored = 0;
    for (int i = 0; i < 200; ++i) {
        s[0] = char('A' + i % 26);
        s[1] = char('A' + i / 26);
        if (!xmlDictLookup(d, X(s), -1)) break;
        ++stored;
    }
    EXPECT_EQ(xmlDictGetUsage(d), 5000u);
    EXPECT_EQ(stored, 49);  // 9 in the first pool (with "abc", "p:a"), 40 in the second
    EXPECT_NE(xmlDictLookup(d, X("abc"), -1), nullptr);  // hits still work
}

TEST(Dict, PoolsGrowGeometrically) {
    Dict d;
    EXPECT_EQ(xmlDictGetUsage(d), 0u);
    xmlDictLookup(d, X("a"), -1);
    EXPECT_EQ(xmlDictGetUsage(d), 1000u);
    std::string big(2000, 'b');
    xmlDictLookup(d, X(big), -1);
    EXPECT_EQ(xmlDictGetUsage(d), 9000u);  // max(4 x 1000, 4 x 2000)
    std::string fits(900, 'c');
    xmlDictLookup(d, X(fits), -1);  // into the first pool's free room
    EXPECT_EQ(xmlDictGetUsage(d), 9000u);
}

TEST(Dict, QualifiedLookupIsTheJoinedText) {
    Dict d;
    EXPECT_EQ(xmlDictQLookup(d, nullptr, X("a")), xmlDictLookup(d, X("a"), -1));
    const xmlChar *q = xmlDictQLookup(d, X("p"), X("a"));
    EXPECT_EQ(S(q), "p:a");
    EXPECT_EQ(xmlDictQLookup(d, X("p"), X("a")), q);
    // Whichever way the text is reached first, the other finds it, for
    // every split of prefix and name around the word boundaries of the hash.
    for (int pl = 0; pl <= 17; ++pl) {
        for (int nl = 0; nl <= 17; ++nl) {
            std::string p(pl, 'p'), n(nl, 'n');
            p.insert(0, std::to_string(pl));
            std::string joined = p + ":" + n;
            if ((pl + nl) % 2) {
                const xmlChar *first = xmlDictLookup(d, X(joined), -1);
                EXPECT_EQ(xmlDictQLookup(d, X(p), X(n)), first) << joined;
            } else {
                const xmlChar *first = xmlDictQLookup(d, X(p), X(n));
                EXPECT_EQ(xmlDictLookup(d, X(joined), -1), first) << joined;
                EXPECT_EQ(S(first), joined);
            }
        }
    }
    EXPECT_EQ(xmlDictSize(d), 2 + 18 * 18);
}

TEST(Dict, QualifiedHashEqualsTheHashOfTheJoinedText) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        std::string p(rng() % 30, '\0'), n(rng() % 30, '\0');
        for (auto &c : p) c = char(rng());
        for (auto &c : n) c = char(rng());
        uint64_t seed = ostrel::hashSeed(int(rng()));
        std::string joined = p + ":" + n;
        EXPECT_EQ(ostrel::hashQName(X(p), p.size(), X(n), n.size(), seed),
                  ostrel::hashBytes(joined.data(), joined.size(), seed))
            << p.size() << " " << n.size();
    }
}

// The index decides short names by their first 16 bytes and length alone:
// texts that agree up to a word or head boundary, or differ only in
// length, must stay apart, however they are asked for.
TEST(Dict, TextsAgreeingUpToAWordOrHeadBoundaryStayApart) {
    Dict d;
    std::vector<std::string> texts = {"", std::string(1, '\0'), std::string(2, '\0')};
    for (size_t n : {1, 7, 8, 9, 15, 16, 17, 24, 33}) {
        std::string base(n, 'k');
        for (size_t i = 0; i < n; ++i) base[i] = char('a' + i % 26);
        texts.push_back(base);
        std::string last = base;
        last.back() = 'Z';
        texts.push_back(last);
        if (n > 9) texts.push_back(std::string(base).replace(8, 1, "Z"));  // byte 8 only
        texts.push_back(base + '\0');                                       // one more, a NUL
    }
    std::vector<const xmlChar *> got;
    for (auto &t : texts) got.push_back(xmlDictLookup(d, X(t), int(t.size())));
    EXPECT_EQ(xmlDictSize(d), int(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string &t = texts[i];
        ASSERT_NE(got[i], nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(got[i]), t.size()), t);
        EXPECT_EQ(got[i][t.size()], 0);
        std::string copy = t;  // another address
        EXPECT_EQ(xmlDictLookup(d, X(copy), int(copy.size())), got[i]) << i;
        EXPECT_EQ(ostrel::dictLookup(d, X(copy), copy.size()), got[i]) << i;
        if (t.find('\0') == std::string::npos) {
            EXPECT_EQ(xmlDictLookup(d, X(copy), -1), got[i]) << i;
        }
        for (size_t j = 0; j < i; ++j) EXPECT_NE(got[i], got[j]) << i << " " << j;
    }
}

// The lookups read a name as one 16-byte load where that stays inside the
// page; at the end of readable memory they must fall back to reading only
// the name, and still find the same entries.
TEST(Dict, NamesEndingAtTheEndOfReadableMemory) {
    ostrel::test::PageEdge edge;
    ASSERT_TRUE(edge.ok());
    Dict d;
    for (size_t n = 0; n <= 20; ++n) {
        std::string t = ostrel::test::PageEdge::letters(n, 7);
        const xmlChar *first = xmlDictLookup(d, X(t), -1);
        EXPECT_EQ(xmlDictLookup(d, edge.bytesAtEnd(t), int(n)), first) << n;
        EXPECT_EQ(ostrel::dictLookup(d, edge.bytesAtEnd(t), n), first) << n;
        EXPECT_EQ(xmlDictExists(d, edge.bytesAtEnd(t), int(n)), first) << n;
        EXPECT_EQ(xmlDictLookup(d, edge.stringAtEnd(t), -1), first) << n;
        // Either half of a qualified name at the edge.
        std::string p = "pre" + std::to_string(n);
        const xmlChar *q = xmlDictQLookup(d, X(p), X(t));
        EXPECT_EQ(xmlDictQLookup(d, X(p), edge.stringAtEnd(t)), q) << n;
        EXPECT_EQ(xmlDictQLookup(d, edge.stringAtEnd(t), X(p)),
                  xmlDictLookup(d, X(t + ":" + p), -1))
            << n;
        // A name first stored from the edge.
        std::string fresh = t + "/edge";
        const xmlChar *e = xmlDictLookup(d, edge.stringAtEnd(fresh), -1);
        EXPECT_EQ(S(e), fresh);
        EXPECT_EQ(xmlDictLookup(d, X(fresh), -1), e);
    }
}

TEST(Dict, ALimitSetAfterwardsAlsoRefusesStringsAlreadyStored) {
    Dict d;
    const xmlChar *shortOne = xmlDictLookup(d, X("abc"), -1);
    ASSERT_NE(xmlDictLookup(d, X("abcdef"), -1), nullptr);
    std::string longOne(20, 'L');
    ASSERT_NE(xmlDictLookup(d, X(longOne), -1), nullptr);
    xmlDictSetLimit(d, 4);
    EXPECT_EQ(xmlDictLookup(d, X("abcdef"), -1), nullptr);
    EXPECT_EQ(xmlDictLookup(d, X("abcdef"), 6), nullptr);
    EXPECT_EQ(ostrel::dictLookup(d, X("abcdef"), 6), nullptr);
    EXPECT_EQ(xmlDictExists(d, X(longOne), -1), nullptr);
    EXPECT_EQ(xmlDictLookup(d, X("abc"), -1), shortOne);
    EXPECT_EQ(ostrel::dictLookup(d, X("abc"), 3), shortOne);
    EXPECT_EQ(ostrel::dictLookup(nullptr, X("abc"), 3), nullptr);
    xmlDictSetLimit(d, 0);
    EXPECT_NE(xmlDictLookup(d, X("abcdef"), -1), nullptr);
}

// Long names that share their 16-byte head differ only in the bytes the
// index does not hold; they must stay findable through every growth, by
// both kinds of lookup and through a sub-dictionary.
TEST(Dict, NamesSharingTheirHeadStayFindableThroughGrowth) {
    xmlDictPtr parent = xmlDictCreate();
    const std::string stem = "http://example.org/ns/";  // 22 bytes
    const int n = 3000;
    std::vector<const xmlChar *> got;
    for (int i = 0; i < n; ++i) {
        std::string s = stem + std::to_string(i);
        got.push_back(i % 2 ? xmlDictLookup(parent, X(s), -1)
                            : xmlDictQLookup(parent, X("http"), X(s.substr(5))));
    }
    EXPECT_EQ(xmlDictSize(parent), n);
    xmlDictPtr child = xmlDictCreateSub(parent);
    for (int i = 0; i < n; ++i) {
        std::string s = stem + std::to_string(i);
        ASSERT_EQ(S(got[i]), s);
        ASSERT_EQ(xmlDictLookup(parent, X(s), int(s.size())), got[i]) << s;
        ASSERT_EQ(xmlDictQLookup(parent, X("http"), X(s.substr(5))), got[i]) << s;
        ASSERT_EQ(xmlDictLookup(child, X(s), -1), got[i]) << s;
    }
    EXPECT_EQ(xmlDictSize(child), n);  // found, not copied
    xmlDictFree(child);
    xmlDictFree(parent);
}

TEST(Dict, ManyStringsStayFindableThroughGrowth) {
    Dict d;
    std::vector<const xmlChar *> got;
    const int n = 60000;
    for (int i = 0; i < n; ++i) got.push_back(xmlDictLookup(d, X("n" + std::to_string(i)), -1));
    EXPECT_EQ(xmlDictSize(d), n);
    EXPECT_GE(ostrel::dictSlotCount(d), size_t(2 * n));
    for (int i = 0; i < n; ++i) {
        std::string s = "n" + std::to_string(i);
        ASSERT_EQ(xmlDictLookup(d, X(s), -1), got[i]) << s;
        ASSERT_EQ(S(got[i]), s);
    }
}

TEST(Dict, SeedsComeFromTheSharedGenerator) {
    Dict a, b;
    EXPECT_NE(ostrel::dictSeed(a), ostrel::dictSeed(b));
    xmlDictPtr sub = xmlDictCreateSub(a);
    EXPECT_EQ(ostrel::dictSeed(sub), ostrel::dictSeed(a));
    xmlDictFree(sub);
    // Cleanup tears the module down; the next use sets it up again.
    xmlDictCleanup();
    EXPECT_EQ(__xmlInitializeDict(), 1);
    EXPECT_EQ(__xmlInitializeDict(), 1);
    EXPECT_GE(__xmlRandom(), 0);
}

TEST(DictAllocFail, CreationAndLookupsFailCleanlyAndKeepWhatWasInterned) {
    auto r = ostrel::test::allocFailSweep([](size_t) {
        xmlDictPtr d = xmlDictCreate();
        if (!d) return;
        std::vector<const xmlChar *> got;
        std::string big(3000, 'L');  // forces a second pool
        for (int i = 0; i < 300; ++i) {
            std::string s = i == 150 ? big : "e" + std::to_string(i);
            const xmlChar *p = i % 3 ? xmlDictLookup(d, X(s), -1)
                                     : xmlDictQLookup(d, X("q"), X(s));
            if (!p) break;
            got.push_back(p);
        }
        // A failed step (growth or storage) keeps every earlier string
        // interned under its pointer.
        for (size_t i = 0; i < got.size(); ++i) {
            std::string s = i == 150 ? big : "e" + std::to_string(i);
            const xmlChar *again = i % 3 ? xmlDictExists(d, X(s), -1)
                                         : xmlDictExists(d, X("q:" + s), -1);
            EXPECT_EQ(again, got[i]) << i;
        }
        EXPECT_EQ(xmlDictSize(d), int(got.size()));
        xmlDictFree(d);
    });
    EXPECT_GE(r.runs, 4u);  // record, index, pools, growths
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
