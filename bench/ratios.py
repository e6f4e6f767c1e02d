#!/usr/bin/env python3
"""Prints ratio tables from Google Benchmark JSON output (--benchmark_out).

    ratios.py parse.json [xpath.json]

parse.json comes from bench_parse_bench: benchmarks BM_<Engine>/<i> with
the corpus in the label and bytes_per_second.  One row per corpus, MB/s
per engine, then our two paths against each peer and the ceilings.

xpath.json comes from bench_xpath_bench: BM_Ostrel/<i> and BM_Pugixml/<i>
with the query in the label.  One row per query: both times and the
ratio (ours / pugixml's; above 1 means we are slower).

With --benchmark_repetitions the median aggregate is used when present.
The tables are Markdown, ready for docs/performance.md.
"""
import json
import sys


def load(path):
    """{(family, arg): run} keeping medians when repetitions were run."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            print("skipped: %s: %s" % (b["name"], b.get("error_message", "")), file=sys.stderr)
            continue
        agg = b.get("aggregate_name")
        if agg and agg != "median":
            continue
        name = b.get("run_name", b["name"]).split("/")
        key = (name[0], name[1] if len(name) > 1 else "")
        if agg == "median" or key not in runs:
            runs[key] = b
    return data.get("context", {}), runs


def ms(run):
    t = run["real_time"]
    unit = run.get("time_unit", "ns")
    return t * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


def parse_table(runs):
    engines = [("BM_OstrelTree", "ostrel tree"), ("BM_OstrelSax2", "ostrel SAX2"),
               ("BM_Expat", "expat"), ("BM_Pugixml", "pugixml DOM"),
               ("BM_CeilingMemchr", "memchr '<'"), ("BM_CeilingMemcpy", "memcpy")]
    engines = [e for e in engines if any(k[0] == e[0] for k in runs)]
    args = sorted({k[1] for k in runs if k[0] == "BM_OstrelTree"}, key=int)
    mbs = lambda r: r["bytes_per_second"] / 1e6
    print("| corpus | " + " | ".join(e[1] + " MB/s" for e in engines) + " |")
    print("|---" * (len(engines) + 1) + "|")
    for a in args:
        row = [runs.get((e[0], a)) for e in engines]
        label = next((r.get("label", a) for r in row if r), a)
        print("| %s | %s |" % (label, " | ".join("%.0f" % mbs(r) if r else "-" for r in row)))
    print()
    pairs = [("BM_OstrelSax2", "BM_Expat", "SAX2 / expat"),
             ("BM_OstrelTree", "BM_Pugixml", "tree / pugixml"),
             ("BM_OstrelTree", "BM_Expat", "tree / expat"),
             ("BM_OstrelSax2", "BM_Pugixml", "SAX2 / pugixml"),
             ("BM_OstrelSax2", "BM_CeilingMemchr", "SAX2 / memchr"),
             ("BM_OstrelTree", "BM_CeilingMemchr", "tree / memchr")]
    pairs = [p for p in pairs if any(k[0] == p[1] for k in runs)]
    print("Throughput ratios (ours / theirs; below 1 means we are slower):")
    print()
    print("| corpus | " + " | ".join(p[2] for p in pairs) + " |")
    print("|---" * (len(pairs) + 1) + "|")
    for a in args:
        cells = []
        for ours, theirs, _ in pairs:
            o, t = runs.get((ours, a)), runs.get((theirs, a))
            r = mbs(o) / mbs(t) if o and t else None
            cells.append("-" if r is None else ("%.2f" % r if r >= 0.1 else "%.3f" % r))
        label = runs[("BM_OstrelTree", a)].get("label", a)
        print("| %s | %s |" % (label, " | ".join(cells)))
    print()


def xpath_table(runs):
    args = sorted({k[1] for k in runs if k[0] == "BM_Ostrel"}, key=int)
    print("| query | ostrel ms | pugixml ms | ostrel / pugixml time |")
    print("|---|---|---|---|")
    for a in args:
        o, p = runs[("BM_Ostrel", a)], runs.get(("BM_Pugixml", a))
        q = o.get("label", a).replace("|", "\\|")
        print("| `%s` | %.2f | %s | %s |" % (q, ms(o), "%.2f" % ms(p) if p else "-",
                                            "%.1f" % (ms(o) / ms(p)) if p else "-"))
    print()


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    ctx, runs = load(argv[1])
    print("Machine: %s CPUs at %s MHz, %s, Google Benchmark library build %s" % (
        ctx.get("num_cpus"), ctx.get("mhz_per_cpu"), ctx.get("date"),
        ctx.get("library_build_type")))
    print()
    parse_table(runs)
    if len(argv) > 2:
        _, xruns = load(argv[2])
        xpath_table(xruns)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
