// Internal helpers shared by the Unicode predicates and the regexp engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {

// A closed range of code points.
struct UcsRange {
    uint32_t lo, hi;
};

// Whether code lies in a sorted array of disjoint ranges (bisection).
template <size_t N>
inline bool ucsInRanges(const UcsRange (&tab)[N], int code) {
    if (code < 0) return false;
    auto c = static_cast<uint32_t>(code);
    if (c < tab[0].lo || c > tab[N - 1].hi) return false;
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < tab[mid].lo)
            hi = mid;
        else if (c > tab[mid].hi)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

}  // namespace ostrel
