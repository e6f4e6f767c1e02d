// Unicode block and category predicates: lookups by name, block boundaries,
// category memberships including the runs the database gives by their ends.
#include <ostrel/unicode.h>

#include <gtest/gtest.h>

namespace {

// expected has three values: 1 for a code inside the block, 0 for one outside, and -1 when the
// name is not known.
struct BlockCase {
    int code;
    const char *block;
    int expected;
};

TEST(UnicodeBlocks, LookupTable) {
    // Names must match exactly: other case or an added space gives -1. Both ends of a block belong
    // to it, so 0xFF is in "Latin-1Supplement" and 0x100 is not. One name may span several ranges:
    // "PrivateUse" holds 0xF8FF, 0xF0000 and 0x10FFFF, whereas "PrivateUseArea" does not hold
    // 0xF0000.
    const BlockCase cases[] = {
        {0x41, "BasicLatin", 1},
        {0x7F, "BasicLatin", 1},
        {0x80, "BasicLatin", 0},
        {-1, "BasicLatin", 0},
        {0x41, "basiclatin", -1},
        {0x41, "Basic Latin", -1},
        {0x41, "", -1},
        {0x80, "Latin-1Supplement", 1},
        {0xFF, "Latin-1Supplement", 1},
        {0x100, "Latin-1Supplement", 0},
        {0x100, "LatinExtended-A", 1},
        {0x36F, "CombiningDiacriticalMarks", 1},
        {0x370, "Greek", 1},
        {0x3FF, "GreekandCoptic", 1},
        {0x400, "GreekandCoptic", 0},
        {0x1F00, "GreekExtended", 1},
        {0x20D0, "CombiningMarksforSymbols", 1},
        {0x20FF, "CombiningDiacriticalMarksforSymbols", 1},
        {0x500, "CyrillicSupplement", 1},
        {0xE000, "PrivateUseArea", 1},
        {0xF8FF, "PrivateUse", 1},
        {0xF0000, "PrivateUse", 1},
        {0xF0000, "PrivateUseArea", 0},
        {0x10FFFF, "PrivateUse", 1},
        {0x10FFFF, "SupplementaryPrivateUseArea-B", 1},
        {0x110000, "PrivateUse", 0},
        {0x10100, "AegeanNumbers", 1},
        {0x100FF, "AegeanNumbers", 0},
        {0x4DC0, "YijingHexagramSymbols", 1},
        {0x4DFF, "YijingHexagramSymbols", 1},
        {0xE0100, "VariationSelectorsSupplement", 1},
        {0xDB80, "HighPrivateUseSurrogates", 1},
        {0xDB7F, "HighSurrogates", 1},
        {0xDC00, "LowSurrogates", 1},
        {0x2A6DF, "CJKUnifiedIdeographsExtensionB", 1},
        {0x2A6E0, "CJKUnifiedIdeographsExtensionB", 0},
        {0x27C0, "MiscellaneousMathematicalSymbols-A", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xmlUCSIsBlock(c.code, c.block), c.expected) << std::hex << c.code << " " << c.block;
    // A null name is treated like an unknown one.
    EXPECT_EQ(xmlUCSIsBlock(0x41, nullptr), -1);
    EXPECT_EQ(xmlUCSIsLatin1Supplement(0xE9), 1);
    EXPECT_EQ(xmlUCSIsArabicPresentationFormsB(0xFEFF), 1);
}

// cat is a two-letter category or a one-letter group of them. As for blocks, -1 stands for an
// unknown name, and "Cn" counts as one.
struct CatCase {
    int code;
    const char *cat;
    int expected;
};

TEST(UnicodeCategories, LookupTable) {
    // Codes such as 0x4E01, 0xAC01, 0xE123 and 0xD955 lie inside long runs, so a lookup that knew
    // only the two ends would miss them. The neighbours just past an end, such as 0x9FA6 and
    // 0xD7A4, must give 0. A code with no category, or outside the Unicode range like -5, is not
    // in "C" either.
    const CatCase cases[] = {
        {0x5F, "Pc", 1},     {0x5F, "P", 1},      {0x5F, "Cn", -1},    {0x5F, "X", -1},
        {0x00, "Cc", 1},     {0x1F, "Cc", 1},     {0x20, "Cc", 0},     {0x7F, "Cc", 1},
        {0x9F, "Cc", 1},     {0xA0, "Cc", 0},     {0xA0, "Zs", 1},     {0x41, "Lu", 1},
        {0x61, "Lu", 0},     {0x61, "Ll", 1},     {0x61, "L", 1},      {0x30, "Nd", 1},
        {0x30, "N", 1},      {0xAB, "Pi", 1},     {0x2018, "Pi", 1},   {0xBB, "Pf", 1},
        {0x2019, "Pf", 1},   {0x5D0, "Lo", 1},    {0x5EA, "Lo", 1},    {0x5EB, "Lo", 0},
        {0x16EE, "Nl", 1},   {0x16F0, "Nl", 1},   {0x2160, "Nl", 1},   {0x2183, "Nl", 1},
        {0x2184, "Nl", 0},   {0x4E00, "Lo", 1},   {0x4E01, "Lo", 1},   {0x9FA5, "Lo", 1},
        {0x9FA6, "Lo", 0},   {0x9FA6, "C", 0},    {0x3400, "Lo", 1},   {0x4DB5, "Lo", 1},
        {0x4DB6, "Lo", 0},   {0x20000, "Lo", 1},  {0x2A6D6, "Lo", 1},  {0x2A6D7, "Lo", 0},
        {0xAC00, "Lo", 1},   {0xAC01, "Lo", 1},   {0xD7A3, "Lo", 1},   {0xD7A4, "Lo", 0},
        {0xE123, "Co", 1},   {0xE123, "C", 1},    {0xF0000, "Co", 1},  {0xFFFFD, "Co", 1},
        {0xFFFFE, "Co", 0},  {0x10FFFD, "Co", 1}, {0xD955, "Cs", 1},   {0xD800, "Cs", 1},
        {0xDFFF, "Cs", 1},   {0x200B, "Cf", 1},   {0x200B, "Zs", 0},   {0x2028, "Zl", 1},
        {0x2029, "Zp", 1},   {0x2029, "Z", 1},    {0x300, "Mn", 1},    {0x903, "Mc", 1},
        {0x20DD, "Me", 1},   {0x20DD, "M", 1},    {0x24, "Sc", 1},     {0x2B, "Sm", 1},
        {0x5E, "Sk", 1},     {0xA6, "So", 1},     {0xA6, "S", 1},      {0x2D, "Pd", 1},
        {0x28, "Ps", 1},     {0x29, "Pe", 1},     {0x21, "Po", 1},     {0x1C5, "Lt", 1},
        {0x2B0, "Lm", 1},    {0xB2, "No", 1},     {-5, "C", 0},        {0x110000, "Co", 0},
        {0x10FFFF, "C", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xmlUCSIsCat(c.code, c.cat), c.expected) << std::hex << c.code << " " << c.cat;
    EXPECT_EQ(xmlUCSIsCat(0x41, nullptr), -1);
    // The functions for a single category must also find codes in the middle of a run.
    EXPECT_EQ(xmlUCSIsCatLo(0x4E01), 1);
    EXPECT_EQ(xmlUCSIsCatCs(0xD955), 1);
}

// The one-letter categories are exactly the unions of their two-letter rows.
TEST(UnicodeCategories, MajorIsUnionOfMinors) {
    const char *majors[] = {"C", "L", "M", "N", "P", "S", "Z"};
    // A category missing here would make its group look too large. "Cn" is left out because the
    // lookup does not know it.
    const char *minors[] = {"Cc", "Cf", "Co", "Cs", "Ll", "Lm", "Lo", "Lt", "Lu", "Mc",
                            "Me", "Mn", "Nd", "Nl", "No", "Pc", "Pd", "Pe", "Pf", "Pi",
                            "Po", "Ps", "Sc", "Sk", "Sm", "So", "Zl", "Zp", "Zs"};
    // A step of 7 samples about 28000 codes in the first three planes. Single codes can fall
    // between two samples, so exact edges belong in the table above.
    for (int cp = 0; cp < 0x30000; cp += 7) {
        for (const char *m : majors) {
            int any = 0;
            // Comparing with 1 matters: a plain truth test would take the -1 of an unknown name
            // for membership.
            for (const char *n : minors)
                if (n[0] == m[0] && xmlUCSIsCat(cp, n) == 1) any = 1;
            // Stops at the first mismatch, as one wrong range could otherwise print thousands of
            // failures.
            ASSERT_EQ(xmlUCSIsCat(cp, m), any) << std::hex << cp << " " << m;
        }
    }
}

}  // namespace
