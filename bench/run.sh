#!/bin/sh
# Generates the corpora and runs the parse, save and XPath benchmarks of a
# Release build and the memory probe, then prints the ratio tables.
# `make bench` calls it.
#
#   bench/run.sh BUILD_DIR [extra Google Benchmark flags...]
#
# CORPUS_MB sets the size of each corpus (default 20).  STREAM_1G=1 adds
# the streaming run: 1 GiB of generated input through the push parser to
# SAX2 handlers, measuring the process's peak resident memory (a minute
# or more).  The JSON results are left in BUILD_DIR/bench-results/.
set -e
build=${1:?usage: bench/run.sh BUILD_DIR [benchmark flags]}
shift
here=$(cd "$(dirname "$0")" && pwd)
corpus="$build/corpus"
out="$build/bench-results"
mkdir -p "$out"
python3 "$here/../tools/gen/gen_corpus.py" "$corpus" --size-mb "${CORPUS_MB:-20}"
export OSTREL_CORPUS_DIR="$corpus"
for b in parse save xpath; do
    "$build/bench/bench_${b}_bench" --benchmark_out="$out/$b.json" \
        --benchmark_out_format=json "$@"
done
# Memory: one process per measurement, so each peak is its own.
: > "$out/memory.jsonl"
for c in records prose attributes namespaces utf16 dtd; do
    "$build/bench/rss_probe" tree "$corpus/$c.xml" >> "$out/memory.jsonl"
    "$build/bench/rss_probe" pugixml "$corpus/$c.xml" >> "$out/memory.jsonl" 2>/dev/null || true
done
if [ "${STREAM_1G:-0}" != 0 ]; then
    "$build/bench/rss_probe" stream 1073741824 >> "$out/memory.jsonl"
fi
python3 "$here/ratios.py" "$out/parse.json" "$out/xpath.json" --save "$out/save.json" \
    --memory "$out/memory.jsonl"
