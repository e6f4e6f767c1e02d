#!/usr/bin/env python3
"""Writes the corpus of the parser's differential test.

Every document is read through every entry point of the parser (and by
expat); the documents are built so that their constructs end just before,
at and just after each size the reading code works in:

    80, 250, 300, 500       kept-behind bytes, the window chunk, the text
                            delivery and push text wait, the shrink trigger
    1024                    the text scanner's far-from-end distance
    4000, 4096, 8192, 16000 stream reads, buffer sizes, the largest read
    65536                   the largest push chunk
    50000                   the name length limit (".limit" documents, where
                            only the parser's own entry points must agree)

Each boundary B gives lengths B-1, B and B+1 of: attribute values (followed
by another attribute, whose value is the one that went missing), element
names, text runs, CDATA sections, comments and PIs; multi-byte UTF-8
characters (2, 3 and 4 bytes) that start at every offset around B; CR LF
pairs and lone CRs at B.  Besides: elements with 1 to 100,000 attributes,
entities and character references in content and values, UTF-16 LE and BE
with and without a byte order mark, deep nesting, and a few large mixed
documents that cross every window many times.

The output is deterministic (a fixed-seed generator of our own):

    gen_differential.py OUTDIR [--long]
    gen_differential.py OUTDIR --fuzz-prefix HEX [--fuzz-prefix HEX] \
        [--min-bytes N] [--max-bytes N]

--long adds bigger sizes (documents of several MB, 10x the counts).
--fuzz-prefix writes fuzz seeds instead: each document (of the sizes
asked for) after the harness's header bytes, once per prefix.
Files named *.limit.xml exceed a limit of the parser on purpose.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_corpus import Rng  # noqa: E402  (the benchmark corpora's generator)

BOUNDARIES = [16, 80, 250, 300, 500, 1024, 4000, 4096, 8192, 16000, 65536]
MULTI = ["\u00e9", "\u20ac", "\U0001f600"]  # 2, 3 and 4 bytes in UTF-8


def fill(n, alphabet="abcdefghij"):
    """n ASCII characters (bytes) of a repeating pattern."""
    return (alphabet * (n // len(alphabet) + 1))[:n]


def with_multi(n, ch, at):
    """n bytes of text whose multi-byte character ch starts at byte `at`."""
    b = len(ch.encode("utf-8"))
    at = max(0, min(at, n - b))
    return fill(at) + ch + fill(max(0, n - at - b), "klmnopqrst")


class Writer:
    def __init__(self, out, prefixes=None, min_bytes=0, max_bytes=None):
        self.out = out
        self.count = 0
        self.prefixes = prefixes  # fuzz seeds: header bytes, one seed each
        self.min_bytes = min_bytes
        self.max_bytes = max_bytes

    def put(self, name, text, encoding="utf-8", bom=False):
        data = text.encode(encoding)
        if bom:
            data = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}[encoding] + data
        if len(data) < self.min_bytes or (self.max_bytes and len(data) > self.max_bytes):
            return
        for i, prefix in enumerate(self.prefixes or [b""]):
            suffix = ".xml" if self.prefixes is None else ".%d.seed" % i
            with open(os.path.join(self.out, name + suffix), "wb") as f:
                f.write(prefix + data)
            self.count += 1


def lengths(b):
    return [b - 1, b, b + 1]


def gen(w, long_run):
    pad_variants = ["", "<!-- pad -->\n"]
    for b in BOUNDARIES:
        for n in lengths(b):
            for pi, pad in enumerate(pad_variants):
                tag = "b%d_n%d_p%d" % (b, n, pi)
                w.put("attr_" + tag, pad + '<e d="%s" f="VALUE"/>' % fill(n))
                w.put("text_" + tag, pad + "<e>%s</e>" % fill(n))
            w.put("cdata_b%d_n%d" % (b, n), "<e><![CDATA[%s]]></e>" % fill(n))
            w.put("comment_b%d_n%d" % (b, n), "<e><!--%s--></e>" % fill(n))
            w.put("pi_b%d_n%d" % (b, n), "<e><?p %s?></e>" % fill(n))
            name = "n" + fill(n - 1)
            suffix = ".limit" if n > 50000 else ""
            w.put("name_b%d_n%d%s" % (b, n, suffix), '<%s f="VALUE">t</%s>' % (name, name))
            # Line ends at the boundary, in text and in a value.
            w.put("crlf_b%d_n%d" % (b, n), "<e>%s\r\nx\ry\r\n</e>" % fill(n - 4))
            w.put("cr_b%d_n%d" % (b, n), '<e a="%s\r\n\rz">%s\r</e>' % (fill(n - 8), fill(n)))
        # Multi-byte characters at every offset around the boundary.
        for k, ch in enumerate(MULTI):
            for off in range(-4, 4):
                at = b + off - 3  # the document's prefix "<e>" is three bytes
                if at < 0:
                    continue
                tag = "b%d_c%d_o%d" % (b, k, off)
                w.put("mbtext_" + tag, "<e>%s</e>" % with_multi(b + 8, ch, at))
                w.put("mbattr_" + tag,
                      '<e d="%s" f="V%s"/>' % (with_multi(b + 8, ch, at - 3), ch))
                w.put("mbcdata_" + tag, "<e><![CDATA[%s]]></e>" % with_multi(b + 8, ch, at - 9))
    # Many attributes on one element.
    counts = [1, 7, 8, 9, 10, 11, 12, 54, 55, 56, 100, 1000, 100000]
    if long_run:
        counts.append(1000000)
    for n in counts:
        atts = " ".join('a%d="v%d"' % (i, i) for i in range(n))
        # A start tag longer than the 10 MB look-up limit is refused.
        suffix = ".limit" if len(atts) > 10000000 else ""
        w.put("manyattrs_%d%s" % (n, suffix), "<e %s/>" % atts)
    # Many namespace declarations and prefixed attributes.
    for n in [1, 8, 9, 100, 5000]:
        decls = " ".join('xmlns:p%d="urn:p%d"' % (i, i) for i in range(n))
        atts = " ".join('p%d:a="%d"' % (i, i) for i in range(n))
        w.put("nsattrs_%d" % n, "<p0:e %s %s><p%d:c/></p0:e>" % (decls, atts, n - 1))
    # Entities and character references.
    dtd = ('<!DOCTYPE e [\n<!ENTITY s "short">\n<!ENTITY l "%s">\n'
           '<!ENTITY n "&s; and &#x20AC; &#233;">\n'
           '<!ATTLIST e def CDATA "dflt" tok NMTOKENS #IMPLIED>\n]>\n')
    for b in [250, 300, 4096, 8192]:
        for n in lengths(b):
            body = "&s;%s&l;&#38;&amp;&#x1F600;&n;&lt;" % fill(n)
            w.put("ent_b%d_n%d" % (b, n),
                  (dtd % fill(b)) + '<e a="%s&s;&l;&#xA;&#9;&#233;" tok="  x   y  ">%s</e>'
                  % (fill(n), body))
    # UTF-16 with and without a byte order mark.
    for b in [80, 250, 4000, 8192]:
        for n in lengths(b):
            text = '<?xml version="1.0" encoding="UTF-16"?><e a="%s\u20ac">%s\U0001f600%s</e>' % (
                fill(n), fill(n), fill(n, "xyz\r\n"))
            for enc in ["utf-16-le", "utf-16-be"]:
                for bom in [True, False]:
                    if not bom:
                        t = text.replace("UTF-16", "UTF-16LE" if enc == "utf-16-le" else "UTF-16BE")
                    else:
                        t = text
                    w.put("utf16_%s_bom%d_b%d_n%d" % (enc[-2:], int(bom), b, n), t, enc, bom)
    # Deep nesting, up to the depth limit and past it.
    for d in [100, 256, 257, 258]:
        suffix = ".limit" if d > 257 else ""
        w.put("deep_%d%s" % (d, suffix), "<d>" * d + "x" + "</d>" * d)
    # Large mixed documents that cross every window many times.
    rng = Rng(0x5EED)
    sizes = [300000, 900000, 1200000] + ([6000000] if long_run else [])
    for size in sizes:
        parts = ["<?xml version='1.0'?>\n<root xmlns:q='urn:q'>\n"]
        total = 0
        while total < size:
            k = rng.below(8)
            ln = 1 + rng.below(900)
            if k == 0:
                s = '<item id="%d" v="%s" q:w="%s\u00e9"/>\r\n' % (total, fill(ln), fill(ln % 97))
            elif k == 1:
                s = "<p>%s \u20ac%s\r\n%s</p>\n" % (fill(ln), fill(ln % 13), fill(ln % 29))
            elif k == 2:
                s = "<![CDATA[%s\r\n\U0001f600]]>" % fill(ln)
            elif k == 3:
                s = "<!--%s-->\n" % fill(ln)
            elif k == 4:
                s = "<?t %s?>\r" % fill(ln)
            elif k == 5:
                s = "<q:x a='&amp;&#x20AC;%s'>&lt;%s&gt;</q:x>" % (fill(ln), fill(ln))
            elif k == 6:
                s = "\n" + " " * ln
            else:
                s = "<e%s>%s</e%s>" % (fill(ln % 40 + 1), fill(ln), fill(ln % 40 + 1))
            parts.append(s)
            total += len(s)
        parts.append("</root>\n")
        w.put("mixed_%d" % size, "".join(parts))
    if long_run:
        for b in [1 << 20, 4 << 20]:
            for n in lengths(b):
                w.put("long_attr_%d" % n, '<e d="%s" f="VALUE"/>' % fill(n))
                w.put("long_text_%d" % n, "<e>%s</e>" % with_multi(n, "\u20ac", n - 2))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--long", action="store_true")
    ap.add_argument("--fuzz-prefix", action="append", metavar="HEX",
                    help="write fuzz seeds: each document after these header bytes "
                         "(repeatable: one seed per prefix)")
    ap.add_argument("--min-bytes", type=int, default=0, help="skip smaller documents")
    ap.add_argument("--max-bytes", type=int, default=None, help="skip larger documents")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    for f in os.listdir(a.outdir):
        if f.endswith(".xml") or f.endswith(".seed"):
            os.remove(os.path.join(a.outdir, f))
    prefixes = [bytes.fromhex(h) for h in a.fuzz_prefix] if a.fuzz_prefix else None
    w = Writer(a.outdir, prefixes, a.min_bytes, a.max_bytes)
    gen(w, a.long)
    print("%d documents in %s" % (w.count, a.outdir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
