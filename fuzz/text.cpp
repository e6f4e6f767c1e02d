// Strings and UTF-8, the dictionary, the hash table and xmlBuffer, each
// run against a plain model of what it must hold.
//
// Input: control byte; option bits 1-2 choose the surface:
//   0  UTF-8 and string functions over the rest of the input (cut at NUL);
//   1  dictionary: a program of lookups, existence tests, qualified lookups
//      and a limit, on a dictionary that may have a sub-dictionary;
//   2  hash table: adds, updates, removals and lookups with one to three
//      keys, then copy and scan;
//   3  xmlBuffer: appends, prepends, shrinks, growth, quoted writes.
// Option bit 4 picks the variant (sub-dictionary, dictionary-tied table,
// exact allocation scheme).
//
// Promises checked: the UTF-8 walkers agree with each other on well-formed
// text and never read past the terminator; a dictionary returns one stored
// copy per string; a table holds exactly what was put in; a buffer holds
// exactly the bytes written, terminated.
#include "fuzz.hpp"

#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/hash.h>
#include <ostrel/strings.h>

#include <map>
#include <optional>
#include <tuple>

using namespace ostrel::fuzz;

namespace {

// A heap block holding exactly s and its terminator, so any read past the
// terminator is an AddressSanitizer report.
struct Exact {
    explicit Exact(const std::string &s) : p(static_cast<xmlChar *>(std::malloc(s.size() + 1))) {
        std::memcpy(p, s.c_str(), s.size() + 1);
    }
    ~Exact() { std::free(p); }
    xmlChar *p;
};

// A short string from the input: a length byte, then the bytes (NULs kept).
std::string word(Reader &in) {
    // The modulus keeps words at 0 to 11 bytes, so repeated keys are likely. A word is shorter
    // than its length byte asks when the input ends first.
    size_t n = in.byte() % 12;
    std::string s;
    for (size_t i = 0; i < n && in.left() > 0; i++)
        s += static_cast<char>(in.byte());
    return s;
}

// With no NUL, find gives npos and substr returns the whole string. Callers use this wherever the
// library function takes no length and would stop at the NUL itself.
std::string cstr(const std::string &s) { return s.substr(0, s.find('\0')); }

void strings(Reader &in) {
    uint8_t k1 = in.byte(), k2 = in.byte();
    std::string text = cstr(in.rest());
    Exact s(text);
    // The text was cut at its first NUL, so this equals the terminated length and every offset
    // below can be checked against it.
    int bytes = static_cast<int>(text.size());

    int chars = xmlUTF8Strlen(s.p);
    // Counts are compared only for well-formed text. Malformed text still goes through all the
    // calls after this block, where just bounds and self-consistency are required.
    if (xmlCheckUTF8(s.p) == 1) {
        int count = 0;
        for (int at = 0; at < bytes; count++) {
            int len = bytes - at;
            // len goes in as the bytes left and comes back as the bytes this character took. For a
            // two-byte character followed by one ASCII letter it goes in as 3 and comes back as 2,
            // then goes in as 1.
            int c = xmlGetUTF8Char(s.p + at, &len);
            FUZZ_CHECK(c >= 0 && len >= 1 && len <= 4 && at + len <= bytes);
            at += len;
        }
        FUZZ_CHECK(chars == count);
        FUZZ_CHECK(xmlUTF8Strsize(s.p, chars) == bytes);
    }
    // k1 counts characters, not bytes, and may far exceed the text. The size must then stop at the
    // terminator, and the duplicate below must be exactly that many bytes long.
    int size = xmlUTF8Strsize(s.p, k1);
    FUZZ_CHECK(size >= 0 && size <= bytes);
    if (xmlChar *d = xmlUTF8Strndup(s.p, k1)) {
        FUZZ_CHECK(xmlStrlen(d) == size && std::memcmp(d, s.p, static_cast<size_t>(size)) == 0);
        xmlFree(d);
    }
    if (const xmlChar *p = xmlUTF8Strpos(s.p, k1))
        FUZZ_CHECK(p >= s.p && p <= s.p + bytes);
    xmlFree(xmlUTF8Strsub(s.p, k1, k2));
    // The test on bytes avoids a modulo by zero for empty text. The result is ignored here, as the
    // call is run for the memory it reads.
    xmlUTF8Strloc(s.p, s.p + (bytes ? k2 % bytes : 0));
    FUZZ_CHECK(xmlUTF8Size(s.p) >= -1 && xmlUTF8Size(s.p) <= 7);
    if (bytes > 0)
        FUZZ_CHECK(xmlUTF8Charcmp(s.p, s.p) == 0 || xmlUTF8Size(s.p) < 0);

    // start falls inside the text and the length runs from 0 to what is left. With 5 bytes, k1 = 7
    // and k2 = 9, start is 2 and the length 9 % 4 = 1. The + 1 also keeps the modulus at 1 when
    // the text is empty.
    int start = bytes ? k1 % bytes : 0;
    if (xmlChar *sub = xmlStrsub(s.p, start, k2 % (bytes - start + 1))) {
        FUZZ_CHECK(xmlStrstr(s.p, sub) != nullptr && xmlStrcasestr(s.p, sub) != nullptr);
        xmlFree(sub);
    }
    // The second operand is the text itself, cut to between 0 and bytes bytes, so whatever is
    // appended, the result must begin with the whole original.
    if (xmlChar *cat = xmlStrncatNew(s.p, s.p, k1 % (bytes + 1))) {
        FUZZ_CHECK(xmlStrncmp(cat, s.p, bytes) == 0);
        xmlFree(cat);
    }
    FUZZ_CHECK(xmlStrcasecmp(s.p, s.p) == 0 && xmlStrEqual(s.p, s.p) == 1);
    xmlStrQEqual(s.p, s.p, s.p);
    xmlStrchr(s.p, k2);
    // This walk also takes malformed text and ends at the first negative result. Four bytes of
    // output are enough for the longest UTF-8 character.
    for (int at = 0; at < bytes;) {
        int len = bytes - at;
        int c = xmlGetUTF8Char(s.p + at, &len);
        if (c < 0)
            break;
        xmlChar out[4];
        int n = xmlCopyCharMultiByte(out, c);
        FUZZ_CHECK(n >= 0 && n <= 4);
        at += len;
    }
}

// --- dictionary ---------------------------------------------------------

struct DictModel {
    // Each string maps to the pointer first returned for it, so later lookups are compared by
    // address and not just by content. A string found in sub is never added to own, which keeps
    // the two maps disjoint.
    std::map<std::string, const xmlChar *> own, sub;
    // Zero means no limit; while it is nonzero, failed lookups are accepted.
    size_t limit = 0;
};

void checkStored(xmlDictPtr d, const xmlChar *p, const std::string &s) {
    // The comparison runs over the full length, so NULs inside the string count, and the
    // terminator is checked separately.
    FUZZ_CHECK(std::memcmp(p, s.data(), s.size()) == 0 && p[s.size()] == 0);
    FUZZ_CHECK(xmlDictOwns(d, p) == 1);
}

void dict(Reader &in, bool withSub) {
    xmlDictPtr parent = withSub ? xmlDictCreate() : nullptr;
    xmlDictPtr d = withSub ? xmlDictCreateSub(parent) : xmlDictCreate();
    DictModel m;
    if (!d || (withSub && !parent)) {
        // Either creation may have failed alone, so both handles are released, the dependent
        // dictionary first.
        xmlDictFree(d);
        xmlDictFree(parent);
        return;
    }
    // The sub-dictionary gets a few strings of its own before it is shared.
    for (int i = 0; withSub && i < (in.byte() & 3); i++) {
        std::string s = word(in);
        if (const xmlChar *p = xmlDictLookup(parent, X(s), static_cast<int>(s.size())))
            m.sub.emplace(s, p);
    }
    while (in.left() > 0) {
        uint8_t op = in.byte();
        std::string s = word(in);
        int len = static_cast<int>(s.size());
        // Searches the strings added through d first, then those its parent already held; NULL
        // means the model has never seen the string.
        auto known = [&](const std::string &key) -> const xmlChar * {
            auto o = m.own.find(key);
            if (o != m.own.end())
                return o->second;
            auto u = m.sub.find(key);
            return u != m.sub.end() ? u->second : nullptr;
        };
        switch (op % 4) {
        case 0:
        case 1: {
            const xmlChar *p = xmlDictLookup(d, X(s), len);
            if (!p) {
                // A lookup adds what is missing, so without a limit only a failed allocation can
                // explain NULL.
                FUZZ_CHECK(Alloc::hit() || m.limit != 0);
                break;
            }
            checkStored(d, p, s);
            if (const xmlChar *was = known(s))
                FUZZ_CHECK(p == was);
            else
                m.own.emplace(s, p);
            break;
        }
        case 2: {
            const xmlChar *p = xmlDictExists(d, X(s), len);
            const xmlChar *was = known(s);
            // An existence test must return the stored pointer, or NULL for an unknown string.
            // With a limit set, NULL is accepted for a known string too.
            FUZZ_CHECK(p == was || (!p && m.limit != 0));
            break;
        }
        default:
            if (op & 0x80) {
                // Both low bits of op are set in this case, so limits run from 4 to 64 in steps of
                // 4. For example, 0x87 gives 7 + 1 = 8, while 0xC3 has bit 0x40 and removes the
                // limit.
                m.limit = op & 0x40 ? 0 : (op & 0x3F) + 1;
                xmlDictSetLimit(d, m.limit);
            } else {
                std::string prefix = cstr(word(in)), name = cstr(s);
                const xmlChar *p = xmlDictQLookup(d, prefix.empty() ? nullptr : X(prefix), X(name));
                // A qualified name must share its stored copy with the same text looked up whole:
                // prefix "a" and name "b" give the entry for "a:b". An empty prefix is passed as
                // NULL and adds no colon.
                std::string joined = prefix.empty() ? name : prefix + ":" + name;
                if (!p)
                    break;
                checkStored(d, p, joined);
                if (const xmlChar *was = known(joined))
                    FUZZ_CHECK(p == was);
                else
                    m.own.emplace(joined, p);
            }
        }
    }
    // The size includes the parent's strings. The sum is exact because the model holds no string
    // in both maps.
    FUZZ_CHECK(xmlDictSize(d) == static_cast<int>(m.own.size() + m.sub.size()));
    xmlDictFree(d);
    xmlDictFree(parent);
}

// --- hash table ---------------------------------------------------------

using Key = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>;

// Keeps an absent key (NULL) distinct from an empty one. The pointer refers to the string inside
// s, which must outlive its use.
const xmlChar *opt(const std::optional<std::string> &s) { return s ? X(*s) : nullptr; }

// Allocated with xmlMalloc to match the xmlFree calls on the failure paths; NULL when the
// allocation fails.
int *payload(int v) {
    int *p = static_cast<int *>(xmlMalloc(sizeof(int)));
    if (p)
        *p = v;
    return p;
}

// Each copied entry gets a block of its own, so the table and its copy can both release their
// payloads.
void *copyPayload(void *p, const xmlChar *) { return payload(*static_cast<int *>(p)); }
void countEntry(void *, void *data, const xmlChar *) { ++*static_cast<int *>(data); }

void hash(Reader &in, bool withDict) {
    xmlDictPtr d = withDict ? xmlDictCreate() : nullptr;
    xmlHashTablePtr t = withDict ? (d ? xmlHashCreateDict(in.byte() % 8, d) : nullptr)
                                 : xmlHashCreate(in.byte() % 8);
    xmlDictFree(d);  // the table holds its own reference
    if (!t)
        return;
    // The model stores the payload pointers but does not own them. The table releases them, so an
    // entry must be replaced or erased here as soon as the table drops its payload.
    std::map<Key, int *> m;
    int serial = 0;
    while (in.left() > 0) {
        uint8_t op = in.byte();
        Key k{cstr(word(in)), std::nullopt, std::nullopt};
        if (op & 0x10)
            std::get<1>(k) = cstr(word(in));
        if (op & 0x20)
            std::get<2>(k) = cstr(word(in));
        // Bulk adds make the table grow.
        int repeat = (op & 0xC0) == 0xC0 ? 64 : 1;
        for (int i = 0; i < repeat; i++) {
            // Adds and updates advance serial, so a bulk run makes 64 different names, k0 to k63
            // on a new table. Removals and lookups leave serial alone and use one name for all 64
            // rounds.
            if (repeat > 1)
                std::get<0>(k) = "k" + std::to_string(serial);
            // These point into k, so they are taken again after the name may have changed.
            const xmlChar *a = X(std::get<0>(k)), *b = opt(std::get<1>(k)), *c = opt(std::get<2>(k));
            auto found = m.find(k);
            switch (op % 4) {
            case 0: {
                int *p = payload(serial++);
                if (!p)
                    break;
                // Adding must fail for a key already present. On failure the table has not taken
                // the payload, so it is freed here.
                int r = xmlHashAddEntry3(t, a, b, c, p);
                if (r == 0) {
                    FUZZ_CHECK(found == m.end());
                    m[k] = p;
                } else {
                    FUZZ_CHECK(found != m.end() || Alloc::hit());
                    xmlFree(p);
                }
                break;
            }
            case 1: {
                int *p = payload(serial++);
                if (!p)
                    break;
                // On success the deallocator has released any earlier payload, so the model's old
                // pointer is dead and is overwritten at once. On failure the new payload is still
                // ours and the old entry stays.
                if (xmlHashUpdateEntry3(t, a, b, c, p, xmlHashDefaultDeallocator) == 0) {
                    m[k] = p;
                } else {
                    FUZZ_CHECK(Alloc::hit());
                    xmlFree(p);
                }
                break;
            }
            case 2: {
                int r = xmlHashRemoveEntry3(t, a, b, c, xmlHashDefaultDeallocator);
                FUZZ_CHECK((r == 0) == (found != m.end()));
                if (found != m.end())
                    m.erase(found);
                break;
            }
            default: {
                void *p = xmlHashLookup3(t, a, b, c);
                FUZZ_CHECK(p == (found != m.end() ? found->second : nullptr));
                if (!b && !c) {
                    FUZZ_CHECK(xmlHashLookup(t, a) == p);
                    // Splitting at the first colon and looking up the halves must find the same
                    // entry as the whole name: "a:b:c" is asked for as "a" and "b:c".
                    size_t colon = std::get<0>(k).find(':');
                    if (colon != std::string::npos) {
                        std::string prefix = std::get<0>(k).substr(0, colon);
                        std::string local = std::get<0>(k).substr(colon + 1);
                        FUZZ_CHECK(xmlHashQLookup(t, X(prefix), X(local)) == p);
                    }
                }
            }
            }
        }
    }
    FUZZ_CHECK(xmlHashSize(t) == static_cast<int>(m.size()));
    int scanned = 0;
    xmlHashScan(t, countEntry, &scanned);
    FUZZ_CHECK(scanned == static_cast<int>(m.size()));
    if (xmlHashTablePtr copy = xmlHashCopy(t, copyPayload)) {
        // A copy made during a failed allocation may be incomplete, so it is only freed.
        if (!Alloc::hit()) {
            FUZZ_CHECK(xmlHashSize(copy) == static_cast<int>(m.size()));
            for (auto &[k, p] : m) {
                auto *q = static_cast<int *>(
                    xmlHashLookup3(copy, X(std::get<0>(k)), opt(std::get<1>(k)), opt(std::get<2>(k))));
                // Values are compared, not addresses, since the copy has its own payload blocks.
                FUZZ_CHECK(q && *q == *p);
            }
        }
        xmlHashFree(copy, xmlHashDefaultDeallocator);
    }
    xmlHashFree(t, xmlHashDefaultDeallocator);
}

// --- xmlBuffer ----------------------------------------------------------

std::string quoted(const std::string &s) {
    if (s.find('"') == std::string::npos)
        return "\"" + s + "\"";
    if (s.find('\'') == std::string::npos)
        return "'" + s + "'";
    // Both quote kinds occur, so only the double quotes are escaped: a"b'c becomes "a&quot;b'c"
    // with its outer quotes.
    std::string r = "\"";
    for (char c : s)
        r += c == '"' ? std::string("&quot;") : std::string(1, c);
    return r + "\"";
}

void buffer(Reader &in, bool exact) {
    xmlBufferPtr b = (in.byte() & 1) ? xmlBufferCreateSize(in.byte()) : xmlBufferCreate();
    if (!b)
        return;
    xmlBufferSetAllocationScheme(b, exact ? XML_BUFFER_SCHEME_EXACT : XML_BUFFER_SCHEME_HYBRID);
    // The expected content, changed only in step with what each call reports; the checks at the
    // foot of the loop compare it with the buffer after every operation.
    std::string m;
    while (in.left() > 0) {
        uint8_t op = in.byte();
        std::string s = word(in);
        // Occasionally a long run, to cross the growth thresholds.
        if ((op & 0xF0) == 0xF0)
            s = std::string(static_cast<size_t>(op & 0x0F) * 700, 'x');
        // The low bits of op choose both the run length and the operation: 0xF8 gives 8 * 700 =
        // 5600 bytes and, as 0xF8 % 8 is 0, appends them.
        int len = static_cast<int>(s.size());
        switch (op % 8) {
        case 0:
            if (xmlBufferAdd(b, X(s), len) == 0)
                m += s;
            else
                FUZZ_CHECK(Alloc::hit());
            break;
        case 1:
            if (len > 0 && xmlBufferAddHead(b, X(s), len) == 0)
                m.insert(0, s);
            break;
        case 2: {
            // The count is 0 to 31: op 0x52 (82) selects this case and asks for 10 bytes. Asking
            // for more than the buffer holds must return -1 and drop nothing.
            unsigned n = op >> 3;
            int r = xmlBufferShrink(b, n);
            FUZZ_CHECK(r == (n > m.size() ? -1 : static_cast<int>(n)));
            if (r > 0)
                m.erase(0, n);
            break;
        }
        case 3:
            // The result is ignored here and for the resize below, because success or failure must
            // leave the content as it was.
            xmlBufferGrow(b, static_cast<unsigned>(len) * 97);
            break;
        case 4:
            xmlBufferResize(b, static_cast<unsigned>(len) * 131);
            break;
        case 5: {
            std::string c = cstr(s);
            if (xmlBufferCat(b, X(c)) == 0)
                m += c;
            break;
        }
        case 6: {
            std::string c = cstr(s);
            size_t before = static_cast<size_t>(xmlBufferLength(b));
            xmlBufferWriteQuotedString(b, X(c));
            size_t after = static_cast<size_t>(xmlBufferLength(b));
            if (Alloc::hit() && after != before + quoted(c).size()) {
                // The writer has no way to report a failure: it may stop
                // part way, but what was there before stays.
                const char *c = reinterpret_cast<const char *>(xmlBufferContent(b));
                FUZZ_CHECK(after >= before && (m.empty() || std::memcmp(c, m.data(), m.size()) == 0));
                // How much was written cannot be predicted, so once the old content is confirmed
                // the model adopts the buffer's present content and later checks start from there.
                m.assign(c ? c : "", after);
            } else if (after != before) {
                m += quoted(c);
            }
            break;
        }
        default:
            if (op & 0x80) {
                xmlBufferEmpty(b);
                m.clear();
            } else if (xmlChar *d = xmlBufferDetach(b)) {
                // The detached block must hold the full content and its terminator. It now belongs
                // to this function, while the buffer stays in use, empty, for the next operations.
                FUZZ_CHECK(std::memcmp(d, m.data(), m.size()) == 0 && d[m.size()] == 0);
                xmlFree(d);
                m.clear();
            }
        }
        FUZZ_CHECK(static_cast<size_t>(xmlBufferLength(b)) == m.size());
        // An empty buffer may have no block at all, for instance after a detach, so its content is
        // read only when bytes are expected.
        if (!m.empty()) {
            const xmlChar *c = xmlBufferContent(b);
            FUZZ_CHECK(std::memcmp(c, m.data(), m.size()) == 0 && c[m.size()] == 0);
        }
    }
    xmlBufferFree(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    bool variant = opts & 4;
    // The variant bit is independent of the surface: options 6 run the hash table (6 & 3 = 2) tied
    // to a dictionary. The string surface has no variant.
    switch (opts & 3) {
    case 0: strings(in); break;
    case 1: dict(in, variant); break;
    case 2: hash(in, variant); break;
    default: buffer(in, variant); break;
    }
    end();
    return 0;
}
