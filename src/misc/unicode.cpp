// Unicode block and General Category predicates.
//
// The data is generated (tools/gen/gen_unicode.py) from the Unicode 4.0.1
// character database: each block is one or two closed ranges tested
// directly; each category is a sorted array of disjoint ranges searched by
// bisection, with a 256-entry index answering Latin-1 without a search.
// Nothing here allocates or keeps state.
#include <ostrel/unicode.h>

#include "misc/unicode.hpp"

#include <cstdint>
#include <cstring>

namespace ostrel {
namespace {

#include "misc/unicode_tables.inc"

// Below 256 the category is read from the index; `name` is the one- or
// two-letter abbreviation and matches by prefix for the major classes.
inline int latin1Is(int code, const char *name) {
    unsigned idx = kLatin1Cat[code];
    if (idx == 0) return 0;
    const char *cat = kLatin1Cats[idx - 1];
    return name[1] ? (cat[0] == name[0] && cat[1] == name[1]) : cat[0] == name[0];
}

typedef int (*UcsPredicate)(int);
struct UcsRow {
    const char *name;
    UcsPredicate fn;
};

}  // namespace
}  // namespace ostrel

using namespace ostrel;

extern "C" {

#define OSTREL_DEFINE_BLOCK(name, fn, lo1, hi1, lo2, hi2) \
    int xmlUCSIs##fn(int code) {                           \
        return (code >= (lo1) && code <= (hi1)) || (code >= (lo2) && code <= (hi2)); \
    }
OSTREL_UCS_BLOCKS(OSTREL_DEFINE_BLOCK)
#undef OSTREL_DEFINE_BLOCK

#define OSTREL_DEFINE_CAT(name, cat)                                         \
    int xmlUCSIsCat##cat(int code) {                                          \
        if (code >= 0 && code < 256) return latin1Is(code, name);             \
        return ucsInRanges(kCat##cat, code) ? 1 : 0;                                     \
    }
OSTREL_UCS_CATS(OSTREL_DEFINE_CAT)
#undef OSTREL_DEFINE_CAT

}  // extern "C"

namespace ostrel {
namespace {

#define OSTREL_BLOCK_ROW(name, fn, lo1, hi1, lo2, hi2) {name, xmlUCSIs##fn},
constexpr UcsRow kBlockRows[] = {OSTREL_UCS_BLOCKS(OSTREL_BLOCK_ROW)};
#undef OSTREL_BLOCK_ROW
#define OSTREL_CAT_ROW(name, cat) {name, xmlUCSIsCat##cat},
constexpr UcsRow kCatRows[] = {OSTREL_UCS_CATS(OSTREL_CAT_ROW)};
#undef OSTREL_CAT_ROW

static_assert(sizeof(kBlockRows) / sizeof(kBlockRows[0]) == 128);
static_assert(sizeof(kCatRows) / sizeof(kCatRows[0]) == 36);

// Bisection over a table sorted in strcmp order; nullptr when absent.
template <size_t N>
const UcsRow *lookup(const UcsRow (&rows)[N], const char *name) {
    if (!name) return nullptr;
    int low = 0, high = static_cast<int>(N) - 1;
    while (high >= low) {
        int mid = (low + high) / 2;
        int cmp = std::strcmp(name, rows[mid].name);
        if (cmp == 0) return &rows[mid];
        if (cmp < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

}  // namespace
}  // namespace ostrel

extern "C" {

int xmlUCSIsBlock(int code, const char *block) {
    const UcsRow *row = lookup(kBlockRows, block);
    return row ? row->fn(code) : -1;
}

int xmlUCSIsCat(int code, const char *cat) {
    const UcsRow *row = lookup(kCatRows, cat);
    return row ? row->fn(code) : -1;
}

}  // extern "C"
