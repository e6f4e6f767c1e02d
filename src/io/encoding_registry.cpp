// Encoding names, the alias table, the handler registry and detection of an
// encoding from the first bytes of a document.
//
// The registry is a fixed array of 50 slots.  The 22 built-in handlers are
// static records: registering them allocates nothing, so initialization
// cannot fail, and cleanup frees only the handlers an application
// registered.  Registry and aliases are process-wide and unlocked: they are
// set up before threads parse concurrently.
#include "core/init_seams.hpp"
#include "io/encoding.hpp"

#include "core/error.hpp"
#include "core/util.hpp"

#include <cstdio>

namespace ostrel::enc {

// The message is itself the format, and extra is passed twice: once as the error record's string
// and once as the argument of a "%s". A message may therefore hold at most one "%s", and extra may
// be null only when it holds none.
void raiseError(int code, const char *msg, const char *extra) {
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_I18N, code,
                    XML_LEVEL_FATAL, nullptr, 0, extra, nullptr, nullptr, 0, 0, msg, extra);
}

// Writes at most four bytes in the form "0xEF 0xBB". Four bytes take 4 + 3 * 5 = 19 characters, so
// a buffer of 20 holds the longest result with its terminator.
void formatBytes(char *buf, size_t size, const unsigned char *p, size_t n) {
    if (size) buf[0] = 0;
    size_t at = 0;
    // snprintf returns the length it wanted to write, so after a cut item the offset reaches or
    // passes size and this test ends the loop before size - at can wrap around.
    for (size_t i = 0; i < n && i < 4 && at < size; ++i) {
        int w = std::snprintf(buf + at, size - at, i ? " 0x%02X" : "0x%02X", p[i]);
        if (w < 0) break;
        at += static_cast<size_t>(w);
    }
}

}  // namespace ostrel::enc

namespace {

using namespace ostrel;
using namespace ostrel::enc;

constexpr int kMaxHandlers = 50;  // MAX_ENCODING_HANDLERS
// Eight records set one by one plus the kIso8859Count table entries. The total must not exceed
// this number, because setBuiltin indexes the arrays without a check.
constexpr int kBuiltinCount = 22;
constexpr size_t kLookupNameMax = 100;    // lookups fold at most 99 bytes
// Longer names are cut by upperCopy and not refused.
constexpr size_t kStoredNameMax = 500;    // stored and parsed names: 499

// Built-in records.  Their names live in writable static storage so the
// record type (char *name) needs no cast away from a literal.
char gBuiltinNames[kBuiltinCount][12];
// Handlers are told apart from heap ones by lying inside this array or gExtras, so these records
// must stay in these two arrays.
xmlCharEncodingHandler gBuiltins[kBuiltinCount];

// Converters beyond the registry: the code pages and the East Asian
// encodings, found by name after the registered handlers (so a handler an
// application registers under the same name wins) and never counted
// against the registry's limit.  Their records are static like the
// built-in ones.
constexpr int kExtraCount = kCodepageCount + kCjkCount;
// Fifteen characters and a terminator; snprintf would cut a longer name, and the lookup by full
// name would then miss it.
char gExtraNames[kExtraCount][16];
xmlCharEncodingHandler gExtras[kExtraCount];

void initExtras() {
    // Runs on across both groups, so the East Asian converters follow the code pages in gExtras
    // without a gap.
    int n = 0;
    for (const auto *group : {&kCodepageConverters[0], &kCjkConverters[0]}) {
        // The loop variable is a bare pointer that no longer knows its array's length, so the
        // group's address selects the matching count.
        int count = group == kCodepageConverters ? kCodepageCount : kCjkCount;
        for (int i = 0; i < count; ++i, ++n) {
            std::snprintf(gExtraNames[n], sizeof gExtraNames[n], "%s", group[i].name);
            gExtras[n] = {gExtraNames[n], group[i].input, group[i].output};
        }
    }
}

// Used slots are packed at the front, [0, gNbHandlers). The built-in records take the first 22,
// which leaves 28 for applications.
xmlCharEncodingHandler *gHandlers[kMaxHandlers];
int gNbHandlers = 0;
bool gInitialized = false;

// Both strings are heap copies owned by the table. The alias is stored folded to upper case, the
// name exactly as the caller gave it.
struct Alias {
    char *name;
    char *alias;
};
Alias *gAliases = nullptr;
int gNbAliases = 0;
int gMaxAliases = 0;

// Decides by address alone, without reading the record. It covers the converters beyond the
// registry too, since those are static as well and must never reach xmlFree.
bool isBuiltin(const xmlCharEncodingHandler *h) {
    return (h >= gBuiltins && h < gBuiltins + kBuiltinCount) ||
           (h >= gExtras && h < gExtras + kExtraCount);
}

// Copies src into dst (cap bytes, terminator included), folding ASCII
// lower-case letters to upper case.
void upperCopy(char *dst, size_t cap, const char *src) {
    // The test on i + 1 keeps one byte for the terminator, so a longer source is cut to cap - 1
    // bytes. A cap of at least 1 is required because the terminator is written in every case.
    size_t i = 0;
    for (; i + 1 < cap && src[i]; ++i) {
        // Folding by hand keeps the result independent of the locale; bytes outside a to z,
        // including those above 0x7F, pass through unchanged.
        char c = src[i];
        dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    dst[i] = 0;
}

// Fills one record and its name. The name buffer has 12 bytes, which just fits "ISO-8859-16" with
// its terminator; the record points into that buffer, so no string is allocated.
void setBuiltin(int i, const char *name, xmlCharEncodingInputFunc in,
                xmlCharEncodingOutputFunc out) {
    std::snprintf(gBuiltinNames[i], sizeof gBuiltinNames[i], "%s", name);
    gBuiltins[i] = {gBuiltinNames[i], in, out};
}

// Looks only at the slots before upTo. Registration passes the full count to search the whole
// table, while cleanup passes the current index to ask whether the same pointer stood in an
// earlier slot.
bool isRegistered(const xmlCharEncodingHandler *h, int upTo) {
    for (int i = 0; i < upTo; ++i)
        if (gHandlers[i] == h) return true;
    return false;
}

// Releases an application's handler (never a built-in one).
void freeHandler(xmlCharEncodingHandler *h) {
    if (!h || isBuiltin(h)) return;
    // Name and record are both released with xmlFree, so a handler an application registers must
    // come from the library's allocator, with a name of its own.
    if (h->name) xmlFree(h->name);
    xmlFree(h);
}

// Appends to the registry.  False when it is full; the handler has then
// been freed (unless it is built in or already registered).
bool registerHandler(xmlCharEncodingHandler *handler) {
    // Must come first: initialization writes slots 0 to 21 and sets the count to 22, so a handler
    // stored before it would be overwritten.
    xmlInitCharEncodingHandlers();
    if (!handler) {
        raiseError(kErrNullHandler, "xmlRegisterCharEncodingHandler: NULL handler !\n", nullptr);
        return false;
    }
    if (gNbHandlers >= kMaxHandlers) {
        raiseError(kErrExcessHandler,
              "xmlRegisterCharEncodingHandler: Too many handler registered, see %s\n",
              "MAX_ENCODING_HANDLERS");
        // If the handler already sits in a slot, freeing it here would leave that slot dangling,
        // and cleanup would free it a second time.
        if (!isRegistered(handler, gNbHandlers)) freeHandler(handler);
        return false;
    }
    // Names and pointers are not checked for duplicates. From here on the registry owns the
    // handler until cleanup.
    gHandlers[gNbHandlers++] = handler;
    return true;
}

// Expects a name already folded to upper case and compares exactly. The first match wins, so among
// equal names the one registered earliest is returned, and a built-in one comes before an
// application's.
xmlCharEncodingHandler *findRegistered(const char *upper) {
    for (int i = 0; i < gNbHandlers; ++i) {
        const char *n = gHandlers[i]->name;
        if (n && std::strcmp(n, upper) == 0) return gHandlers[i];
    }
    return nullptr;
}

// The first of the names with a registered handler.
template <size_t N>
xmlCharEncodingHandler *findAny(const char *const (&names)[N]) {
    // Each name goes through the full public lookup, so aliases and the converters beyond the
    // registry count as well; the order of the array is the order of preference.
    for (const char *n : names)
        if (xmlCharEncodingHandler *h = xmlFindCharEncodingHandler(n)) return h;
    return nullptr;
}

// Other names in common use (upper case).  The first group names handlers
// of the registry and is consulted only for the encodings documents
// declare (`ostrel::enc::findDeclaredEncoding`); the public lookup keeps to
// the registry's own names and aliases for those.  The second group names
// the converters beyond the registry and serves every lookup.
struct CommonName {
    // Must be written in upper case, because it is compared exactly with a folded name.
    const char *alias;
    const char *name;
};
constexpr CommonName kDeclaredNames[] = {
    {"LATIN1", "ISO-8859-1"},     {"L1", "ISO-8859-1"},          {"ISO8859-1", "ISO-8859-1"},
    {"ISO_8859-1", "ISO-8859-1"}, {"ISO-IR-100", "ISO-8859-1"},  {"IBM819", "ISO-8859-1"},
    {"CP819", "ISO-8859-1"},      {"CSISOLATIN1", "ISO-8859-1"}, {"LATIN2", "ISO-8859-2"},
    {"L2", "ISO-8859-2"},         {"LATIN3", "ISO-8859-3"},      {"LATIN4", "ISO-8859-4"},
    {"CYRILLIC", "ISO-8859-5"},   {"ARABIC", "ISO-8859-6"},      {"GREEK", "ISO-8859-7"},
    {"HEBREW", "ISO-8859-8"},     {"LATIN5", "ISO-8859-9"},      {"LATIN6", "ISO-8859-10"},
    {"TIS-620", "ISO-8859-11"},   {"LATIN7", "ISO-8859-13"},     {"LATIN8", "ISO-8859-14"},
    {"LATIN9", "ISO-8859-15"},    {"LATIN-9", "ISO-8859-15"},    {"LATIN10", "ISO-8859-16"},
};
constexpr CommonName kExtraNames[] = {
    {"CP1250", "WINDOWS-1250"},   {"CP1251", "WINDOWS-1251"},    {"CP1252", "WINDOWS-1252"},
    {"CP1253", "WINDOWS-1253"},   {"CP1254", "WINDOWS-1254"},    {"CP1255", "WINDOWS-1255"},
    {"CP1256", "WINDOWS-1256"},   {"CP1257", "WINDOWS-1257"},    {"CP1258", "WINDOWS-1258"},
    {"X-CP1250", "WINDOWS-1250"}, {"X-CP1251", "WINDOWS-1251"},  {"X-CP1252", "WINDOWS-1252"},
    {"CSKOI8R", "KOI8-R"},        {"KOI8", "KOI8-R"},            {"MAC", "MACINTOSH"},
    {"MACROMAN", "MACINTOSH"},    {"X-MAC-ROMAN", "MACINTOSH"},  {"CSMACINTOSH", "MACINTOSH"},
    {"SHIFT-JIS", "SHIFT_JIS"},   {"SJIS", "SHIFT_JIS"},         {"MS_KANJI", "SHIFT_JIS"},
    {"X-SJIS", "SHIFT_JIS"},      {"CSSHIFTJIS", "SHIFT_JIS"},   {"EUCJP", "EUC-JP"},
    {"X-EUC-JP", "EUC-JP"},       {"CSEUCPKDFMTJAPANESE", "EUC-JP"},
    {"CSISO2022JP", "ISO-2022-JP"}, {"GB2312", "GBK"},           {"EUC-CN", "GBK"},
    {"EUCCN", "GBK"},             {"CSGB2312", "GBK"},           {"X-GBK", "GBK"},
    {"CP936", "GBK"},             {"MS936", "GBK"},              {"WINDOWS-936", "GBK"},
    {"CHINESE", "GBK"},           {"BIG-5", "BIG5"},             {"CSBIG5", "BIG5"},
    {"CN-BIG5", "BIG5"},          {"X-X-BIG5", "BIG5"},          {"EUCKR", "EUC-KR"},
    {"CSEUCKR", "EUC-KR"},
};

// Returns a pointer to a literal from the table, which needs no freeing, or null when the name is
// not listed.
template <size_t N>
const char *commonName(const CommonName (&names)[N], const char *upper) {
    for (const CommonName &c : names)
        if (std::strcmp(c.alias, upper) == 0) return c.name;
    return nullptr;
}

// The converter beyond the registry named `upper` or known under that name.
xmlCharEncodingHandler *findExtra(const char *upper) {
    // For example "SJIS" becomes "SHIFT_JIS" here, and the scan below then searches for that name.
    // Names not in the table are searched as they are.
    if (const char *canon = commonName(kExtraNames, upper)) upper = canon;
    // Compares every record's name without a null test, so initExtras must have run;
    // xmlFindCharEncodingHandler sees to that before it calls this.
    for (xmlCharEncodingHandler &h : gExtras)
        if (std::strcmp(h.name, upper) == 0) return &h;
    return nullptr;
}

// Follows one alias step only and falls back to the name itself. A result from the table is
// borrowed and lasts only until that alias is replaced or removed.
const char *resolveAlias(const char *name) {
    const char *a = xmlGetEncodingAlias(name);
    return a ? a : name;
}

}  // namespace

extern "C" {

void xmlInitCharEncodingHandlers(void) {
    if (gInitialized) return;
    setBuiltin(0, "UTF-8", utf8Copy, utf8Copy);
    // Slots 1 and 2 are fixed: xmlGetCharEncodingHandler returns them by index, so reordering
    // these calls would hand out the wrong byte order.
    setBuiltin(1, "UTF-16LE", utf16leToUtf8, utf8ToUtf16le);
    setBuiltin(2, "UTF-16BE", utf16beToUtf8, utf8ToUtf16be);
    // Decodes as little-endian, and differs from "UTF-16LE" on output only, where its converter
    // writes a byte order mark at initialization.
    setBuiltin(3, "UTF-16", utf16leToUtf8, utf8ToUtf16);
    setBuiltin(4, "ISO-8859-1", isolat1ToUTF8, UTF8Toisolat1);
    setBuiltin(5, "ASCII", asciiToUtf8, utf8ToAscii);
    setBuiltin(6, "US-ASCII", asciiToUtf8, utf8ToAscii);
    // Output only: with a null input function this handler cannot decode a document.
    setBuiltin(7, "HTML", nullptr, htmlOutput);
    for (int i = 0; i < kIso8859Count; ++i) {
        const BuiltinConverter &c = kIso8859Converters[i];
        setBuiltin(8 + i, c.name, c.input, c.output);
    }
    for (int i = 0; i < kBuiltinCount; ++i) gHandlers[i] = &gBuiltins[i];
    gNbHandlers = kBuiltinCount;
    initExtras();
    // Lets later calls return at once. Cleanup clears it, so the next lookup or registration
    // builds the registry again.
    gInitialized = true;
}

void xmlCleanupCharEncodingHandlers(void) {
    // Done before the initialized test because aliases can be added without the registry ever
    // being set up, and they must be freed in that case too.
    xmlCleanupEncodingAliases();
    if (!gInitialized) return;
    // A handler registered twice is freed once.
    for (int i = 0; i < gNbHandlers; ++i)
        if (!isRegistered(gHandlers[i], i)) freeHandler(gHandlers[i]);
    // Clears the whole array so that no slot keeps a pointer to a freed handler.
    for (int i = 0; i < kMaxHandlers; ++i) gHandlers[i] = nullptr;
    gNbHandlers = 0;
    gInitialized = false;
}

// The result is dropped, so a full registry shows only as a raised error. The handler may have
// been freed by then, and the caller must not rely on it afterwards.
void xmlRegisterCharEncodingHandler(xmlCharEncodingHandlerPtr handler) {
    registerHandler(handler);
}

// Creates a handler and registers it in the same call, so the caller gets a borrowed pointer that
// cleanup will free. If the name is a known alias, the handler is stored under the name it stands
// for.
xmlCharEncodingHandlerPtr xmlNewCharEncodingHandler(const char *name,
                                                    xmlCharEncodingInputFunc input,
                                                    xmlCharEncodingOutputFunc output) {
    static const char kOom[] = "xmlNewCharEncodingHandler : out of memory !\n";
    if (!name) {
        raiseError(kErrNoName, "xmlNewCharEncodingHandler : no name !\n", nullptr);
        return nullptr;
    }
    char upper[kStoredNameMax];
    upperCopy(upper, sizeof upper, resolveAlias(name));
    // Held by an owner until the record exists, so the string is freed if the second allocation
    // fails.
    Owned<char> stored(dupCStr(upper));
    if (!stored) {
        errMemory(XML_DOMAIN_I18N, kOom);
        return nullptr;
    }
    auto *h = allocZeroed<xmlCharEncodingHandler>();
    if (!h) {
        errMemory(XML_DOMAIN_I18N, kOom);
        return nullptr;
    }
    h->name = stored.release();
    h->input = input;
    h->output = output;
    // A full registry frees the record: hand back nothing rather than a
    // dangling pointer.
    return registerHandler(h) ? h : nullptr;
}

xmlCharEncodingHandlerPtr xmlGetCharEncodingHandler(xmlCharEncoding enc) {
    xmlInitCharEncodingHandlers();
    switch (enc) {
        // The two UTF-16 orders are returned directly, without a lookup by name, so aliases cannot
        // redirect them.
        case XML_CHAR_ENCODING_UTF16LE:
            return &gBuiltins[1];
        case XML_CHAR_ENCODING_UTF16BE:
            return &gBuiltins[2];
        case XML_CHAR_ENCODING_UCS4LE:
        // Both byte orders share these names, so the result is whichever handler goes by one of
        // them, or null if there is none.
        case XML_CHAR_ENCODING_UCS4BE: {
            static const char *const names[] = {"ISO-10646-UCS-4", "UCS-4", "UCS4"};
            return findAny(names);
        }
        case XML_CHAR_ENCODING_EBCDIC: {
            static const char *const names[] = {"EBCDIC", "ebcdic", "EBCDIC-US", "IBM-037"};
            return findAny(names);
        }
        case XML_CHAR_ENCODING_UCS2: {
            static const char *const names[] = {"ISO-10646-UCS-2", "UCS-2", "UCS2"};
            return findAny(names);
        }
        case XML_CHAR_ENCODING_8859_1:
        case XML_CHAR_ENCODING_8859_2:
        case XML_CHAR_ENCODING_8859_3:
        case XML_CHAR_ENCODING_8859_4:
        case XML_CHAR_ENCODING_8859_5:
        case XML_CHAR_ENCODING_8859_6:
        case XML_CHAR_ENCODING_8859_7:
        case XML_CHAR_ENCODING_8859_8:
        case XML_CHAR_ENCODING_8859_9:
            return xmlFindCharEncodingHandler(xmlGetCharEncodingName(enc));
        case XML_CHAR_ENCODING_2022_JP:
            return xmlFindCharEncodingHandler("ISO-2022-JP");
        case XML_CHAR_ENCODING_SHIFT_JIS: {
            static const char *const names[] = {"SHIFT-JIS", "SHIFT_JIS", "Shift_JIS"};
            return findAny(names);
        }
        case XML_CHAR_ENCODING_EUC_JP:
            return xmlFindCharEncodingHandler("EUC-JP");
        // Null is also the answer for unknown encodings and for values not listed above, such as
        // the 2143 and 3412 orders of UCS-4, so it does not prove that the input is UTF-8.
        default:
            return nullptr;  // UTF-8 needs no conversion
    }
}

// Tries the alias table, then the registry, then the converters beyond it. If all miss, the name
// is parsed to an encoding value and retried under its canonical name: "utf16" matches no built-in
// record, parses to the UTF-16LE value, whose name is "UTF-16", and the second round finds slot 3.
xmlCharEncodingHandlerPtr xmlFindCharEncodingHandler(const char *name) {
    if (!name || !*name) return nullptr;
    xmlInitCharEncodingHandlers();
    const char *orig = name;
    // A second round under the canonical name; canonical names parse back
    // to themselves, so there is never a third.
    for (int round = 0; round < 2; ++round) {
        name = resolveAlias(name);
        char upper[kLookupNameMax];
        upperCopy(upper, sizeof upper, name);
        if (xmlCharEncodingHandler *h = findRegistered(upper)) return h;
        if (xmlCharEncodingHandler *h = findExtra(upper)) return h;
        // Parses orig and not the resolved name, because xmlParseCharEncoding resolves aliases
        // itself and would otherwise follow a second alias step.
        const char *canon = xmlGetCharEncodingName(xmlParseCharEncoding(orig));
        // Stops when the name is unknown or was already canonical, since another round would
        // repeat the same search.
        if (!canon || std::strcmp(name, canon) == 0) return nullptr;
        name = orig = canon;
    }
    return nullptr;
}

int xmlCharEncCloseFunc(xmlCharEncodingHandler *handler) {
    // Handlers belong to the registry: nothing to free.
    return (handler && handler->name) ? 0 : -1;
}

// Null and empty names give NONE, while a name that is not listed gives ERROR. Aliases are
// resolved before folding, so "utf-16" and an alias for it both give the little-endian value.
xmlCharEncoding xmlParseCharEncoding(const char *name) {
    if (!name || !*name) return XML_CHAR_ENCODING_NONE;
    char upper[kStoredNameMax];
    upperCopy(upper, sizeof upper, resolveAlias(name));
    static const struct {
        const char *name;
        xmlCharEncoding enc;
    } kNames[] = {
        {"UTF-8", XML_CHAR_ENCODING_UTF8},
        {"UTF8", XML_CHAR_ENCODING_UTF8},
        {"UTF-16", XML_CHAR_ENCODING_UTF16LE},
        {"UTF16", XML_CHAR_ENCODING_UTF16LE},
        {"ISO-10646-UCS-2", XML_CHAR_ENCODING_UCS2},
        {"UCS-2", XML_CHAR_ENCODING_UCS2},
        {"UCS2", XML_CHAR_ENCODING_UCS2},
        {"ISO-10646-UCS-4", XML_CHAR_ENCODING_UCS4LE},
        {"UCS-4", XML_CHAR_ENCODING_UCS4LE},
        {"UCS4", XML_CHAR_ENCODING_UCS4LE},
        {"ISO-8859-1", XML_CHAR_ENCODING_8859_1},
        {"ISO-LATIN-1", XML_CHAR_ENCODING_8859_1},
        {"ISO LATIN 1", XML_CHAR_ENCODING_8859_1},
        {"ISO-8859-2", XML_CHAR_ENCODING_8859_2},
        {"ISO-LATIN-2", XML_CHAR_ENCODING_8859_2},
        {"ISO LATIN 2", XML_CHAR_ENCODING_8859_2},
        {"ISO-8859-3", XML_CHAR_ENCODING_8859_3},
        {"ISO-8859-4", XML_CHAR_ENCODING_8859_4},
        {"ISO-8859-5", XML_CHAR_ENCODING_8859_5},
        {"ISO-8859-6", XML_CHAR_ENCODING_8859_6},
        {"ISO-8859-7", XML_CHAR_ENCODING_8859_7},
        {"ISO-8859-8", XML_CHAR_ENCODING_8859_8},
        {"ISO-8859-9", XML_CHAR_ENCODING_8859_9},
        {"ISO-2022-JP", XML_CHAR_ENCODING_2022_JP},
        {"SHIFT_JIS", XML_CHAR_ENCODING_SHIFT_JIS},
        {"EUC-JP", XML_CHAR_ENCODING_EUC_JP},
    };
    for (const auto &n : kNames)
        if (std::strcmp(upper, n.name) == 0) return n.enc;
    return XML_CHAR_ENCODING_ERROR;
}

const char *xmlGetCharEncodingName(xmlCharEncoding enc) {
    // Indexed by the enum's value, so the order must follow the enum. Several values share a name,
    // which means a name parsed back may give another value: UTF-16BE is named "UTF-16", and that
    // parses to UTF-16LE.
    static const char *const kCanonical[] = {
        nullptr,           "UTF-8",           "UTF-16",          "UTF-16",
        "ISO-10646-UCS-4", "ISO-10646-UCS-4", "EBCDIC",          "ISO-10646-UCS-4",
        "ISO-10646-UCS-4", "ISO-10646-UCS-2", "ISO-8859-1",      "ISO-8859-2",
        "ISO-8859-3",      "ISO-8859-4",      "ISO-8859-5",      "ISO-8859-6",
        "ISO-8859-7",      "ISO-8859-8",      "ISO-8859-9",      "ISO-2022-JP",
        "Shift-JIS",       "EUC-JP",
    };
    int i = static_cast<int>(enc);
    // The table has 22 entries, so negative values such as ERROR and values above 21 give null.
    if (i < 0 || i >= static_cast<int>(sizeof kCanonical / sizeof kCanonical[0])) return nullptr;
    return kCanonical[i];
}

// Only looks at the bytes; a byte order mark is not skipped, and that is left to the caller. Fewer
// than two bytes give NONE.
xmlCharEncoding xmlDetectCharEncoding(const unsigned char *in, int len) {
    if (!in || len < 2) return XML_CHAR_ENCODING_NONE;
    // The four-byte patterns need four readable bytes; shorter input falls through to the byte
    // order marks, which need three or two.
    if (len >= 4) {
        static const struct {
            unsigned char sig[4];
            xmlCharEncoding enc;
        } kSignatures[] = {
            {{0x00, 0x00, 0x00, 0x3C}, XML_CHAR_ENCODING_UCS4BE},
            {{0x3C, 0x00, 0x00, 0x00}, XML_CHAR_ENCODING_UCS4LE},
            {{0x00, 0x00, 0x3C, 0x00}, XML_CHAR_ENCODING_UCS4_2143},
            {{0x00, 0x3C, 0x00, 0x00}, XML_CHAR_ENCODING_UCS4_3412},
            {{0x4C, 0x6F, 0xA7, 0x94}, XML_CHAR_ENCODING_EBCDIC},
            {{0x3C, 0x3F, 0x78, 0x6D}, XML_CHAR_ENCODING_UTF8},
            {{0x3C, 0x00, 0x3F, 0x00}, XML_CHAR_ENCODING_UTF16LE},
            {{0x00, 0x3C, 0x00, 0x3F}, XML_CHAR_ENCODING_UTF16BE},
        };
        for (const auto &s : kSignatures)
            if (std::memcmp(in, s.sig, 4) == 0) return s.enc;
    }
    if (len >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) return XML_CHAR_ENCODING_UTF8;
    if (in[0] == 0xFF && in[1] == 0xFE) return XML_CHAR_ENCODING_UTF16LE;
    if (in[0] == 0xFE && in[1] == 0xFF) return XML_CHAR_ENCODING_UTF16BE;
    // NONE means undecided, not an error: a document starting with "<a>" matches no pattern and
    // ends here.
    return XML_CHAR_ENCODING_NONE;
}

int xmlAddEncodingAlias(const char *name, const char *alias) {
    static const char kOom[] = "xmlAddEncodingAlias : out of memory !\n";
    if (!name || !alias) return -1;
    char upper[kLookupNameMax];
    // Only the alias is folded, so lookups ignore its case; the target name keeps its spelling and
    // is folded when it is looked up.
    upperCopy(upper, sizeof upper, alias);
    for (int i = 0; i < gNbAliases; ++i) {
        if (std::strcmp(gAliases[i].alias, upper) == 0) {
            // Copied before the old name is freed, so a failed allocation leaves the old mapping
            // intact, and name may even point to the string being replaced.
            char *copy = dupCStr(name);
            if (!copy) {
                errMemory(XML_DOMAIN_I18N, kOom);
                return -1;
            }
            xmlFree(gAliases[i].name);
            gAliases[i].name = copy;
            return 0;
        }
    }
    if (gNbAliases >= gMaxAliases) {
        // Capacity goes 20, 40, 80 and so on. It is stored only after the realloc succeeds, so on
        // failure the old table and its size still agree.
        int max = gMaxAliases ? gMaxAliases * 2 : 20;
        auto *grown = static_cast<Alias *>(xmlRealloc(gAliases, static_cast<size_t>(max) * sizeof(Alias)));
        if (!grown) {
            errMemory(XML_DOMAIN_I18N, kOom);
            return -1;
        }
        gAliases = grown;
        gMaxAliases = max;
    }
    Owned<char> n(dupCStr(name));
    Owned<char> a(dupCStr(upper));
    // If just one copy succeeded, its owner frees it on return, and the table has not changed yet.
    if (!n || !a) {
        errMemory(XML_DOMAIN_I18N, kOom);
        return -1;
    }
    gAliases[gNbAliases++] = {n.release(), a.release()};
    return 0;
}

int xmlDelEncodingAlias(const char *alias) {
    if (!alias) return -1;
    for (int i = 0; i < gNbAliases; ++i) {
        if (std::strcmp(gAliases[i].alias, alias) == 0) {
            xmlFree(gAliases[i].name);
            xmlFree(gAliases[i].alias);
            // Closes the gap and keeps the order. With five aliases, removing index 1 moves three
            // records down; removing the last one moves none.
            std::memmove(gAliases + i, gAliases + i + 1,
                         static_cast<size_t>(gNbAliases - i - 1) * sizeof(Alias));
            --gNbAliases;
            return 0;
        }
    }
    return -1;
}

// The returned string belongs to the table and must not be freed; replacing or deleting the alias,
// or cleaning up, ends its life.
const char *xmlGetEncodingAlias(const char *alias) {
    if (!alias || gNbAliases == 0) return nullptr;
    char upper[kLookupNameMax];
    upperCopy(upper, sizeof upper, alias);
    for (int i = 0; i < gNbAliases; ++i)
        if (std::strcmp(gAliases[i].alias, upper) == 0) return gAliases[i].name;
    return nullptr;
}

void xmlCleanupEncodingAliases(void) {
    for (int i = 0; i < gNbAliases; ++i) {
        xmlFree(gAliases[i].name);
        xmlFree(gAliases[i].alias);
    }
    if (gAliases) xmlFree(gAliases);
    // Back to the initial state, so aliases can be added again afterwards, starting once more with
    // room for 20.
    gAliases = nullptr;
    gNbAliases = gMaxAliases = 0;
}

}  // extern "C"

// The frame starts and stops the registry through these (core/init_seams.hpp).
namespace ostrel::seam {
void initEncodings() { xmlInitCharEncodingHandlers(); }
void cleanupEncodings() { xmlCleanupCharEncodingHandlers(); }
}  // namespace ostrel::seam

namespace ostrel::enc {

// The public lookup goes first, so a handler or alias registered under a name such as "LATIN1"
// wins over the common name. Otherwise "latin1" folds to "LATIN1", maps to "ISO-8859-1" and is
// looked up again.
xmlCharEncodingHandler *findDeclaredEncoding(const char *name) {
    if (xmlCharEncodingHandler *h = xmlFindCharEncodingHandler(name)) return h;
    // The lookup above accepts null and returns null for it, but upperCopy would read through the
    // pointer.
    if (!name) return nullptr;
    char upper[kLookupNameMax];
    upperCopy(upper, sizeof upper, name);
    const char *canon = commonName(kDeclaredNames, upper);
    return canon ? xmlFindCharEncodingHandler(canon) : nullptr;
}

}  // namespace ostrel::enc
