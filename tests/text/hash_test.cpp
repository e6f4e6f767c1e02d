/*
 * Checks the xmlHash functions from outside, through their return values, the pointers they hand
 * back and the calls they make to callbacks. Keys have up to three parts and payloads are mostly
 * addresses of static or local variables, so a test can tell by pointer which entry it got.
 * Deallocator calls are recorded in the global gFreed, which a test must clear before it relies on
 * the contents. Scan callbacks get their state through the user data pointer, often a Seen that
 * collects the visited keys. The last tests repeat a body under allocation failures and look at
 * sizes, run counts and leaks.
 */
#include <gtest/gtest.h>
#include <ostrel/hash.h>
#include <ostrel/runtime.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "alloc_fail.hpp"
#include "page_edge.hpp"

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// The result points into the string, so it lasts only as long as the string does. A temporary such
// as X("s" + std::to_string(i)) lives until the end of the full expression, which covers the call
// it is passed to.
const xmlChar *X(const std::string &s) { return X(s.c_str()); }
// An absent key part becomes the text "(null)", which keeps it apart from an empty part in the
// collected keys. Expected values must spell it the same way.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// Records what a deallocator saw.
std::vector<std::pair<void *, std::string>> gFreed;
// Frees nothing, because the payloads used with it are static variables. The name is copied into a
// string at once, so the record stays readable after the key is gone.
void recordFree(void *payload, const xmlChar *name) { gFreed.emplace_back(payload, S(name)); }

// The values are not used. Their distinct addresses serve as payloads that need no freeing.
int p1, p2, p3, p4;
// Gives one distinct address per index for tests that need more than four payloads. An index must
// stay below 64.
int *payload() {
    static int many[64];
    return many;
}

// Owns the table for the length of a test. The destructor passes no deallocator, so payloads must
// be owned elsewhere; tests that store heap payloads or watch the final free handle a raw pointer
// instead.
struct Table {
    xmlHashTablePtr t;
    explicit Table(xmlHashTablePtr table) : t(table) {}
    Table() : t(xmlHashCreate(0)) {}
    ~Table() { xmlHashFree(t, nullptr); }
    // Lets a Table be passed straight to the xmlHash functions.
    operator xmlHashTablePtr() const { return t; }
};

TEST(Hash, KeysOfOneTwoAndThreePartsWithNullComponents) {
    Table t;
    EXPECT_EQ(xmlHashAddEntry(t, X("a"), &p1), 0);
    EXPECT_EQ(xmlHashAddEntry2(t, X("a"), X(""), &p2), 0);  // ('a', '') is not ('a', NULL)
    EXPECT_EQ(xmlHashAddEntry3(t, X("a"), nullptr, X("c"), &p3), 0);
    EXPECT_EQ(xmlHashAddEntry3(t, X("a"), X("b"), X("c"), &p4), 0);
    EXPECT_EQ(xmlHashSize(t), 4);
    EXPECT_EQ(xmlHashLookup(t, X("a")), &p1);
    // A missing part and an explicit NULL part are the same key, so the one-part entry is found
    // through the two-part and three-part calls as well.
    EXPECT_EQ(xmlHashLookup2(t, X("a"), nullptr), &p1);
    EXPECT_EQ(xmlHashLookup3(t, X("a"), nullptr, nullptr), &p1);
    EXPECT_EQ(xmlHashLookup2(t, X("a"), X("")), &p2);
    EXPECT_EQ(xmlHashLookup3(t, X("a"), nullptr, X("c")), &p3);
    EXPECT_EQ(xmlHashLookup3(t, X("a"), X("b"), X("c")), &p4);
    // ("a", "b") was not added, and the stored ("a", "b", "c") must not answer for a key that is
    // merely its beginning. The next line swaps two parts to show that their positions count.
    EXPECT_EQ(xmlHashLookup3(t, X("a"), X("b"), nullptr), nullptr);
    EXPECT_EQ(xmlHashLookup3(t, X("a"), X("c"), X("b")), nullptr);
    EXPECT_EQ(xmlHashLookup(t, X("b")), nullptr);
}

// Short key components are compared through their first bytes in one
// load: components that agree up to a word or head boundary, or differ
// in length only, must stay apart in every position of the key.
TEST(Hash, ComponentsAgreeingUpToAWordOrHeadBoundaryStayApart) {
    Table t;
    // Starts with the empty string, the shortest possible part. The loop adds two strings per
    // length, which gives 1 + 6 * 2 = 13 parts.
    std::vector<std::string> parts = {""};
    for (size_t n : {7, 8, 9, 15, 16, 17}) {
        std::string s(n, 'x');
        for (size_t i = 0; i < n; ++i) s[i] = char('a' + i);
        parts.push_back(s);
        // Same length, different last byte: for n = 8 the pair is "abcdefgh" and "abcdefgZ".
        // Across lengths, the plain strings are prefixes of one another.
        s.back() = 'Z';
        parts.push_back(s);
    }
    // Sized before the first add, because the table stores addresses of its elements and a later
    // reallocation would leave them dangling. Part i owns slots 3i, 3i + 1 and 3i + 2, one for
    // each key position it is tried in.
    std::vector<int> payload(parts.size() * 3);
    for (size_t i = 0; i < parts.size(); ++i) {
        ASSERT_EQ(xmlHashAddEntry(t, X(parts[i]), &payload[3 * i]), 0);
        ASSERT_EQ(xmlHashAddEntry2(t, X("k"), X(parts[i]), &payload[3 * i + 1]), 0);
        ASSERT_EQ(xmlHashAddEntry3(t, X("k"), X("k"), X(parts[i]), &payload[3 * i + 2]), 0);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string copy = parts[i];  // another address than the stored key
        EXPECT_EQ(xmlHashLookup(t, X(copy)), &payload[3 * i]) << copy;
        EXPECT_EQ(xmlHashLookup2(t, X("k"), X(copy)), &payload[3 * i + 1]) << copy;
        EXPECT_EQ(xmlHashLookup3(t, X("k"), X("k"), X(copy)), &payload[3 * i + 2]) << copy;
    }
    // These 18 letters agree with the longest stored part, "abcdefghijklmnopq", in all of its 17
    // bytes and differ only by going on.
    EXPECT_EQ(xmlHashLookup2(t, X("k"), X("abcdefghijklmnopqr")), nullptr);
}

TEST(Hash, KeysEndingAtTheEndOfReadableMemory) {
    ostrel::test::PageEdge edge;
    ASSERT_TRUE(edge.ok());
    Table t;
    // Length 0 covers an empty key, and the lengths up to 20 pass the 8 and 16 byte marks.
    for (size_t n = 0; n <= 20; ++n) {
        std::string s = ostrel::test::PageEdge::letters(n, 5);
        // The edge string is the first part here and the third part in the first lookup, so both
        // positions meet a string placed at the edge. The other position gets the ordinary copy of
        // the same text.
        ASSERT_EQ(xmlHashAddEntry3(t, edge.stringAtEnd(s), X("e"), X(s), &payload()[n]), 0);
        EXPECT_EQ(xmlHashLookup3(t, X(s), X("e"), edge.stringAtEnd(s)), &payload()[n]) << n;
        EXPECT_EQ(xmlHashLookup3(t, edge.stringAtEnd(s), X("e"), X(s)), &payload()[n]) << n;
    }
}

// Functions that return an int answer -1 and those that return a pointer answer null. The two void
// calls at the end pass simply by returning.
TEST(Hash, BadArgumentsAnswerTheFailureValue) {
    Table t;
    EXPECT_EQ(xmlHashSize(nullptr), -1);
    EXPECT_EQ(xmlHashSize(t), 0);
    EXPECT_EQ(xmlHashAddEntry(nullptr, X("a"), &p1), -1);
    EXPECT_EQ(xmlHashAddEntry(t, nullptr, &p1), -1);
    EXPECT_EQ(xmlHashUpdateEntry(t, nullptr, &p1, nullptr), -1);
    // Removing a key that is not there gives the same -1 as a null table, so a caller can't tell
    // the two apart from the result.
    EXPECT_EQ(xmlHashRemoveEntry(t, X("a"), nullptr), -1);
    EXPECT_EQ(xmlHashRemoveEntry(nullptr, X("a"), nullptr), -1);
    EXPECT_EQ(xmlHashLookup(nullptr, X("a")), nullptr);
    EXPECT_EQ(xmlHashLookup(t, nullptr), nullptr);
    EXPECT_EQ(xmlHashQLookup(t, X("p"), nullptr), nullptr);
    EXPECT_EQ(xmlHashCopy(nullptr, [](void *p, const xmlChar *) { return p; }), nullptr);
    EXPECT_EQ(xmlHashCopy(t, nullptr), nullptr);
    xmlHashFree(nullptr, recordFree);
    xmlHashScan(nullptr, [](void *, void *, const xmlChar *) {}, nullptr);
}

TEST(Hash, DuplicateAddIsRefusedWithoutTakingThePayload) {
    gFreed.clear();
    // A raw pointer, since the final free has to run recordFree and the destructor of Table passes
    // no deallocator.
    xmlHashTablePtr t = xmlHashCreate(4);
    ASSERT_EQ(xmlHashAddEntry2(t, X("k"), X("2"), &p1), 0);
    EXPECT_EQ(xmlHashAddEntry2(t, X("k"), X("2"), &p2), -1);
    EXPECT_EQ(xmlHashLookup2(t, X("k"), X("2")), &p1);
    EXPECT_EQ(xmlHashSize(t), 1);
    xmlHashFree(t, recordFree);
    // One record, for p1, shows that the refused p2 never became the table's. The deallocator is
    // given the first key part only, here "k" and not "2".
    ASSERT_EQ(gFreed.size(), 1u);
    EXPECT_EQ(gFreed[0].first, &p1);
    EXPECT_EQ(gFreed[0].second, "k");
}

TEST(Hash, UpdateReplacesThroughTheDeallocatorOrAdds) {
    gFreed.clear();
    Table t;
    EXPECT_EQ(xmlHashUpdateEntry3(t, X("n"), X("m"), X("o"), &p1, recordFree), 0);  // adds
    EXPECT_TRUE(gFreed.empty());
    // The key exists now, so the old payload p1 goes to the deallocator and p2 takes its place.
    // The size does not change.
    EXPECT_EQ(xmlHashUpdateEntry3(t, X("n"), X("m"), X("o"), &p2, recordFree), 0);
    ASSERT_EQ(gFreed.size(), 1u);
    EXPECT_EQ(gFreed[0], std::make_pair(static_cast<void *>(&p1), std::string("n")));
    EXPECT_EQ(xmlHashLookup3(t, X("n"), X("m"), X("o")), &p2);
    EXPECT_EQ(xmlHashUpdateEntry(t, X("n"), &p3, nullptr), 0);  // a different key
    // Replaces p3 without a deallocator, so p3 is just dropped. The table ends with two entries,
    // ("n", "m", "o") and ("n").
    EXPECT_EQ(xmlHashUpdateEntry(t, X("n"), &p4, nullptr), 0);
    EXPECT_EQ(xmlHashLookup(t, X("n")), &p4);
    EXPECT_EQ(xmlHashSize(t), 2);
}

TEST(Hash, RemoveCallsTheDeallocatorAndFreesTheKey) {
    gFreed.clear();
    Table t;
    xmlHashAddEntry2(t, X("a"), X("b"), &p1);
    xmlHashAddEntry(t, X("a"), &p2);
    // A miss must not reach the deallocator: the single record checked below belongs to the
    // successful removal that follows.
    EXPECT_EQ(xmlHashRemoveEntry2(t, X("a"), X("c"), recordFree), -1);
    EXPECT_EQ(xmlHashRemoveEntry2(t, X("a"), X("b"), recordFree), 0);
    ASSERT_EQ(gFreed.size(), 1u);
    EXPECT_EQ(gFreed[0], std::make_pair(static_cast<void *>(&p1), std::string("a")));
    EXPECT_EQ(xmlHashLookup2(t, X("a"), X("b")), nullptr);
    EXPECT_EQ(xmlHashLookup(t, X("a")), &p2);
    EXPECT_EQ(xmlHashRemoveEntry2(t, X("a"), X("b"), recordFree), -1);
    // A removed key can be added again and gets the new payload, not the old one.
    EXPECT_EQ(xmlHashAddEntry2(t, X("a"), X("b"), &p3), 0);
    EXPECT_EQ(xmlHashLookup2(t, X("a"), X("b")), &p3);
    // Explicit NULL parts remove the entry that was added with one part. The re-added ("a", "b")
    // stays, hence the size of 1.
    EXPECT_EQ(xmlHashRemoveEntry3(t, X("a"), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(xmlHashSize(t), 1);
}

// A qualified lookup takes a prefix and a name for each part and matches them against a stored
// "prefix:name" string. Without a prefix the name is compared as it stands.
TEST(Hash, QualifiedLookupsFindJoinedKeys) {
    Table t;
    xmlHashAddEntry(t, X("p:n"), &p1);
    xmlHashAddEntry(t, X("n"), &p2);
    xmlHashAddEntry3(t, X("xs:element"), X("name"), X("a:b"), &p3);
    xmlHashAddEntry2(t, X("longer-prefix:and-a-long-local-name"), X("x"), &p4);
    EXPECT_EQ(xmlHashQLookup(t, X("p"), X("n")), &p1);
    EXPECT_EQ(xmlHashQLookup(t, nullptr, X("n")), &p2);
    EXPECT_EQ(xmlHashQLookup(t, X("p"), X("m")), nullptr);
    EXPECT_EQ(xmlHashQLookup(t, X("q"), X("n")), nullptr);
    EXPECT_EQ(xmlHashQLookup3(t, X("xs"), X("element"), nullptr, X("name"), X("a"), X("b")), &p3);
    // With a null prefix the name may itself hold the colon, so "a:b" finds the same part as the
    // pair "a" and "b" does.
    EXPECT_EQ(xmlHashQLookup3(t, X("xs"), X("element"), nullptr, X("name"), nullptr, X("a:b")),
              &p3);
    // The second pair stands for "x:name", while the stored second part is plain "name".
    EXPECT_EQ(xmlHashQLookup3(t, X("xs"), X("element"), X("x"), X("name"), X("a"), X("b")),
              nullptr);
    EXPECT_EQ(xmlHashQLookup2(t, X("longer-prefix"), X("and-a-long-local-name"), nullptr, X("x")),
              &p4);
    // A prefix without a name matches nothing, not even a NULL component.
    EXPECT_EQ(xmlHashQLookup2(t, X("p"), X("n"), X("z"), nullptr), nullptr);
    EXPECT_EQ(xmlHashQLookup2(t, X("p"), X("n"), nullptr, nullptr), &p1);
}

// A multiset, so that an entry visited twice would show up as a second copy instead of vanishing.
// The table handle is there for callbacks that change the table they are scanning.
struct Seen {
    std::multiset<std::tuple<std::string, std::string, std::string>> keys;
    xmlHashTablePtr table = nullptr;
};

// Needs a Seen as user data. The key parts are copied into strings, so the record outlives the
// entries.
void scanFull(void *, void *data, const xmlChar *n1, const xmlChar *n2, const xmlChar *n3) {
    static_cast<Seen *>(data)->keys.emplace(S(n1), S(n2), S(n3));
}

TEST(Hash, ScansVisitEveryEntryWithAPayloadAndFiltersByComponent) {
    Table t;
    xmlHashAddEntry3(t, X("a"), X("x"), nullptr, &p1);
    xmlHashAddEntry3(t, X("a"), X("y"), X("z"), &p2);
    xmlHashAddEntry3(t, X("b"), X("x"), X("z"), &p3);
    xmlHashAddEntry(t, X("nothing"), nullptr);  // skipped by scans
    Seen all;
    xmlHashScanFull(t, scanFull, &all);
    EXPECT_EQ(all.keys.size(), 3u);
    EXPECT_EQ(all.keys.count({"a", "y", "z"}), 1u);

    Seen byA;
    // A null filter part accepts anything; it does not ask for an absent part. Filtering on "a"
    // therefore finds both ("a", "x") and ("a", "y", "z").
    xmlHashScanFull3(t, X("a"), nullptr, nullptr, scanFull, &byA);
    EXPECT_EQ(byA.keys.size(), 2u);
    Seen byXZ;
    // ("a", "x") has no third part, so it fails the "z" filter and only the "b" entry is left.
    xmlHashScanFull3(t, nullptr, X("x"), X("z"), scanFull, &byXZ);
    ASSERT_EQ(byXZ.keys.size(), 1u);
    EXPECT_EQ(*byXZ.keys.begin(), std::make_tuple("b", "x", "z"));

    std::vector<void *> payloads;
    // This callback form receives just the first name, so the test collects payloads instead. The
    // entries ending in "z" carry p2 and p3.
    xmlHashScan3(
        t, nullptr, nullptr, X("z"),
        [](void *p, void *d, const xmlChar *) { static_cast<std::vector<void *> *>(d)->push_back(p); },
        &payloads);
    EXPECT_EQ(payloads.size(), 2u);
}

TEST(Hash, ScannerMayRemoveWhatItReceives) {
    Seen seen;
    seen.table = xmlHashCreate(16);
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) names.push_back("k" + std::to_string(i));
    for (auto &n : names) xmlHashAddEntry2(seen.table, X(n), X("2"), &p1);
    xmlHashScanFull(
        seen.table,
        [](void *, void *data, const xmlChar *n1, const xmlChar *n2, const xmlChar *n3) {
            auto *s = static_cast<Seen *>(data);
            s->keys.emplace(S(n1), S(n2), S(n3));
            std::string copy = S(n1);  // the key dies with the entry
            // The entries have two parts, so the two-part removal names exactly the one being
            // visited. The zero result shows that it was still present when its callback ran.
            EXPECT_EQ(xmlHashRemoveEntry2(s->table, X(copy), n2, nullptr), 0);
        },
        &seen);
    // 500 visits in the multiset and 500 different keys in the set together mean that nothing was
    // skipped or repeated.
    EXPECT_EQ(seen.keys.size(), names.size());
    std::set<std::tuple<std::string, std::string, std::string>> unique(seen.keys.begin(),
                                                                       seen.keys.end());
    EXPECT_EQ(unique.size(), names.size());  // each exactly once
    EXPECT_EQ(xmlHashSize(seen.table), 0);
    xmlHashFree(seen.table, nullptr);
}

TEST(Hash, AddingDuringAScanNeverBreaksIt) {
    Table t(xmlHashCreate(8));
    for (int i = 0; i < 5; ++i) xmlHashAddEntry(t, X("s" + std::to_string(i)), &p1);
    int calls = 0;
    struct Ctx {
        xmlHashTablePtr t;
        int *calls;
    } ctx{t, &calls};
    // Every call tries 50 fresh names: the first uses new0 to new49, the second new50 to new99.
    // The results are not checked, because an add made during a scan may be refused.
    xmlHashScan(
        t,
        [](void *, void *data, const xmlChar *) {
            auto *c = static_cast<Ctx *>(data);
            for (int i = 0; i < 50; ++i)
                xmlHashAddEntry(c->t, X("new" + std::to_string(*c->calls * 50 + i)), &p2);
            ++*c->calls;
        },
        &ctx);
    // A lower bound, as entries added on the way may be visited too.
    EXPECT_GE(calls, 5);
    // Whatever was accepted is there; growth resumes after the scan.
    int accepted = xmlHashSize(t);
    // The table is no longer being scanned, so all 2000 adds have to succeed on top of what was
    // accepted before.
    for (int i = 0; i < 2000; ++i) xmlHashAddEntry(t, X("after" + std::to_string(i)), &p3);
    EXPECT_EQ(xmlHashSize(t), accepted + 2000);
    EXPECT_EQ(xmlHashLookup(t, X("s3")), &p1);
}

// Copier for string payloads. The result is a new heap string that the copied table's deallocator
// must free, and it is null when the allocation fails.
void *dupPayload(void *payload, const xmlChar *) {
    return xmlMemStrdup(static_cast<const char *>(payload));
}

TEST(Hash, CopyOfADictionaryTableOwnsCopiesOfEveryKey) {
    xmlDictPtr dict = xmlDictCreate();
    xmlHashTablePtr t = xmlHashCreateDict(0, dict);
    std::map<std::tuple<std::string, std::string, std::string>, std::string> want;
    for (int i = 0; i < 300; ++i) {
        std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i % 7);
        std::string v = "v" + std::to_string(i);
        ASSERT_EQ(xmlHashAddEntry3(t, X(a), X(b), i % 2 ? X("c") : nullptr, xmlMemStrdup(v.c_str())), 0);
        // Mirrors the table, with "(null)" for the absent third part of even entries, just as S
        // writes it.
        want[{a, b, i % 2 ? "c" : "(null)"}] = v;
    }
    for (int i = 0; i < 300; i += 3)  // leave tombstones behind
        xmlHashRemoveEntry3(t, X("a" + std::to_string(i)), X("b" + std::to_string(i % 7)),
                            i % 2 ? X("c") : nullptr, xmlHashDefaultDeallocator);
    // Takes the same 100 keys out of the expected map, which leaves 200.
    for (int i = 0; i < 300; i += 3)
        want.erase({"a" + std::to_string(i), "b" + std::to_string(i % 7), i % 2 ? "c" : "(null)"});
    xmlHashAddEntry(t, X("no payload"), nullptr);

    xmlHashTablePtr c = xmlHashCopy(t, dupPayload);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(xmlHashSize(c), xmlHashSize(t));
    // The source goes away before the copy is read, so a key or payload still shared with it would
    // be a dangling pointer in the scan below.
    xmlHashFree(t, xmlHashDefaultDeallocator);
    xmlDictFree(dict);  // the copy depends on neither
    struct Check {
        std::map<std::tuple<std::string, std::string, std::string>, std::string> *want;
        int n = 0;
    } check{&want};
    xmlHashScanFull(
        c,
        [](void *p, void *data, const xmlChar *n1, const xmlChar *n2, const xmlChar *n3) {
            auto *ck = static_cast<Check *>(data);
            auto it = ck->want->find({S(n1), S(n2), S(n3)});
            // A failed assertion returns from the callback only. The scan goes on, and the count
            // checked afterwards then comes out short.
            ASSERT_NE(it, ck->want->end());
            EXPECT_EQ(it->second, static_cast<const char *>(p));
            ++ck->n;
        },
        &check);
    EXPECT_EQ(check.n, int(want.size()));
    // Null here does not prove absence, since the stored payload is itself null. The size does:
    // 200 scanned entries plus this one make 201.
    EXPECT_EQ(xmlHashLookup(c, X("no payload")), nullptr);
    EXPECT_EQ(xmlHashSize(c), int(want.size()) + 1);
    xmlHashFree(c, xmlHashDefaultDeallocator);
}

TEST(Hash, DictionaryTablesInternTheirKeys) {
    xmlDictPtr dict = xmlDictCreate();
    const xmlChar *own = xmlDictLookup(dict, X("interned"), -1);
    xmlHashTablePtr t = xmlHashCreateDict(10, dict);
    std::string heapKey = "fresh";
    // One part comes from the dictionary and the other from an ordinary string. Adding the entry
    // must put "fresh" into the dictionary as well.
    ASSERT_EQ(xmlHashAddEntry2(t, own, X(heapKey), &p1), 0);
    EXPECT_NE(xmlDictExists(dict, X("fresh"), -1), nullptr);
    // Equal text at another address is still the same key, so this add is refused.
    EXPECT_EQ(xmlHashAddEntry2(t, X("interned"), X("fresh"), &p2), -1);
    EXPECT_EQ(xmlHashLookup2(t, X("interned"), X("fresh")), &p1);
    std::vector<const xmlChar *> names;
    xmlHashScanFull(
        t,
        [](void *, void *d, const xmlChar *n1, const xmlChar *n2, const xmlChar *) {
            auto *v = static_cast<std::vector<const xmlChar *> *>(d);
            v->push_back(n1);
            v->push_back(n2);
        },
        &names);
    ASSERT_EQ(names.size(), 2u);
    // Compares pointers, not text: the table has to hold the dictionary's own string.
    EXPECT_EQ(names[0], own);
    EXPECT_EQ(xmlDictOwns(dict, names[1]), 1);
    xmlDictFree(dict);  // the table keeps its reference
    EXPECT_EQ(xmlHashRemoveEntry2(t, X("interned"), X("fresh"), nullptr), 0);
    xmlHashFree(t, nullptr);
}

TEST(Hash, GrowsThroughManyEntriesAndRemovals) {
    Table t(xmlHashCreate(1));
    const int n = 40000;
    // Returns the strings by value, so the a, b and c unpacked in the loops own their bytes while
    // X points into them.
    auto key = [](int i) { return std::make_tuple("e" + std::to_string(i), std::to_string(i % 13), std::string("z")); };
    std::vector<int> vals(n);
    for (int i = 0; i < n; ++i) {
        auto [a, b, c] = key(i);
        ASSERT_EQ(xmlHashAddEntry3(t, X(a), X(b), X(c), &vals[i]), 0);
    }
    EXPECT_EQ(xmlHashSize(t), n);
    for (int i = 0; i < n; i += 2) {
        auto [a, b, c] = key(i);
        ASSERT_EQ(xmlHashRemoveEntry3(t, X(a), X(b), X(c), nullptr), 0);
    }
    // Adds and removes 20000 keys one at a time, so the number of live entries is the same before
    // and after.
    for (int i = 0; i < n; i += 2) {  // churn reuses tombstones
        auto [a, b, c] = key(i);
        ASSERT_EQ(xmlHashAddEntry3(t, X(a), X(b), X(c), &vals[i]), 0);
        ASSERT_EQ(xmlHashRemoveEntry3(t, X(a), X(b), X(c), nullptr), 0);
    }
    EXPECT_EQ(xmlHashSize(t), n / 2);
    for (int i = 0; i < n; ++i) {
        auto [a, b, c] = key(i);
        // Odd entries must still lead to their own element after all the growth and churn, and
        // even ones must be gone.
        ASSERT_EQ(xmlHashLookup3(t, X(a), X(b), X(c)), i % 2 ? &vals[i] : nullptr) << i;
    }
}

// The body is repeated under allocation failures, so each step has to cope with a null or error
// result and release what it obtained. Counting successes in added gives the exact size to expect
// however many steps failed.
TEST(HashAllocFail, AddUpdateAndCopyFailCleanly) {
    auto r = ostrel::test::allocFailSweep([](size_t) {
        xmlDictPtr dict = xmlDictCreate();  // may fail: the table then has none
        xmlHashTablePtr t = xmlHashCreateDict(2, dict);
        // The table keeps its own reference, so the creator's can be dropped at once. That also
        // leaves nothing to clean up on the early return.
        xmlDictFree(dict);
        if (!t) return;
        int added = 0;
        for (int i = 0; i < 40; ++i) {
            std::string k = "key" + std::to_string(i);
            char *v = xmlMemStrdup(k.c_str());
            if (!v) continue;
            // Every fourth key, starting with 0, goes through the update call. The keys are all
            // new, so it has nothing to replace and acts as an add.
            int rc = i % 4 ? xmlHashAddEntry2(t, X(k), X("two"), v)
                           : xmlHashUpdateEntry2(t, X(k), X("two"), v, xmlHashDefaultDeallocator);
            if (rc != 0) {
                xmlFree(v);  // a refused payload stays the caller's
                continue;
            }
            ++added;
        }
        EXPECT_EQ(xmlHashSize(t), added);
        xmlHashTablePtr c = xmlHashCopy(t, dupPayload);
        // A failed copy is null and needs no clean-up here. One that is returned must be complete.
        if (c) {
            EXPECT_EQ(xmlHashSize(c), added);
            xmlHashFree(c, xmlHashDefaultDeallocator);
        }
        xmlHashFree(t, xmlHashDefaultDeallocator);
    });
    EXPECT_GT(r.runs, 40u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

TEST(HashAllocFail, CopyOfAPlainTableIsAllOrNothing) {
    // Built outside the sweep, so its own allocations are not among those counted. The copier
    // below hands back the same pointer and allocates nothing, which keeps the expected count
    // exact.
    Table src(xmlHashCreate(0));
    for (int i = 0; i < 30; ++i) xmlHashAddEntry3(src, X("n" + std::to_string(i)), X("b"), X("c"), &p1);
    auto r = ostrel::test::allocFailSweep([&](size_t) {
        xmlHashTablePtr c = xmlHashCopy(src, [](void *p, const xmlChar *) { return p; });
        if (!c) return;
        EXPECT_EQ(xmlHashSize(c), 30);
        xmlHashFree(c, nullptr);
    });
    EXPECT_EQ(r.runs, 32u);  // record, array, one key block per entry
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
