// Encodings: names, aliases, detection, the registry, every built-in
// converter, and the chunked drivers on both buffer kinds.
#include <ostrel/encoding.h>
#include <ostrel/error.h>

#include "alloc_fail.hpp"
#include "io/encoding_streams.hpp"
#include "text/buf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using ostrel::test::AllocFailHooks;
using ostrel::test::allocFailSweep;

// Encodes by range alone and never refuses a value, so it also produces sequences that are not
// valid UTF-8. The refusal tests rely on this: 0xD800 comes out as ED A0 80. An ordinary case is
// 0xE9, which gives 0xC0 | 3 = C3 and then 0x80 | 0x29 = A9.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+1F600 takes this branch: the top bits are 0, giving F0, and the three groups of six
        // bits 0x1F, 0x18 and 0x00 give 9F 98 80.
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Builds the expected UTF-16 bytes without help from the library, so the converters are compared
// with a separate calculation. The be flag only decides which of the two bytes of a unit comes
// first.
std::string utf16(uint32_t cp, bool be) {
    auto unit = [be](uint32_t u) {
        std::string s(2, '\0');
        s[be ? 0 : 1] = static_cast<char>(u >> 8);
        s[be ? 1 : 0] = static_cast<char>(u & 0xFF);
        return s;
    };
    // A surrogate value passed in is written as a lone unit; callers that want valid text have to
    // leave out D800 to DFFF themselves.
    if (cp < 0x10000) return unit(cp);
    // Taking off 0x10000 leaves 20 bits, ten for each half of the pair. U+1F600 becomes 0xF600,
    // whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    cp -= 0x10000;
    return unit(0xD800 | (cp >> 10)) + unit(0xDC00 | (cp & 0x3FF));
}

// Both lengths are in-out arguments of a converter: they go in as the room and the input size and
// come back as the bytes written and the bytes consumed. The fields hold the values that came
// back.
struct Result {
    int ret;
    int outlen;
    int inlen;
    std::string out;
};

// Runs one converter call over the whole of in with the given room.
Result convert(xmlCharEncodingInputFunc fn, const std::string &in, int room = -1) {
    // A negative room asks for more than the conversions need. The constant 16 matters for tiny
    // inputs: a single byte still gets 20 bytes of room, enough for a decoder that wants spare
    // places before it starts a character.
    if (room < 0) room = static_cast<int>(in.size() * 4 + 16);
    std::string out(static_cast<size_t>(room) + 1, '\0');
    int outlen = room;
    int inlen = static_cast<int>(in.size());
    int ret = fn(reinterpret_cast<unsigned char *>(out.data()), &outlen,
                 reinterpret_cast<const unsigned char *>(in.data()), &inlen);
    // Cuts off the part of the room that was not used, so that out can be compared directly with
    // the expected bytes. A negative outlen is treated as nothing written.
    out.resize(outlen > 0 ? static_cast<size_t>(outlen) : 0);
    return {ret, outlen, inlen, out};
}

// Takes integers so that a test can spell out zero bytes. A string literal turned into a
// std::string would end at its first zero, which in UTF-16 and UCS-4 input comes almost at once.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Errors raised while running fn, as the default reporter prints them.
std::string stderrOf(const std::function<void()> &fn) {
    // Googletest allows one stderr capture at a time, so fn must not call stderrOf itself.
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// The handler registry and the alias table are global to the process. Emptying them after each
// test keeps a handler or alias registered in one test from changing the lookups of the next; a
// later lookup initializes the registry again.
class Encoding : public testing::Test {
protected:
    void TearDown() override { xmlCleanupCharEncodingHandlers(); }
};

// The expectation is not fatal, so a null result still goes back to the caller. Tests that
// dereference it at once depend on the name being registered.
xmlCharEncodingHandler *handler(const char *name) {
    xmlCharEncodingHandler *h = xmlFindCharEncodingHandler(name);
    EXPECT_NE(h, nullptr) << name;
    return h;
}

// --- names and detection ---------------------------------------------------

TEST(EncodingDetect, FromEachSignature) {
    // The inputs differ in length on purpose. The UTF-16 byte order mark is recognized from two
    // bytes and the UTF-8 one from three, while the UCS-4, EBCDIC and "<?xm" patterns need all
    // four. A document that starts with a plain element has no signature and gives NONE.
    struct Case {
        std::string in;
        xmlCharEncoding enc;
    } cases[] = {
        {bytes({0x00, 0x00, 0x00, 0x3C}), XML_CHAR_ENCODING_UCS4BE},
        {bytes({0x3C, 0x00, 0x00, 0x00}), XML_CHAR_ENCODING_UCS4LE},
        {bytes({0x00, 0x00, 0x3C, 0x00}), XML_CHAR_ENCODING_UCS4_2143},
        {bytes({0x00, 0x3C, 0x00, 0x00}), XML_CHAR_ENCODING_UCS4_3412},
        {bytes({0x4C, 0x6F, 0xA7, 0x94}), XML_CHAR_ENCODING_EBCDIC},
        {"<?xm", XML_CHAR_ENCODING_UTF8},
        {bytes({0x3C, 0x00, 0x3F, 0x00}), XML_CHAR_ENCODING_UTF16LE},
        {bytes({0x00, 0x3C, 0x00, 0x3F}), XML_CHAR_ENCODING_UTF16BE},
        {bytes({0xEF, 0xBB, 0xBF}), XML_CHAR_ENCODING_UTF8},
        {bytes({0xFF, 0xFE, 0x3C, 0x00}), XML_CHAR_ENCODING_UTF16LE},
        {bytes({0xFE, 0xFF}), XML_CHAR_ENCODING_UTF16BE},
        {bytes({0x4C, 0x6F}), XML_CHAR_ENCODING_NONE},
        {bytes({0x00, 0x00, 0x00}), XML_CHAR_ENCODING_NONE},  // too short for UCS-4
        {"<", XML_CHAR_ENCODING_NONE},
        {"<doc/>", XML_CHAR_ENCODING_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xmlDetectCharEncoding(reinterpret_cast<const unsigned char *>(c.in.data()),
                                        static_cast<int>(c.in.size())),
                  c.enc)
            << testing::PrintToString(c.in);
    EXPECT_EQ(xmlDetectCharEncoding(nullptr, 4), XML_CHAR_ENCODING_NONE);
}

TEST_F(Encoding, ParsesNamesCaseInsensitively) {
    // An unknown name gives ERROR, while an empty or null name gives NONE. ERROR does not mean
    // that there is no converter: ISO-8859-15 has a handler under that name but no encoding number
    // that this function returns.
    struct Case {
        const char *name;
        xmlCharEncoding enc;
    } cases[] = {
        {"utf-8", XML_CHAR_ENCODING_UTF8},        {"UTF8", XML_CHAR_ENCODING_UTF8},
        {"utf16", XML_CHAR_ENCODING_UTF16LE},     {"ucs-2", XML_CHAR_ENCODING_UCS2},
        {"iso-10646-ucs-4", XML_CHAR_ENCODING_UCS4LE},
        {"ISO Latin 1", XML_CHAR_ENCODING_8859_1}, {"iso-latin-2", XML_CHAR_ENCODING_8859_2},
        {"iso-8859-9", XML_CHAR_ENCODING_8859_9}, {"ISO-8859-15", XML_CHAR_ENCODING_ERROR},
        {"shift_jis", XML_CHAR_ENCODING_SHIFT_JIS}, {"euc-jp", XML_CHAR_ENCODING_EUC_JP},
        {"ISO-2022-JP", XML_CHAR_ENCODING_2022_JP}, {"latin1", XML_CHAR_ENCODING_ERROR},
        {"", XML_CHAR_ENCODING_NONE},
    };
    for (const auto &c : cases) EXPECT_EQ(xmlParseCharEncoding(c.name), c.enc) << c.name;
    EXPECT_EQ(xmlParseCharEncoding(nullptr), XML_CHAR_ENCODING_NONE);

    // Numbers to names is not a one-to-one mapping. Both byte orders of UTF-16 share "UTF-16" and
    // the UCS-4 orders share one name, so going from number to name and back can lose the byte
    // order.
    EXPECT_STREQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_UTF16BE), "UTF-16");
    EXPECT_STREQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_UCS4_3412), "ISO-10646-UCS-4");
    EXPECT_STREQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_8859_7), "ISO-8859-7");
    EXPECT_STREQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_SHIFT_JIS), "Shift-JIS");
    EXPECT_EQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_NONE), nullptr);
    EXPECT_EQ(xmlGetCharEncodingName(XML_CHAR_ENCODING_ERROR), nullptr);
    EXPECT_EQ(xmlGetCharEncodingName(static_cast<xmlCharEncoding>(22)), nullptr);
}

// --- registry --------------------------------------------------------------

TEST_F(Encoding, FindsBuiltinsByAnySpelling) {
    EXPECT_STREQ(handler("utf-16")->name, "UTF-16");
    EXPECT_STREQ(handler("utf16")->name, "UTF-16");  // through the canonical name
    EXPECT_STREQ(handler("iso-8859-16")->name, "ISO-8859-16");
    // This spelling parses to XML_CHAR_ENCODING_8859_1, whose name is ISO-8859-1, and that is the
    // name the handler carries.
    EXPECT_STREQ(handler("Iso Latin 1")->name, "ISO-8859-1");
    EXPECT_STREQ(handler("us-ascii")->name, "US-ASCII");
    // Having an encoding number is not enough: UCS-4 parses to one, but no built-in handler serves
    // it until an application registers its own.
    EXPECT_EQ(xmlFindCharEncodingHandler("UCS-4"), nullptr);
    EXPECT_EQ(xmlFindCharEncodingHandler("ISO-8859-12"), nullptr);
    EXPECT_EQ(xmlFindCharEncodingHandler(""), nullptr);
    EXPECT_EQ(xmlFindCharEncodingHandler(nullptr), nullptr);

    // Lookup by number keeps the byte order that lookup by name loses: "utf16" finds the handler
    // "UTF-16", while the number for UTF16LE finds "UTF-16LE". The two differ in output, because
    // only "UTF-16" writes a byte order mark.
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16LE)->name, "UTF-16LE");
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16BE)->name, "UTF-16BE");
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_8859_1)->name, "ISO-8859-1");
    EXPECT_STREQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_8859_9)->name, "ISO-8859-9");
    // Null here does not mean that the encoding is unknown. UTF-8 has a handler that can be found
    // by name, yet its number gives null just as UCS-4 without a handler does, so a caller must
    // tell these cases apart by the number.
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF8), nullptr);
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UCS4LE), nullptr);
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EBCDIC), nullptr);
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_NONE), nullptr);

    EXPECT_EQ(xmlCharEncCloseFunc(handler("UTF-8")), 0);
    EXPECT_EQ(xmlCharEncCloseFunc(nullptr), -1);
}

TEST_F(Encoding, ApplicationHandlersServeTheEncodingNumbers) {
    // Lookup does not look at the conversion functions, so null ones are enough. The name is
    // stored in upper case, and the registry owns the record from here on; the fixture's cleanup
    // frees it.
    xmlCharEncodingHandler *ucs4 = xmlNewCharEncodingHandler("ucs4", nullptr, nullptr);
    ASSERT_NE(ucs4, nullptr);
    EXPECT_STREQ(ucs4->name, "UCS4");
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UCS4BE), ucs4);
    // The EBCDIC number is served by a handler of this name, so an application adds support for it
    // by registering "IBM-037".
    xmlCharEncodingHandler *ebcdic = xmlNewCharEncodingHandler("IBM-037", nullptr, nullptr);
    EXPECT_EQ(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EBCDIC), ebcdic);
    EXPECT_EQ(handler("ibm-037"), ebcdic);
}

TEST_F(Encoding, AliasesResolveCaseInsensitively) {
    EXPECT_EQ(xmlFindCharEncodingHandler("latin1"), nullptr);
    // The real name comes first and the alias second. The null lookup just before shows that
    // "latin1" is not built in, so the results below come from the alias alone.
    ASSERT_EQ(xmlAddEncodingAlias("ISO-8859-1", "latin1"), 0);
    EXPECT_STREQ(xmlGetEncodingAlias("LaTiN1"), "ISO-8859-1");
    EXPECT_STREQ(handler("Latin1")->name, "ISO-8859-1");
    // Parsing a name follows aliases as well: LATIN1 becomes ISO-8859-1 and then its number.
    // Without the alias the same name gives ERROR.
    EXPECT_EQ(xmlParseCharEncoding("LATIN1"), XML_CHAR_ENCODING_8859_1);

    // Re-adding replaces the name; deleting needs the stored upper case.
    ASSERT_EQ(xmlAddEncodingAlias("ISO-8859-15", "Latin1"), 0);
    EXPECT_STREQ(handler("latin1")->name, "ISO-8859-15");
    EXPECT_EQ(xmlDelEncodingAlias("latin1"), -1);
    EXPECT_EQ(xmlDelEncodingAlias("LATIN1"), 0);
    // This also shows that adding the alias a second time replaced the entry. Had it appended
    // another one, a single deletion would have left an entry for this lookup to find.
    EXPECT_EQ(xmlGetEncodingAlias("latin1"), nullptr);
    EXPECT_EQ(xmlDelEncodingAlias("LATIN1"), -1);

    // New handlers are named after what their alias resolves to.
    ASSERT_EQ(xmlAddEncodingAlias("X-MINE", "mine"), 0);
    // The alias is applied twice, once when the handler is named and once when it is looked up.
    // "Mine" is registered as X-MINE, and "MINE" is later turned into X-MINE before the registry
    // is searched.
    xmlCharEncodingHandler *h = xmlNewCharEncodingHandler("Mine", nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->name, "X-MINE");
    EXPECT_EQ(handler("MINE"), h);

    EXPECT_EQ(xmlAddEncodingAlias(nullptr, "a"), -1);
    EXPECT_EQ(xmlAddEncodingAlias("a", nullptr), -1);
    EXPECT_EQ(xmlGetEncodingAlias(nullptr), nullptr);

    // Cleanup empties the alias table.
    xmlCleanupCharEncodingHandlers();
    // The same cleanup frees the registered handlers, so h must not be used from here on.
    EXPECT_EQ(xmlGetEncodingAlias("mine"), nullptr);
}

TEST_F(Encoding, RegistryHoldsFiftyHandlers) {
    // Must exist before the registry is set up, so that each block the registry takes is counted
    // and the total can return to 0 at the end.
    AllocFailHooks hooks;  // counts live blocks
    xmlInitCharEncodingHandlers();
    // The 28 handlers fill the table up to its limit of 50, which means that the built-ins occupy
    // 22 places. Adding or removing a built-in changes the number that still fits, and this loop
    // has to follow.
    for (int i = 0; i < 28; ++i) {
        std::string name = "x-enc-" + std::to_string(i);
        ASSERT_NE(xmlNewCharEncodingHandler(name.c_str(), nullptr, nullptr), nullptr) << i;
    }
    xmlCharEncodingHandler *h = nullptr;
    std::string err = stderrOf([&] { h = xmlNewCharEncodingHandler("x-enc-28", nullptr, nullptr); });
    EXPECT_EQ(h, nullptr);  // refused and freed, not handed back dangling
    EXPECT_NE(err.find("Too many handler registered, see MAX_ENCODING_HANDLERS"), std::string::npos)
        << err;
    // The refused handler left no trace in the table, while the last accepted one, number 27, can
    // still be found.
    EXPECT_EQ(xmlFindCharEncodingHandler("x-enc-28"), nullptr);
    EXPECT_NE(xmlFindCharEncodingHandler("X-ENC-27"), nullptr);

    // A handler record of the application's own is freed when refused.
    auto *own = static_cast<xmlCharEncodingHandler *>(xmlMalloc(sizeof(xmlCharEncodingHandler)));
    // The registry frees the record and its name as two blocks, so both have to come from
    // xmlMalloc. Four bytes hold "OWN" and its terminator.
    own->name = static_cast<char *>(xmlMalloc(4));
    std::memcpy(own->name, "OWN", 4);
    own->input = nullptr;
    own->output = nullptr;
    // Drops the strings that the earlier report left in the error record. They would otherwise be
    // released or replaced during the next report and shift the count taken below.
    xmlResetLastError();
    long before = hooks.live();
    stderrOf([&] { xmlRegisterCharEncodingHandler(own); });
    // The refusal has just filled the error record again. Clearing it leaves the handler's own two
    // blocks, the record and the name, as the whole difference.
    xmlResetLastError();
    EXPECT_EQ(hooks.live(), before - 2);

    xmlCleanupCharEncodingHandlers();
    xmlResetLastError();  // the last report's strings are the error record's
    EXPECT_EQ(hooks.live(), 0);  // built-ins are static; every registered one was freed
}

TEST_F(Encoding, RefusesMissingArguments) {
    // Registration returns nothing, so its message is the only sign of the refusal; both calls are
    // therefore checked through the captured text.
    std::string err = stderrOf([] {
        EXPECT_EQ(xmlNewCharEncodingHandler(nullptr, nullptr, nullptr), nullptr);
        xmlRegisterCharEncodingHandler(nullptr);
    });
    EXPECT_NE(err.find("xmlNewCharEncodingHandler : no name !"), std::string::npos) << err;
    EXPECT_NE(err.find("xmlRegisterCharEncodingHandler: NULL handler !"), std::string::npos) << err;
}

TEST_F(Encoding, InitAndCleanupAreIdempotent) {
    AllocFailHooks hooks;
    // The calls cover the transitions one after another: cleanup of a registry that is not set up,
    // initialization of one that already is, and cleanup repeated after it has been emptied.
    xmlCleanupCharEncodingHandlers();
    xmlInitCharEncodingHandlers();
    xmlInitCharEncodingHandlers();
    xmlCharEncodingHandler *h = xmlNewCharEncodingHandler("twice", nullptr, nullptr);
    xmlRegisterCharEncodingHandler(h);  // the same record twice is freed once
    xmlCleanupCharEncodingHandlers();
    xmlCleanupCharEncodingHandlers();
    EXPECT_EQ(hooks.live(), 0);
    EXPECT_STREQ(handler("utf-8")->name, "UTF-8");  // lookups initialize again
}

// --- converters --------------------------------------------------------------

// Every character a handler defines, as its bytes in the encoding and as
// UTF-8; and the number of them.
struct Charset {
    std::vector<std::pair<std::string, std::string>> chars;  // (encoded, UTF-8)
};

// Builds the character list that the Unicode converters are checked against. The encode function
// supplies the encoded form, so one list serves both byte orders of UTF-16 and UTF-8 itself.
Charset unicodeCharset(const std::function<std::string(uint32_t)> &encode) {
    Charset cs;
    // Each code point below 0x3000 is taken, then one in seven, which leaves about 157,000 of the
    // remaining 1.1 million. Because 7 shares no factor with 64, the samples still run through all
    // values of the low six bits.
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 7)) {
        // Surrogates are not characters. A converter refuses them and stops there, which would
        // break a test that converts the whole list in one call.
        if (cp >= 0xD800 && cp < 0xE000) continue;
        cs.chars.push_back({encode(cp), utf8(cp)});
    }
    // The steps of seven from 0x3000 end at 0x10FFFD, so the last code point has to be added by
    // hand.
    cs.chars.push_back({encode(0x10FFFF), utf8(0x10FFFF)});
    return cs;
}

// Single-byte sets: decode every byte with the handler itself; bytes it
// refuses (-1, as the ASCII and table-driven decoders answer an undefined
// byte) are undefined.
Charset byteCharset(xmlCharEncodingHandler *h, std::set<int> *undefined) {
    Charset cs;
    for (int b = 0; b < 256; ++b) {
        std::string in(1, static_cast<char>(b));
        Result r = convert(h->input, in);
        // Only -1 counts as undefined. Another negative result falls through to the check of inlen
        // below and fails there instead of being recorded as a gap in the set.
        if (r.ret == -1) {
            EXPECT_EQ(r.inlen, 0);
            EXPECT_EQ(r.outlen, 0);
            undefined->insert(b);
            continue;
        }
        EXPECT_EQ(r.inlen, 1) << h->name << " byte " << b;
        // The UTF-8 half comes from the handler under test, so a wrong table would still agree
        // with itself. That is why the caller also compares a few mappings with known code points.
        cs.chars.push_back({in, r.out});
    }
    return cs;
}

// Joins in the same order as joinUtf8. One converter call on either string must therefore give
// exactly the other.
std::string joinEncoded(const Charset &cs) {
    std::string s;
    for (const auto &c : cs.chars) s += c.first;
    return s;
}
std::string joinUtf8(const Charset &cs) {
    std::string s;
    for (const auto &c : cs.chars) s += c.second;
    return s;
}

TEST_F(Encoding, UnicodeHandlersRoundTripEveryCharacter) {
    struct Case {
        const char *name;
        bool be;
        std::string bom;
    } cases[] = {{"UTF-16LE", false, ""}, {"UTF-16BE", true, ""}, {"UTF-16", false, "\xFF\xFE"}};
    for (const auto &c : cases) {
        xmlCharEncodingHandler *h = handler(c.name);
        // The expected bytes come from the test's own utf16 function. The "UTF-16" handler is
        // compared with little-endian output, without a mark, because converting text does not
        // write one.
        Charset cs = unicodeCharset([&](uint32_t cp) { return utf16(cp, c.be); });
        std::string enc = joinEncoded(cs), text = joinUtf8(cs);
        Result out = convert(h->output, text);
        EXPECT_EQ(out.ret, static_cast<int>(enc.size())) << c.name;
        EXPECT_EQ(out.inlen, static_cast<int>(text.size())) << c.name;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch,
        // and they are hundreds of kilobytes long.
        EXPECT_TRUE(out.out == enc) << c.name;
        Result in = convert(h->input, enc);
        EXPECT_EQ(in.inlen, static_cast<int>(enc.size())) << c.name;
        EXPECT_TRUE(in.out == text) << c.name;
        // Initialization writes the byte order mark, only for "UTF-16".
        unsigned char room[8];
        // A null input with length 0 asks an encoder for its initial bytes. The result is 2 for
        // "UTF-16" and 0 for the handlers with a fixed byte order.
        int outlen = 8, inlen = 0;
        EXPECT_EQ(h->output(room, &outlen, nullptr, &inlen), static_cast<int>(c.bom.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(room), static_cast<size_t>(outlen)), c.bom);
    }
    xmlCharEncodingHandler *copy = handler("UTF-8");
    Charset cs = unicodeCharset(utf8);
    std::string text = joinUtf8(cs);
    // This handler converts nothing: both of its functions must return the text unchanged,
    // including sequences of four bytes.
    EXPECT_TRUE(convert(copy->input, text).out == text);
    EXPECT_TRUE(convert(copy->output, text).out == text);
}

TEST_F(Encoding, SingleByteHandlersRoundTripEveryDefinedByte) {
    // Defined bytes of each set (ASCII included) and a few independently
    // known mappings.
    struct Case {
        const char *name;
        // The number of byte values, out of 256, that the decoder accepts. ISO-8859-3 with 249
        // thus has seven undefined bytes.
        int defined;
        // Pairs of an encoded byte and its code point, for example A4 and U+20AC in ISO-8859-15.
        std::vector<std::pair<int, uint32_t>> known;
    } cases[] = {
        {"ISO-8859-1", 256, {{0xE9, 0xE9}, {0x80, 0x80}}},
        {"ASCII", 128, {{0x41, 0x41}}},
        {"US-ASCII", 128, {{0x7F, 0x7F}}},
        {"ISO-8859-2", 256, {{0xA1, 0x104}}},
        {"ISO-8859-3", 249, {{0xA1, 0x126}}},
        {"ISO-8859-4", 256, {{0xA1, 0x104}}},
        {"ISO-8859-5", 256, {{0xB0, 0x410}}},
        {"ISO-8859-6", 211, {{0xC7, 0x627}}},
        {"ISO-8859-7", 250, {{0xC1, 0x391}}},
        {"ISO-8859-8", 220, {{0xE0, 0x5D0}}},
        {"ISO-8859-9", 256, {{0xD0, 0x11E}}},
        {"ISO-8859-10", 256, {{0xA1, 0x104}}},
        {"ISO-8859-11", 248, {{0xA1, 0xE01}}},
        {"ISO-8859-13", 256, {{0xA1, 0x201D}}},
        {"ISO-8859-14", 256, {{0xA1, 0x1E02}}},
        {"ISO-8859-15", 256, {{0xA4, 0x20AC}, {0xBD, 0x153}}},
        {"ISO-8859-16", 256, {{0xA4, 0x20AC}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        xmlCharEncodingHandler *h = handler(c.name);
        std::set<int> undefined;
        Charset cs = byteCharset(h, &undefined);
        EXPECT_EQ(static_cast<int>(cs.chars.size()), c.defined);
        // A set with more than 128 characters must define the whole ASCII half, so its gaps all
        // lie at 0x80 or above. The condition skips the loop for the two pure ASCII sets.
        for (int b = 0; b < 0x80 && c.defined > 128; ++b) EXPECT_EQ(undefined.count(b), 0u);
        for (auto [b, cp] : c.known)
            EXPECT_EQ(convert(h->input, std::string(1, static_cast<char>(b))).out, utf8(cp));

        // The whole set in one call each way.
        std::string enc = joinEncoded(cs), text = joinUtf8(cs);
        EXPECT_TRUE(convert(h->input, enc).out == text);
        Result out = convert(h->output, text);
        EXPECT_EQ(out.ret, static_cast<int>(enc.size()));
        EXPECT_TRUE(out.out == enc);

        // Exactly the inverse: every other BMP character is refused.
        std::set<std::string> image;
        // Holds the characters the set can express, in UTF-8, so that the loop below can leave
        // them out and expect a refusal for all others.
        for (const auto &ch : cs.chars) image.insert(ch.second);
        int refused = 0;
        for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000) continue;
            std::string u = utf8(cp);
            if (image.count(u)) continue;
            Result r = convert(h->output, u);
            // A proper refusal consumes and writes nothing, so that the caller finds the offending
            // character at the start of what is left.
            if (r.ret == -2 && r.inlen == 0 && r.outlen == 0) ++refused;
        }
        // (The image holds the 128 ASCII characters besides the others.)
        EXPECT_EQ(refused, 0x10000 - 0x80 - 0x800 - (static_cast<int>(cs.chars.size()) - 128));
        EXPECT_EQ(convert(h->output, utf8(0x1F600)).ret, -2);
    }
    // ISO-8859-7 keeps its mapping from before the 2003 revision.
    std::set<int> undefined;
    byteCharset(handler("ISO-8859-7"), &undefined);
    // These six gaps are the difference between 256 and the 250 defined bytes listed for this set
    // above.
    EXPECT_EQ(undefined, (std::set<int>{0xA4, 0xA5, 0xAA, 0xAE, 0xD2, 0xFF}));
}

TEST_F(Encoding, RefusesUndefinedAndMalformedInput) {
    struct Case {
        const char *handler;
        bool output;
        std::string in;
        int inlen;  // consumed before the refusal
    } cases[] = {
        // The ASCII and table decoders refuse a byte with -1, the others -2.
        {"ISO-8859-3", false, "ab\xA5z", 2},
        {"ISO-8859-11", false, "\xDB", 0},
        {"ASCII", false, "ok\x80", 2},
        {"UTF-16LE", false, bytes({'a', 0, 0x00, 0xDC, 'b', 0}), 2},        // lone low surrogate
        {"UTF-16BE", false, bytes({0xD8, 0x3D, 0x00, 0x41}), 0},             // high, then no low
        {"ISO-8859-1", true, "a\x80", 1},                                    // stray continuation
        {"ISO-8859-1", true, "a\xC3(", 1},                                   // bad continuation
        {"ISO-8859-1", true, utf8(0x100), 0},
        {"ISO-8859-2", true, "\xF8\x80\x80\x80", 0},
        {"ASCII", true, "x\xC3\xA9", 1},
        {"ASCII", true, "\xC1\x81", 0},                                      // overlong 'A'
        {"UTF-16LE", true, "\xE2(\xAC", 0},
        {"UTF-16BE", true, utf8(0xD800), 0},                                 // no UTF-16 form
        {"UTF-16LE", true, "\xF4\x90\x80\x80", 0},                           // above U+10FFFF
    };
    for (const auto &c : cases) {
        xmlCharEncodingHandler *h = handler(c.handler);
        Result r = convert(c.output ? h->output : h->input, c.in);
        // The comparisons return 0 on a match, hence the negations. Nine is the length of
        // "ISO-8859-", so the prefix covers all parts of that family.
        bool byteDecoder = !c.output && (!std::strcmp(c.handler, "ASCII") || !std::strncmp(c.handler, "ISO-8859-", 9));
        // A refusal hides the progress made before it. For "ab\xA5z" the result is -1 although two
        // bytes were converted, and only inlen tells how far the call got.
        EXPECT_EQ(r.ret, byteDecoder ? -1 : -2) << c.handler << " " << testing::PrintToString(c.in);
        EXPECT_EQ(r.inlen, c.inlen) << c.handler << " " << testing::PrintToString(c.in);
    }
}

TEST_F(Encoding, TruncatedSequencesStopBeforeTheirStart) {
    struct Case {
        const char *handler;
        bool output;
        std::string in;
        int ret, inlen;
    } cases[] = {
        // ISO-8859 encoders report -3.
        {"ISO-8859-2", true, "ab\xC4", -3, 2},
        {"ISO-8859-15", true, "\xE2\x82", -3, 0},
        {"ISO-8859-15", true, "x\xF0\x9F\x98", -3, 1},
        // The others convert what is whole and leave the rest.
        {"ISO-8859-1", true, "ab\xC3", 2, 2},
        {"UTF-16LE", true, "a\xE2\x82", 2, 1},
        {"ASCII", true, "a\xE2", 1, 1},
        {"UTF-16BE", false, bytes({0xD8, 0x3D}), 0, 0},
        {"UTF-16LE", false, bytes({'a', 0, 'b'}), 1, 2},
    };
    for (const auto &c : cases) {
        xmlCharEncodingHandler *h = handler(c.handler);
        Result r = convert(c.output ? h->output : h->input, c.in);
        // A positive result does not mean that the input was used up. The UTF-16LE bytes 'a', 0,
        // 'b' give 1 with two bytes consumed, and the odd third byte is visible only because inlen
        // is smaller than the length passed in.
        EXPECT_EQ(r.ret, c.ret) << c.handler << " " << testing::PrintToString(c.in);
        EXPECT_EQ(r.inlen, c.inlen) << c.handler << " " << testing::PrintToString(c.in);
    }
}

TEST_F(Encoding, ConvertersStopWhenTheOutputIsFull) {
    // Latin-1: a final ASCII byte may fill the last place, a two-byte
    // character may not.
    Result r = convert(isolat1ToUTF8, "ab\xE9", 3);
    // The letters take two of the three places. The é needs two more and only one is left, so it
    // is neither written in part nor consumed.
    EXPECT_EQ(r.ret, 2);
    EXPECT_EQ(r.inlen, 2);
    r = convert(isolat1ToUTF8, "abc", 3);
    EXPECT_EQ(r.out, "abc");
    // UTF-8 to UTF-16 needs four bytes for a pair.
    r = convert(handler("UTF-16LE")->output, "a" + utf8(0x1F600), 5);
    // The letter takes two of the five bytes, and the three that remain cannot hold a surrogate
    // pair.
    EXPECT_EQ(r.ret, 2);
    EXPECT_EQ(r.inlen, 1);
    // UTF-16 to UTF-8 starts a character only with six bytes of room.
    std::string in = utf16(0x41, false) + utf16(0x42, false);
    r = convert(handler("UTF-16LE")->input, in, 6);
    // After 'A' five bytes are free. 'B' would fit into one, but the check comes before the
    // character is decoded, so it waits for the next call.
    EXPECT_EQ(r.out, "A");
    // Long ASCII runs through the block paths, cut at arbitrary room.
    std::string text(1000, 'x');
    // The sizes lie on and around multiples of 16, so that a run can end inside a block as well as
    // at its edge.
    for (int room : {7, 16, 31, 33, 100}) {
        r = convert(handler("UTF-16BE")->output, text, room);
        // A UTF-16 unit is never split: a room of 33 gives 32 bytes from 16 letters, and a room of
        // 7 gives 6 bytes from 3.
        EXPECT_EQ(r.ret, room / 2 * 2) << room;
        EXPECT_EQ(r.inlen, room / 2) << room;
        r = convert(handler("ISO-8859-15")->output, text, room);
        EXPECT_EQ(r.ret, room) << room;
        r = convert(handler("ISO-8859-7")->input, text, room);
        EXPECT_EQ(r.ret, room - 1) << room;  // two places short, then one more ASCII byte
    }
}

TEST_F(Encoding, ConvertersCheckTheirArguments) {
    unsigned char out[8];
    int outlen = 8, inlen = 1;
    const unsigned char in[1] = {'a'};
    // A null input means different things in the two directions. For this decoder it is an error,
    // while for the encoder UTF8Toisolat1 below it is the request for initial bytes, of which
    // Latin-1 has none.
    EXPECT_EQ(isolat1ToUTF8(out, &outlen, nullptr, &inlen), -1);
    EXPECT_EQ(isolat1ToUTF8(nullptr, &outlen, in, &inlen), -1);
    EXPECT_EQ(UTF8Toisolat1(out, nullptr, in, &inlen), -1);
    EXPECT_EQ(UTF8Toisolat1(out, &outlen, nullptr, &inlen), 0);  // initialization
    EXPECT_EQ(outlen, 0);
    for (const char *name : {"UTF-16LE", "ASCII", "ISO-8859-2"}) {
        // The calls above wrote back through both lengths, so they are set again for each handler.
        outlen = 8;
        inlen = 1;
        EXPECT_EQ(handler(name)->input(out, &outlen, nullptr, &inlen), -1) << name;
    }
}

// --- drivers on xmlBuffer ----------------------------------------------------

struct Buffers {
    // Owns both buffers and frees them in the destructor, so an object of this type must not be
    // copied.
    xmlBufferPtr out = xmlBufferCreate();
    xmlBufferPtr in = xmlBufferCreate();
    explicit Buffers(const std::string &text) {
        xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(text.data()), static_cast<int>(text.size()));
    }
    ~Buffers() {
        xmlBufferFree(out);
        xmlBufferFree(in);
    }
    std::string outText() const {
        // The length comes from used and not from a terminator, because UTF-16 output contains
        // zero bytes.
        return std::string(reinterpret_cast<const char *>(out->content), out->used);
    }
    std::string inText() const {
        return std::string(reinterpret_cast<const char *>(in->content), in->used);
    }
};

TEST_F(Encoding, OutputWritesUnrepresentableCharactersAsReferences) {
    struct Case {
        const char *handler;
        std::string in, out;
    } cases[] = {
        {"ASCII", "caf" + utf8(0xE9), "caf&#233;"},
        {"ISO-8859-15", utf8(0x20AC) + "5", "\xA4" "5"},
        {"ISO-8859-1", utf8(0x20AC) + "5", "&#8364;5"},
        {"ISO-8859-7", utf8(0x20AC) + utf8(0x391) + utf8(0x1F600), "&#8364;\xC1&#128512;"},
        {"UTF-16LE", "a", bytes({'a', 0})},
    };
    for (const auto &c : cases) {
        Buffers b(c.in);
        // When the handler refuses a character, the driver writes a decimal reference through the
        // same handler and goes on behind it. In ISO-8859-7 the euro sign becomes "&#8364;", the
        // alpha is converted to C1, and U+1F600 becomes "&#128512;".
        int ret = xmlCharEncOutFunc(handler(c.handler), b.out, b.in);
        // The result counts the bytes of the references too: "caf&#233;" gives 9.
        EXPECT_EQ(ret, static_cast<int>(c.out.size())) << c.handler;
        EXPECT_EQ(b.outText(), c.out) << c.handler;
        EXPECT_EQ(b.in->used, 0u) << c.handler;
    }

    // Initialization: the byte order mark of "UTF-16", nothing otherwise.
    Buffers bom("");
    // Initialization returns 0 even though it has appended the two bytes of the mark. The stream
    // driver differs here and returns 2 for the same step.
    EXPECT_EQ(xmlCharEncOutFunc(handler("UTF-16"), bom.out, nullptr), 0);
    EXPECT_EQ(bom.outText(), "\xFF\xFE");
    EXPECT_EQ(xmlCharEncOutFunc(handler("UTF-16LE"), bom.out, nullptr), 0);
    EXPECT_EQ(bom.outText(), "\xFF\xFE");
    EXPECT_EQ(xmlCharEncOutFunc(nullptr, bom.out, bom.in), -1);
}

TEST_F(Encoding, HtmlHandlerWritesAsciiOnly) {
    // Output only.  Whichever body fills the slot (references by number
    // here, entity names once the HTML serializer is linked in), the
    // result is ASCII and ASCII passes unchanged.
    xmlCharEncodingHandler *h = handler("html");
    // Without an input function this handler can encode but not decode.
    EXPECT_EQ(h->input, nullptr);
    std::string ascii;
    for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
    EXPECT_TRUE(convert(h->output, ascii).out == ascii);
    Buffers b("<" + utf8(0xE9) + utf8(0xA0) + ">");
    EXPECT_GT(xmlCharEncOutFunc(h, b.out, b.in), 0);
    std::string out = b.outText();
    EXPECT_EQ(out.front(), '<');
    EXPECT_EQ(out.back(), '>');
    EXPECT_NE(out.find('&'), std::string::npos);
    // The cast is needed because char may be signed. A byte such as 0xE9 would then be negative
    // and pass the comparison.
    for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << out;
}

// Refuses all input, plain ASCII included. The driver can therefore not even write "&#233;"
// through it, which is the case the next test needs.
int refuseAll(unsigned char *, int *outlen, const unsigned char *, int *inlen) {
    *outlen = 0;
    *inlen = 0;
    return -2;
}

TEST_F(Encoding, OutputReportsWhatItCannotWriteAtAll) {
    // Malformed UTF-8 cannot even be written as a reference.
    Buffers bad("ok\xFF rest");
    // The text before the bad byte counts as success, so the first call returns 2 for "ok". Only
    // the next call, which starts at FF and makes no progress, returns the error.
    EXPECT_EQ(xmlCharEncOutFunc(handler("ISO-8859-1"), bad.out, bad.in), 2);
    EXPECT_EQ(xmlCharEncOutFunc(handler("ISO-8859-1"), bad.out, bad.in), -2);
    EXPECT_EQ(bad.inText(), "\xFF rest");

    // A converter that refuses the reference too: 6003, the character is
    // dropped, the text after it stays.
    xmlCharEncodingHandler *h = xmlNewCharEncodingHandler("x-refuse", nullptr, refuseAll);
    Buffers b(utf8(0xE9) + "rest");
    int ret = 0;
    std::string err = stderrOf([&] { ret = xmlCharEncOutFunc(h, b.out, b.in); });
    EXPECT_EQ(ret, -2);
    EXPECT_NE(err.find("output conversion failed due to conv error, bytes 0xC3 0xA9"), std::string::npos)
        << err;
    // Just the two bytes C3 A9 are dropped. Leaving them in place would make each later call fail
    // on the same character.
    EXPECT_EQ(b.inText(), "rest");

    xmlCharEncodingHandler *none = xmlNewCharEncodingHandler("x-none", nullptr, nullptr);
    err = stderrOf([&] { ret = xmlCharEncOutFunc(none, b.out, b.in); });
    EXPECT_EQ(ret, -1);
    EXPECT_NE(err.find("xmlCharEncOutFunc: no output function !"), std::string::npos) << err;
}

TEST_F(Encoding, InputReportsBadBytesInsteadOfDroppingTheRest) {
    // ISO-8859-3 has no A5: what precedes is converted, then the error is
    // reported and the bad byte and everything after it stay in place.
    Buffers b("ab\xA5" "cd");
    xmlCharEncodingHandler *h = handler("ISO-8859-3");
    int ret = 0;
    std::string err = stderrOf([&] { ret = xmlCharEncInFunc(h, b.out, b.in); });
    // Progress comes first here as well: the two converted bytes are the result, and -2 appears
    // only when a call starts at the bad byte.
    EXPECT_EQ(ret, 2);
    EXPECT_EQ(b.outText(), "ab");
    // The literal is split because a hex escape takes as many hex digits as follow; "\xA5cd" would
    // be read as a single number.
    EXPECT_EQ(b.inText(), "\xA5" "cd");
    err = stderrOf([&] { ret = xmlCharEncInFunc(h, b.out, b.in); });
    EXPECT_EQ(ret, -2);
    // The message lists the bytes at the point where the conversion stopped, here the three that
    // remain.
    EXPECT_NE(err.find("input conversion failed due to input error, bytes 0xA5 0x63 0x64"),
              std::string::npos)
        << err;
    EXPECT_EQ(b.inText(), "\xA5" "cd");

    // A high surrogate at the end waits for its low half.
    Buffers u(bytes({0xD8, 0x3D}));
    // D83D is the first half of a pair. With nothing after it the input is incomplete but not
    // wrong, so the result is 0 and both bytes stay for the next call.
    EXPECT_EQ(xmlCharEncInFunc(handler("UTF-16BE"), u.out, u.in), 0);
    EXPECT_EQ(u.in->used, 2u);
    // The length is given explicitly because the first byte is zero. The unit 0041 is not a low
    // surrogate, which turns the waiting half into an error.
    xmlBufferAdd(u.in, reinterpret_cast<const xmlChar *>("\x00\x41"), 2);
    err = stderrOf([&] { ret = xmlCharEncInFunc(handler("UTF-16BE"), u.out, u.in); });
    EXPECT_EQ(ret, -2);
    EXPECT_NE(err.find("bytes 0xD8 0x3D 0x00 0x41"), std::string::npos) << err;

    // No input function: a conversion error with nothing converted.
    xmlCharEncodingHandler *html = handler("HTML");
    Buffers n("x");
    stderrOf([&] { ret = xmlCharEncInFunc(html, n.out, n.in); });
    // A missing input function gives -2, while a missing output function gives -1 in the output
    // driver.
    EXPECT_EQ(ret, -2);
    EXPECT_EQ(xmlCharEncInFunc(html, nullptr, n.in), -1);
}

TEST_F(Encoding, FirstLineConvertsTheHeadOnly) {
    std::string text(400, 'a');
    Buffers b(text);
    // One call takes at most 180 bytes of the raw input, so 220 of the 400 remain.
    EXPECT_EQ(xmlCharEncFirstLine(handler("ISO-8859-1"), b.out, b.in), 180);
    EXPECT_EQ(b.in->used, 220u);
    // The explicit length replaces that limit: ten more bytes are converted, which brings the
    // output to 190.
    EXPECT_EQ(xmlCharEncFirstLineInt(handler("ISO-8859-1"), b.out, b.in, 10), 10);
    EXPECT_EQ(b.out->used, 190u);
    EXPECT_EQ(xmlCharEncFirstLineInt(handler("ISO-8859-1"), b.out, nullptr, 10), -1);
}

// --- stream drivers ------------------------------------------------------

struct Stream {
    // The roles of the two buffers depend on the direction: a is the source that put fills and b
    // receives the result, whether a call decodes or encodes.
    xmlBuf *a = xmlBufCreate();
    xmlBuf *b = xmlBufCreate();
    ~Stream() {
        xmlBufFree(a);
        xmlBufFree(b);
    }
    void put(const std::string &s) {
        xmlBufAdd(a, reinterpret_cast<const xmlChar *>(s.data()), static_cast<int>(s.size()));
    }
    static std::string text(xmlBuf *x) {
        return std::string(reinterpret_cast<const char *>(xmlBufContent(x)), xmlBufUse(x));
    }
};

TEST_F(Encoding, StreamInputConvertsInCappedChunks) {
    using ostrel::enc::InputStreamView;
    Stream s;  // a: raw, b: UTF-8
    std::string raw;
    for (int i = 0; i < 100000; ++i) raw += (i % 10 == 0) ? '\xE9' : 'x';
    s.put(raw);
    InputStreamView v{handler("ISO-8859-1"), s.a, s.b};
    // A call takes at most 65536 bytes of input. The é stands at positions 0, 10 and so on up to
    // 65530, which makes 6554 of them, and each grows from one byte to two, so 72090 bytes are
    // written.
    EXPECT_EQ(ostrel::enc::charEncInput(v, 0), 65536 + 6554);
    EXPECT_EQ(xmlBufUse(s.a), 100000u - 65536u);
    int rest = ostrel::enc::charEncInput(v, 1);
    // The remaining 34464 bytes hold the other 10000 - 6554 = 3446 accented letters, each again
    // adding one byte.
    EXPECT_EQ(rest, (100000 - 65536) + 3446);
    EXPECT_EQ(xmlBufUse(s.a), 0u);
    EXPECT_EQ(ostrel::enc::charEncInput(v, 1), 0);

    Stream f;
    f.put(std::string(300, '\xE9'));
    InputStreamView fv{handler("ISO-8859-1"), f.a, f.b};
    // A length of -1 selects the default limit.
    EXPECT_EQ(ostrel::enc::charEncFirstLineInput(fv, -1), 360);  // 180 bytes, 360 of room
    EXPECT_EQ(ostrel::enc::charEncFirstLineInput(fv, 4), 8);
    // The two calls took 180 and 4 bytes, so 116 remain.
    EXPECT_EQ(xmlBufUse(f.a), 300u - 184u);
    EXPECT_EQ(ostrel::enc::charEncInput({nullptr, f.a, f.b}, 0), -1);

    Stream bad;
    bad.put("ok\x80");
    InputStreamView bv{handler("ASCII"), bad.a, bad.b};
    std::string err = stderrOf([&] {
        // Each call reports either progress or an error. The first converts "ok", and the second
        // starts at the byte 80 and returns -2.
        EXPECT_EQ(ostrel::enc::charEncInput(bv, 1), 2);
        EXPECT_EQ(ostrel::enc::charEncInput(bv, 1), -2);
    });
    EXPECT_NE(err.find("bytes 0x80"), std::string::npos) << err;
}

TEST_F(Encoding, StreamOutputWritesPrologueAndReferences) {
    using ostrel::enc::OutputStreamView;
    Stream s;  // a: UTF-8, b: encoded
    OutputStreamView v{handler("UTF-16"), s.a, s.b};
    // The second argument asks for the initial bytes. No text is needed for them, and the result
    // counts the mark.
    EXPECT_EQ(ostrel::enc::charEncOutput(v, 1), 2);
    s.put("hi");
    // With 0 no second mark is written, so only the two letters are added, at two bytes each. A
    // stream asks for its initial bytes once, before any text.
    EXPECT_EQ(ostrel::enc::charEncOutput(v, 0), 4);
    EXPECT_EQ(Stream::text(s.b), bytes({0xFF, 0xFE, 'h', 0, 'i', 0}));

    Stream l;
    std::string text;
    // Every seventh character is a euro sign of three bytes, so the source is 10000 * 3 + 60000 =
    // 90000 bytes long and does not fit into one chunk of 65536.
    for (int i = 0; i < 70000; ++i) text += (i % 7 == 0) ? utf8(0x20AC) : "y";
    l.put(text);
    OutputStreamView lv{handler("ISO-8859-1"), l.a, l.b};
    // One call converts up to 65536 bytes at a time, looping over the
    // references it writes.
    int total = 0;
    // The loop ends on 0 and on an error alike; the empty source checked next shows that it was
    // not an error.
    for (int ret; (ret = ostrel::enc::charEncOutput(lv, 0)) > 0;) total += ret;
    EXPECT_EQ(xmlBufUse(l.a), 0u);
    // Each "y" stays one byte and each euro sign becomes the seven bytes of "&#8364;", 130000 in
    // all.
    EXPECT_EQ(total, 60000 + 10000 * 7);
    EXPECT_EQ(Stream::text(l.b).substr(0, 9), "&#8364;yy");
    EXPECT_EQ(ostrel::enc::charEncOutput({lv.encoder, l.a, nullptr}, 0), -1);
}

TEST_F(Encoding, ByteConsumedMapsDecodedTextBack) {
    // Stands for text that has been decoded but not yet parsed. It is five bytes in UTF-8, four in
    // Latin-1 and eight in UTF-16.
    std::string rest = "caf" + utf8(0xE9);
    auto *p = reinterpret_cast<const xmlChar *>(rest.data());
    // The unread text is encoded back, and its length is taken off the count of raw bytes given
    // last: 10 - 4 = 6 here, and 10 - 8 = 2 for UTF-16LE.
    EXPECT_EQ(ostrel::enc::byteConsumed(handler("ISO-8859-1"), p, p + rest.size(), 10), 6);
    EXPECT_EQ(ostrel::enc::byteConsumed(handler("UTF-16LE"), p, p + rest.size(), 10), 2);
    // Eight unread bytes cannot come from only seven raw ones, so the result is an error and not a
    // negative position.
    EXPECT_EQ(ostrel::enc::byteConsumed(handler("UTF-16LE"), p, p + rest.size(), 7), -1);
    // ASCII has no byte for é, so the unread text cannot be mapped back.
    EXPECT_EQ(ostrel::enc::byteConsumed(handler("ASCII"), p, p + rest.size(), 10), -1);
    // With no unread text the count is returned as it was given.
    EXPECT_EQ(ostrel::enc::byteConsumed(handler("HTML"), p, p, 10), 10);
}

// --- allocation failures -------------------------------------------------

TEST_F(Encoding, HandlerCreationSurvivesAllocationFailure) {
    auto r = allocFailSweep([](size_t) {
        xmlAddEncodingAlias("X-TARGET", "x-alias");
        xmlCharEncodingHandler *h = xmlNewCharEncodingHandler("x-alias", nullptr, nullptr);
        // Either allocation may have failed on its own. Only with both in place does the handler
        // carry the name X-TARGET; without the alias it would be registered under the name it was
        // given.
        if (h && xmlGetEncodingAlias("x-alias")) {
            EXPECT_EQ(xmlFindCharEncodingHandler("X-TARGET"), h);
        }
        // Done inside the body so that each run starts from an empty registry and whatever is
        // still allocated at its end counts as a leak.
        xmlCleanupCharEncodingHandlers();
    });
    EXPECT_GE(r.runs, 2u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

TEST_F(Encoding, AliasTableSurvivesAllocationFailure) {
    auto r = allocFailSweep([](size_t) {
        for (int i = 0; i < 25; ++i) {  // past the first 20 slots
            std::string a = "a" + std::to_string(i);
            // An add that fails is allowed, but one that reports success must have stored a
            // complete entry.
            if (xmlAddEncodingAlias("UTF-8", a.c_str()) == 0) {
                EXPECT_STREQ(xmlGetEncodingAlias(a.c_str()), "UTF-8");
            }
        }
        xmlAddEncodingAlias("UTF-16", "a3");  // replacing allocates too
        xmlCleanupEncodingAliases();
    });
    EXPECT_GE(r.runs, 50u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

TEST_F(Encoding, DriversSurviveAllocationFailure) {
    // The first lookup would otherwise initialize the registry inside a run, and anything
    // allocated for it would outlive that run.
    xmlInitCharEncodingHandlers();
    std::string text;
    for (int i = 0; i < 3000; ++i) text += (i % 5 == 0) ? utf8(0x20AC) : "z";
    auto r = allocFailSweep([&](size_t) {
        // Starting at size 0 makes the buffers grow during the conversions, so that failures also
        // strike in the middle of a driver. The text is 4200 bytes long, and its 600 euro signs
        // bring the encoded form to 6600.
        xmlBufferPtr in = xmlBufferCreateSize(0);
        xmlBufferPtr out = xmlBufferCreateSize(0);
        xmlBufferPtr back = xmlBufferCreateSize(0);
        if (in && out && back &&
            xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(text.data()), static_cast<int>(text.size())) == 0) {
            int ret = xmlCharEncOutFunc(xmlFindCharEncodingHandler("ISO-8859-1"), out, in);
            EXPECT_TRUE(ret == -1 || ret > 0) << ret;
            ret = xmlCharEncInFunc(xmlFindCharEncodingHandler("ISO-8859-1"), back, out);
            // Zero is accepted here, unlike above, because the encoding step may have failed
            // before it wrote anything to out.
            EXPECT_TRUE(ret == -1 || ret >= 0) << ret;
        }
        xmlBufferFree(in);
        xmlBufferFree(out);
        xmlBufferFree(back);
        ostrel::enc::InputStreamView v{xmlFindCharEncodingHandler("UTF-16LE"), xmlBufCreateSize(0),
                                       xmlBufCreateSize(0)};
        // The length 4 is passed because the text contains zero bytes. It decodes to "ab", so a
        // run without a failure gives 2.
        if (v.raw && v.buffer && xmlBufAdd(v.raw, reinterpret_cast<const xmlChar *>("a\0b\0"), 4) == 0) {
            int ret = ostrel::enc::charEncInput(v, 1);
            EXPECT_TRUE(ret == -1 || ret == 2) << ret;
        }
        xmlBufFree(v.raw);
        xmlBufFree(v.buffer);
    });
    EXPECT_GE(r.runs, 6u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
