#!/usr/bin/env python3
"""Prints ratio tables from Google Benchmark JSON output (--benchmark_out).

    ratios.py parse.json [xpath.json] [--save save.json] [--memory memory.jsonl]

parse.json comes from bench_parse_bench: benchmarks BM_<Engine>/<i> with
the corpus in the label and bytes_per_second.  One row per corpus, MB/s
per engine, then our paths against each peer and the ceilings, and the
push parser against the memory parse.

save.json comes from bench_save_bench: BM_OstrelSave/<i> and
BM_PugixmlSave/<i>, output bytes per second, one row per corpus.

memory.jsonl holds one JSON object per line from bench/probe/rss_probe
(modes tree, pugixml, stream): peak and retained resident memory of a
parsed tree against the floor its records and texts need, and the peak of
the streaming run.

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
    engines = [("BM_OstrelTree", "ostrel tree"), ("BM_OstrelPush", "ostrel push tree"),
               ("BM_OstrelSax2", "ostrel SAX2"),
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
             ("BM_OstrelTree", "BM_CeilingMemchr", "tree / memchr"),
             ("BM_OstrelTree", "BM_CeilingMemcpy", "tree / memcpy"),
             ("BM_OstrelPush", "BM_OstrelTree", "push / memory tree")]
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


def save_table(runs):
    args = sorted({k[1] for k in runs if k[0] == "BM_OstrelSave"}, key=int)
    mbs = lambda r: r["bytes_per_second"] / 1e6
    print("| corpus | ostrel xmlDocDumpMemory MB/s | pugixml save MB/s | ostrel / pugixml |")
    print("|---|---|---|---|")
    for a in args:
        o, p = runs[("BM_OstrelSave", a)], runs.get(("BM_PugixmlSave", a))
        print("| %s | %.0f | %s | %s |" % (o.get("label", a), mbs(o),
                                           "%.0f" % mbs(p) if p else "-",
                                           "%.2f" % (mbs(o) / mbs(p)) if p else "-"))
    for k in sorted(k for k in runs if k[0] == "BM_SaveToMemory"):
        r = runs[k]
        print("| built tree, %s | %.0f | - | - |" % (r.get("label", k[1]), mbs(r)))
    print()


def memory_tables(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                rows.append(json.loads(line))
    mb = lambda kb: kb / 1024.0
    trees = [r for r in rows if r["mode"] == "tree"]
    pugi = {r["file"]: r for r in rows if r["mode"] == "pugixml"}
    if trees:
        print("| corpus | input MB | floor MB | tree peak MB | tree retained MB | "
              "peak / floor | peak / input | pugixml peak MB | tree faults / MB | "
              "pugixml faults / MB |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for r in trees:
            name = r["file"].rsplit("/", 1)[-1].rsplit(".", 1)[0]
            floor = r["floor_bytes"] / 1048576.0
            p = pugi.get(r["file"])
            inmb = r["input_bytes"] / 1048576.0
            per = lambda row: ("%.0f" % (row["faults"] / inmb)) if row and "faults" in row else "-"
            print("| %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.1f | %s | %s | %s |" % (
                name, inmb, floor, mb(r["peak_kb"]),
                mb(r["retained_kb"]), mb(r["peak_kb"]) / floor,
                r["peak_kb"] * 1024.0 / r["input_bytes"],
                "%.1f" % mb(p["peak_kb"]) if p else "-", per(r), per(p)))
        print()
        print("Floor terms (sizeof(xmlNode) = %d, sizeof(xmlAttr) = %d):" % (
            trees[0]["sizeof_node"], trees[0]["sizeof_attr"]))
        print()
        print("| corpus | nodes | attributes | namespace records | text bytes | name bytes |")
        print("|---|---|---|---|---|---|")
        for r in trees:
            name = r["file"].rsplit("/", 1)[-1].rsplit(".", 1)[0]
            print("| %s | %d | %d | %d | %d | %d |" % (name, r["nodes"], r["attrs"],
                                                      r["ns_decls"], r["text_bytes"],
                                                      r["name_bytes"]))
        print()
    for r in rows:
        if r["mode"] == "stream":
            print("Streaming: %.2f GB of generated records through the push parser to empty "
                  "SAX2 handlers in 64 KiB chunks: %s, peak resident %.1f MB (whole process), "
                  "%.1f s, %d MB/s including the generator." % (
                      r["input_bytes"] / 1e9, "well-formed" if r["ok"] else "FAILED",
                      mb(r["peak_kb"]), r["seconds"], r["mb_per_s"]))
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
    opts, pos = {}, []
    it = iter(argv[1:])
    for a in it:
        if a in ("--save", "--memory"):
            opts[a] = next(it, None)
        else:
            pos.append(a)
    if not pos:
        print(__doc__, file=sys.stderr)
        return 2
    argv = [argv[0]] + pos
    ctx, runs = load(argv[1])
    print("Machine: %s CPUs at %s MHz, %s, Google Benchmark library build %s" % (
        ctx.get("num_cpus"), ctx.get("mhz_per_cpu"), ctx.get("date"),
        ctx.get("library_build_type")))
    print()
    parse_table(runs)
    if opts.get("--save"):
        _, sruns = load(opts["--save"])
        save_table(sruns)
    if len(argv) > 2:
        _, xruns = load(argv[2])
        xpath_table(xruns)
    if opts.get("--memory"):
        memory_tables(opts["--memory"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
