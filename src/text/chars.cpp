// The exported XML 1.0 character classes: the range groups, the PubidChar
// table and the predicates.  The work is done by the inline forms in
// chars.hpp, which the parser calls directly.
#include "text/chars.hpp"

#include <cstddef>

namespace {

using ostrel::detail::inRanges;

// The gap between the two ranges leaves out the surrogates D800 to DFFF, and the second stops
// before FFFE and FFFF. Nothing below 0x0100 is listed: xmlCharInRange(0x41, &xmlIsCharGroup)
// gives 0, although xmlIsChar(0x41) gives 1.
constexpr xmlCharShortRange kCharShort[] = {{0x0100, 0xD7FF}, {0xE000, 0xFFFD}};
constexpr xmlCharLongRange kCharLong[] = {{0x10000, 0x10FFFF}};

// Takes the array by reference so that its length is deduced, which keeps each group's count in
// step with its table.
template <size_t N>
constexpr int count(const xmlCharShortRange (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

extern "C" {

const xmlCharRangeGroup xmlIsBaseCharGroup = {count(ostrel::detail::kBaseCharRanges), 0,
                                              ostrel::detail::kBaseCharRanges, nullptr};
// The one group here with long ranges; the others have a long count of 0 and a null pointer, so
// xmlCharInRange rejects code points from 0x10000 up for them.
const xmlCharRangeGroup xmlIsCharGroup = {count(kCharShort), 1, kCharShort, kCharLong};
const xmlCharRangeGroup xmlIsCombiningGroup = {count(ostrel::detail::kCombiningRanges), 0,
                                               ostrel::detail::kCombiningRanges, nullptr};
const xmlCharRangeGroup xmlIsDigitGroup = {count(ostrel::detail::kDigitRanges), 0,
                                           ostrel::detail::kDigitRanges, nullptr};
const xmlCharRangeGroup xmlIsExtenderGroup = {count(ostrel::detail::kExtenderRanges), 0,
                                              ostrel::detail::kExtenderRanges, nullptr};
const xmlCharRangeGroup xmlIsIdeographicGroup = {count(ostrel::detail::kIdeographicRanges), 0,
                                                 ostrel::detail::kIdeographicRanges, nullptr};

// PubidChar: space, CR, LF, ASCII letters and digits, and -'()+,./:=?;!*#@$_%
constexpr unsigned char xmlIsPubidChar_tab[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1,  // 0x30
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,  // 0x50
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xA0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xB0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xC0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xD0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xE0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xF0
};

// The ranges of a group must be sorted and must not overlap, since they are searched by halving.
// For 0xD900 in xmlIsCharGroup, the search tries the range at E000 first, goes left, finds 0xD900
// above D7FF and returns 0.
int xmlCharInRange(unsigned int ch, const xmlCharRangeGroup *group) {
    if (!group) return 0;
    if (ch < 0x10000) {
        // The count is signed, so it is checked before the cast: a negative one would turn into a
        // huge size_t and send the search past the table.
        if (group->shortCount <= 0 || !group->shortRanges) return 0;
        return inRanges(ch, group->shortRanges, static_cast<size_t>(group->shortCount));
    }
    if (group->longCount <= 0 || !group->longRanges) return 0;
    return inRanges(ch, group->longRanges, static_cast<size_t>(group->longCount));
}

// Unlike a search of the exported groups, these predicates also answer for code points below
// 0x100. The bool converts to exactly 0 or 1.
int xmlIsBaseChar(unsigned int ch) { return ostrel::isBaseCharCp(ch); }
int xmlIsBlank(unsigned int ch) { return ostrel::isBlankCp(ch); }
int xmlIsChar(unsigned int ch) { return ostrel::isCharCp(ch); }
int xmlIsCombining(unsigned int ch) { return ostrel::isCombiningCp(ch); }
int xmlIsDigit(unsigned int ch) { return ostrel::isDigitCp(ch); }
int xmlIsExtender(unsigned int ch) { return ostrel::isExtenderCp(ch); }
int xmlIsIdeographic(unsigned int ch) { return ostrel::isIdeographicCp(ch); }
int xmlIsPubidChar(unsigned int ch) { return ostrel::isPubidCp(ch); }

}  // extern "C"

// Two 16-bit bounds and two 32-bit bounds, with no padding.
static_assert(sizeof(xmlCharShortRange) == 4 && sizeof(xmlCharLongRange) == 8);
static_assert(offsetof(xmlCharRangeGroup, shortCount) == 0);
static_assert(offsetof(xmlCharRangeGroup, longCount) == sizeof(int));
static_assert(offsetof(xmlCharRangeGroup, longRanges) > offsetof(xmlCharRangeGroup, shortRanges));

// The exported table and the flag table the scanners use agree.
constexpr bool pubidTablesAgree() {
    // Compares only whether an entry is set, not its value. Bytes are enough, because isPubidCp is
    // false from 0x100 up.
    for (unsigned c = 0; c < 256; ++c)
        if ((xmlIsPubidChar_tab[c] != 0) != ostrel::isPubidCp(c)) return false;
    return true;
}
// Evaluated at compile time, so changing one table without the other stops the build.
static_assert(pubidTablesAgree());
