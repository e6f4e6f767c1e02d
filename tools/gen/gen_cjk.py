#!/usr/bin/env python3
"""Generates src/io/cjk_tables.inc: the tables of the built-in multi-byte
East Asian converters (Shift_JIS, EUC-JP, GBK, GB18030, Big5, EUC-KR;
ISO-2022-JP reuses the JIS X 0208 rows of EUC-JP).

The mappings come from Python's own codec tables (shift_jis, euc_jp, gbk,
gb18030, big5, euc_kr), which are generated from the published mapping
files of those standards.

Layout, per encoding:
- single[128]: code point of a byte 0x80-0xFF that stands alone (Shift_JIS
  half-width katakana), 0 otherwise.
- a two-byte forward table: rows lead_min..lead_max, columns
  trail_min..trail_max, each cell the code point (0: undefined).  EUC-JP
  also has a second table for the three-byte JIS X 0212 form 8F xx yy.
- a reverse table for the BMP: index[256] gives the page of a code point's
  high byte (0: the empty page), pages are 256 cells each.  A cell holds 0
  (no mapping), 0x01-0xFF (one byte), 0x0100-0x7FFF (EUC-JP only: 8F
  followed by the cell's two bytes with their high bits set) or 0x8000 and
  above (two bytes, high byte first).
- GB18030 only: the four-byte BMP sequences as ranges of (linear index,
  first code point, count), where the linear index of b1 b2 b3 b4 is
  ((b1-0x81)*10 + (b2-0x30))*1260 + (b3-0x81)*10 + (b4-0x30); the planes
  above the BMP follow linearly from index 189000 (90 30 81 30 = U+10000).

Usage: gen_cjk.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "src", "io", "cjk_tables.inc")

# (C stem, codec, lead range, trail range)
ENCODINGS = [
    ("ShiftJis", "shift_jis", (0x81, 0xFC), (0x40, 0xFC)),
    ("EucJp", "euc_jp", (0x8E, 0xFE), (0xA1, 0xFE)),
    ("Gbk", "gbk", (0x81, 0xFE), (0x40, 0xFE)),
    ("Gb18030", "gb18030", (0x81, 0xFE), (0x40, 0xFE)),
    ("Big5", "big5", (0x81, 0xFE), (0x40, 0xFE)),
    ("EucKr", "euc_kr", (0x81, 0xFE), (0xA1, 0xFE)),
]


def decode(b, codec):
    try:
        s = b.decode(codec)
    except UnicodeDecodeError:
        return None
    if len(s) != 1:
        return None
    return ord(s)


def single_table(codec):
    out = []
    for b in range(0x80, 0x100):
        cp = decode(bytes([b]), codec)
        assert cp is None or cp <= 0xFFFF
        out.append(cp or 0)
    return out


def two_byte(codec, leads, trails, prefix=b""):
    rows = []
    lo, hi = leads
    used_lo, used_hi = None, None
    for lead in range(lo, hi + 1):
        row = []
        for trail in range(trails[0], trails[1] + 1):
            cp = decode(prefix + bytes([lead, trail]), codec)
            if cp is not None and cp > 0xFFFF:
                cp = None
            row.append(cp or 0)
        if any(row):
            used_lo = lead if used_lo is None else used_lo
            used_hi = lead
        rows.append(row)
    # Trim unused leading and trailing rows.
    rows = rows[used_lo - lo:used_hi - lo + 1]
    return (used_lo, used_hi), rows


def linear(b):
    return ((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 1260 + (b[2] - 0x81) * 10 + (b[3] - 0x30)


def reverse(codec, single, leads, trails, rows, three):
    cells = {}
    ranges = []
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp < 0xE000:
            continue
        try:
            b = chr(cp).encode(codec)
        except UnicodeEncodeError:
            continue
        # Only mappings that decode back (the codecs fold a few characters
        # one way, such as U+00A5 onto 5C in shift_jis).
        if decode(b, codec) != cp:
            continue
        # euc_kr also composes the hangul syllables outside KS X 1001 from
        # eight-byte jamo sequences; those are not part of the tables.
        if len(b) > 4 or (len(b) == 4 and codec != "gb18030"):
            continue
        if len(b) == 1:
            assert single[b[0] - 0x80] == cp, (codec, hex(cp))
            cells[cp] = b[0]
        elif len(b) == 2:
            assert rows[b[0] - leads[0]][b[1] - trails[0]] == cp, (codec, hex(cp))
            cells[cp] = (b[0] << 8) | b[1]
        elif len(b) == 3:
            assert b[0] == 0x8F
            (tl, _), trows = three
            assert trows[b[1] - tl][b[2] - 0xA1] == cp, (codec, hex(cp))
            cells[cp] = ((b[1] & 0x7F) << 8) | (b[2] & 0x7F)
        else:
            assert len(b) == 4 and codec == "gb18030", (codec, hex(cp))
            L = linear(b)
            if ranges and ranges[-1][0] + ranges[-1][2] == L and ranges[-1][1] + ranges[-1][2] == cp:
                ranges[-1][2] += 1
            else:
                ranges.append([L, cp, 1])
    index = [0] * 256
    pages = [[0] * 256]
    for hi in range(256):
        page = [cells.get((hi << 8) | lo, 0) for lo in range(256)]
        if any(page):
            index[hi] = len(pages)
            pages.append(page)
    return index, pages, ranges


def c_array(values, per_line, fmt):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def main():
    parts = ["// Generated by tools/gen/gen_cjk.py; do not edit.\n"
             "// Tables of the multi-byte East Asian converters (see the script for\n"
             "// the layout and the source of the mappings).\n"]
    records = []
    for stem, codec, leads, trails in ENCODINGS:
        single = single_table(codec)
        (lo, hi), rows = two_byte(codec, leads, trails)
        three = None
        if codec == "euc_jp":
            three = two_byte(codec, (0xA1, 0xFE), (0xA1, 0xFE), b"\x8f")
        index, pages, ranges = reverse(codec, single, (lo, hi), trails, rows, three)
        flat = [c for r in rows for c in r]
        parts.append("constexpr uint16_t k%s_single[128] = {\n%s\n};\n" % (stem, c_array(single, 8, "0x%04X")))
        parts.append("constexpr uint16_t k%s_two[%d] = {\n%s\n};\n" % (stem, len(flat), c_array(flat, 12, "0x%04X")))
        three_ref = "{0, 0, 0, 0, nullptr}"
        if three:
            (tl, th), trows = three
            tflat = [c for r in trows for c in r]
            parts.append("constexpr uint16_t k%s_three[%d] = {\n%s\n};\n" % (stem, len(tflat), c_array(tflat, 12, "0x%04X")))
            three_ref = "{0x%02X, 0x%02X, 0xA1, 0xFE, k%s_three}" % (tl, th, stem)
        parts.append("constexpr uint16_t k%s_index[256] = {\n%s\n};\n" % (stem, c_array(index, 16, "%d")))
        pflat = [c for p in pages for c in p]
        parts.append("constexpr uint16_t k%s_pages[%d] = {\n%s\n};\n" % (stem, len(pflat), c_array(pflat, 12, "0x%04X")))
        ranges_ref = "nullptr, 0"
        if ranges:
            parts.append("constexpr Gb18030Range k%s_ranges[%d] = {\n%s\n};\n" % (
                stem, len(ranges), "\n".join("    {%d, 0x%04X, %d}," % tuple(r) for r in ranges)))
            ranges_ref = "k%s_ranges, %d" % (stem, len(ranges))
        records.append("constexpr CjkTable k%sTable = {k%s_single, {0x%02X, 0x%02X, 0x%02X, 0x%02X, k%s_two}, %s,\n"
                       "                                  k%s_index, k%s_pages, %s};\n"
                       % (stem, stem, lo, hi, trails[0], trails[1], stem, three_ref, stem, stem, ranges_ref))
    parts.extend(records)
    with open(OUT, "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
