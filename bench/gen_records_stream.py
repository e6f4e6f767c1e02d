#!/usr/bin/env python3
"""Writes a records document of about N MiB (default 1024) to standard
output, for streaming runs such as

    python3 bench/gen_records_stream.py | ostrel validate --relaxng bench/relaxng_records.rng -

--bad appends one record that bench/relaxng_records.rng refuses."""
import argparse
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--mib", type=int, default=1024)
    ap.add_argument("--bad", action="store_true")
    a = ap.parse_args()
    out = sys.stdout.buffer
    out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<records>\n')
    cities = [b"Oslo", b"Lyon", b"Porto", b"Graz"]
    target, size, i, chunk = a.mib << 20, 0, 0, []
    while size < target:
        rec = (b'  <record id="r%d" kind="%s">\n    <name>name %d</name>\n    <price>%d.%02d</price>\n'
               b'    <qty>%d</qty>\n    <city>%s</city>\n    <note>lorem ipsum dolor sit amet %d</note>\n'
               b'  </record>\n') % (i, b"abc"[i % 3:i % 3 + 1], i, i % 1000, i % 100, i % 50, cities[i % 4], i)
        chunk.append(rec)
        size += len(rec)
        i += 1
        if len(chunk) == 10000:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
    if a.bad:
        out.write(b'  <record id="bad" kind="z"><name/><price>x</price><qty>1</qty><city>c</city><note/></record>\n')
    out.write(b"</records>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
