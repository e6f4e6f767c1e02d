#!/usr/bin/env python3
"""Writes the benchmark corpora: six generated XML documents.

    records.xml      data-oriented records (the XPath benchmarks read it too)
    prose.xml        paragraphs of text with inline markup and entity refs
    attributes.xml   empty elements carrying many attributes each
    namespaces.xml   elements and attributes under many prefixes, with
                     declarations at several depths
    utf16.xml        the prose document in UTF-16LE with a byte order mark
    dtd.xml          an internal DTD whose general entities are referenced
                     in most texts and attribute values and whose attribute
                     defaults apply to most elements
    deep.xml         chains of nested sections, 50 to 250 levels deep,
                     each level with an attribute and a little text

The output is deterministic: a fixed-seed generator of our own (not the
random module, whose sequences may change between Python versions), so
the same size gives the same bytes everywhere.

    gen_corpus.py OUTDIR [--size-mb N] [--small]

--size-mb is the approximate size of each document (default 20); --small
writes about 1 MB each for quick runs and profiles.  The records document
always holds a whole number of records; its count is printed and also
written to OUTDIR/records.count for the XPath benchmark's check.
"""
import argparse
import os
import sys


class Rng:
    """xorshift64*: small, fast enough, and stable across Python versions."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s >> 12)
        s ^= (s << 25) & 0xFFFFFFFFFFFFFFFF
        s ^= (s >> 27)
        self.s = s
        return (s * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        return (self.next() >> 11) % n

    def pick(self, seq):
        return seq[self.below(len(seq))]


WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do "
         "eiusmod tempor incididunt ut labore et dolore magna aliqua enim ad "
         "minim veniam quis nostrud exercitation ullamco laboris nisi aliquip "
         "ex ea commodo consequat duis aute irure in reprehenderit voluptate "
         "velit esse cillum eu fugiat nulla pariatur excepteur sint occaecat "
         "cupidatat non proident sunt culpa qui officia deserunt mollit anim "
         "id est laborum").split()
# A few non-ASCII words so the text is not pure ASCII (UTF-8, 2 and 3 bytes).
WORDS += ["café", "naïve", "Ærø", "straße", "日本語", "€uro"]

CITIES = ["Oslo", "Lyon", "Porto", "Graz", "Turku", "Gent", "Brno", "Cork"]
KINDS = ["a", "b", "c"]


def words(rng, n):
    return " ".join(rng.pick(WORDS) for _ in range(n))


def write_until(path, target, head, tail, chunk, encoding="utf-8"):
    """Writes head, then chunk(i) for i = 0, 1, ... until target bytes of
    output, then tail.  Returns the number of chunks."""
    width = 2 if encoding.startswith("utf-16") else 1
    parts = [head]
    size = len(head.encode()) * width
    i = 0
    while size < target:
        c = chunk(i)
        parts.append(c)
        size += len(c.encode()) if width == 1 else len(c.encode("utf-16-le"))
        i += 1
    parts.append(tail)
    with open(path, "w", encoding=encoding, newline="\n") as f:
        f.write("".join(parts))
    return i


def records(path, target):
    rng = Rng(0x5EED0001)

    def rec(i):
        kind = KINDS[i % 3]
        price = "%d.%02d" % (rng.below(1000), rng.below(100))
        qty = rng.below(50)
        city = rng.pick(CITIES)
        return ('  <record id="r%d" kind="%s">\n'
                '    <name>%s %d</name>\n'
                '    <price>%s</price>\n'
                '    <qty>%d</qty>\n'
                '    <city>%s</city>\n'
                '    <note>%s</note>\n'
                '  </record>\n') % (i, kind, rng.pick(WORDS), i, price, qty,
                                    city, words(rng, 3 + rng.below(6)))

    return write_until(path, target, '<?xml version="1.0" encoding="UTF-8"?>\n<records>\n',
                       "</records>\n", rec)


def prose(path, target, encoding="utf-8"):
    rng = Rng(0x5EED0002)
    inline = ["em", "b", "code", "a", "span"]
    ents = ["&amp;", "&lt;", "&gt;", "&quot;", "&#233;", "&#x2014;"]

    def para(i):
        out = ["<p>"]
        for _ in range(4 + rng.below(8)):
            r = rng.below(10)
            if r < 5:
                out.append(words(rng, 2 + rng.below(10)) + " ")
            elif r < 8:
                tag = rng.pick(inline)
                attr = ' href="#s%d"' % rng.below(500) if tag == "a" else ""
                out.append("<%s%s>%s</%s> " % (tag, attr, words(rng, 1 + rng.below(4)), tag))
            elif r < 9:
                out.append(rng.pick(ents) + " ")
            else:
                out.append("<em>%s <b>%s</b></em> " % (words(rng, 2), words(rng, 1)))
        out.append("</p>\n")
        if i % 20 == 0:
            return '<section id="s%d">\n<title>%s</title>\n%s</section>\n' % (
                i // 20, words(rng, 4), "".join(out))
        return "".join(out)

    # Python's "utf-16" codec writes the byte order mark, little-endian here.
    declared = "UTF-16" if encoding == "utf-16" else "UTF-8"
    return write_until(path, target,
                       '<?xml version="1.0" encoding="%s"?>\n<article lang="en">\n' % declared,
                       "</article>\n", para, encoding)


def utf16(path, target):
    """The prose document, encoded UTF-16LE with a BOM."""
    return prose(path, target, "utf-16")


def attributes(path, target):
    rng = Rng(0x5EED0003)
    names = ["id", "x", "y", "width", "height", "fill", "stroke", "opacity",
             "transform", "class", "style", "data-key", "data-value", "title",
             "lang", "role"]

    def item(i):
        n = 6 + rng.below(len(names) - 6)
        attrs = ['id="e%d"' % i]
        for name in names[1:n]:
            r = rng.below(4)
            if r == 0:
                v = str(rng.below(100000))
            elif r == 1:
                v = "%d.%d" % (rng.below(1000), rng.below(10))
            elif r == 2:
                v = words(rng, 1 + rng.below(3))
            else:
                v = "a&amp;b %d" % rng.below(100) if rng.below(8) == 0 else rng.pick(CITIES)
            q = "'" if rng.below(5) == 0 else '"'
            attrs.append("%s=%s%s%s" % (name, q, v, q))
        return "  <shape %s/>\n" % " ".join(attrs)

    return write_until(path, target, '<?xml version="1.0" encoding="UTF-8"?>\n<shapes>\n',
                       "</shapes>\n", item)


def namespaces(path, target):
    rng = Rng(0x5EED0004)
    spaces = [("dc", "http://purl.org/dc/elements/1.1/"),
              ("geo", "http://www.example.org/2003/geo/wgs84#"),
              ("inv", "urn:example:inventory:v2"),
              ("x", "http://example.com/ns/extensions/2024"),
              ("m", "urn:example:metadata")]
    fields = ["title", "creator", "date", "lat", "long", "sku", "count", "tag"]

    def entry(i):
        out = []
        # Every eighth entry redeclares a prefix locally, one a default namespace.
        if i % 8 == 0:
            p, u = rng.pick(spaces)
            out.append('  <inv:entry xmlns:%s="%s-%d" inv:id="%d">\n' % (p, u, i % 5, i))
        elif i % 8 == 4:
            out.append('  <inv:entry xmlns="urn:example:default:%d" inv:id="%d">\n' % (i % 3, i))
        else:
            out.append('  <inv:entry inv:id="%d">\n' % i)
        for _ in range(3 + rng.below(4)):
            p, _u = rng.pick(spaces)
            p2, _u2 = rng.pick(spaces)
            f = rng.pick(fields)
            out.append('    <%s:%s %s:ref="%d" m:src="s%d">%s</%s:%s>\n' % (
                p, f, p2, rng.below(10000), rng.below(50), words(rng, 1 + rng.below(3)), p, f))
        out.append("  </inv:entry>\n")
        return "".join(out)

    decls = " ".join('xmlns:%s="%s"' % s for s in spaces)
    return write_until(path, target,
                       '<?xml version="1.0" encoding="UTF-8"?>\n<inv:catalog %s>\n' % decls,
                       "</inv:catalog>\n", entry)


def dtd(path, target):
    """Products whose texts and attribute values lean on the internal
    subset: general entities (one nested in another) and defaulted
    attributes (CDATA defaults, a #FIXED one, an enumeration)."""
    rng = Rng(0x5EED0005)
    ents = [("co", "Example Trading Company"), ("addr", "12 Harbour Street, Porto"),
            ("st", "in stock"), ("ship", "shipped within two days by &co;"),
            ("eur", "&#8364;"), ("warn", "handle with care")]
    subset = "".join('<!ENTITY %s "%s">\n' % e for e in ents)
    subset += ("<!ATTLIST product status (active|retired) 'active'\n"
               "                  currency CDATA 'EUR'\n"
               "                  schema CDATA #FIXED 'v2'>\n"
               "<!ATTLIST desc lang CDATA 'en' kind CDATA 'plain'>\n"
               "<!ATTLIST price unit CDATA 'piece'>\n"
               "<!ATTLIST vendor ref CDATA '&co;'>\n")
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE catalog [\n%s]>\n'
            '<catalog>\n' % subset)
    names = [e[0] for e in ents if e[0] != "eur"]

    def product(i):
        status = ' status="retired"' if i % 10 == 0 else ""
        vendor = '<vendor/>' if i % 3 else '<vendor ref="%s &amp; &co;"/>' % rng.pick(CITIES)
        return ('  <product id="p%d"%s>\n'
                '    <name>%s %d from &co;</name>\n'
                '    <price>%d.%02d &eur;</price>\n'
                '    <desc>%s, &%s; &%s;</desc>\n'
                '    %s\n'
                '  </product>\n') % (i, status, rng.pick(WORDS), i, rng.below(1000),
                                      rng.below(100), words(rng, 2 + rng.below(5)),
                                      rng.pick(names), rng.pick(names), vendor)

    return write_until(path, target, head, "</catalog>\n", product)


def deep(path, target):
    rng = Rng(0x5EED0006)
    tags = ["section", "div", "part", "item"]

    def chain(i):
        depth = 50 + rng.below(200)
        out = []
        for d in range(depth):
            out.append('<%s n="%d">%s' % (tags[d % 4], d, rng.pick(WORDS)))
        for d in reversed(range(depth)):
            out.append('</%s>' % tags[d % 4])
        out.append("\n")
        return "".join(out)

    return write_until(path, target, '<?xml version="1.0" encoding="UTF-8"?>\n<doc>\n',
                       "</doc>\n", chain)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--size-mb", type=float, default=20.0)
    ap.add_argument("--small", action="store_true", help="about 1 MB per document")
    a = ap.parse_args()
    target = int((1.0 if a.small else a.size_mb) * 1024 * 1024)
    os.makedirs(a.outdir, exist_ok=True)
    for name, fn in (("records", records), ("prose", prose),
                     ("attributes", attributes), ("namespaces", namespaces),
                     ("utf16", utf16), ("dtd", dtd), ("deep", deep)):
        path = os.path.join(a.outdir, name + ".xml")
        n = fn(path, target)
        if name == "records":
            with open(os.path.join(a.outdir, "records.count"), "w") as f:
                f.write("%d\n" % n)
        print("%s: %d bytes, %d units" % (path, os.path.getsize(path), n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
