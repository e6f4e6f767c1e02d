#!/bin/sh
# Generates the corpora and runs the parse, save and XPath benchmarks of a
# Release build and the memory probe, then prints the ratio tables, once
# per corpus size.  `make bench` calls it.
#
#   bench/run.sh BUILD_DIR [extra Google Benchmark flags...]
#
# CORPUS_SIZES lists the sizes of the corpora in MB (default "20 100"; the
# older CORPUS_MB, when set, gives a single size).  Each size gets its own
# corpus directory and results.  The benchmarks of one size run in one
# process with their repetitions randomly interleaved (REPS, default 3,
# medians reported), so ours and the peers' share the machine's state.
# STREAM_1G=1 adds the streaming run: 1 GiB of generated input through the
# push parser to SAX2 handlers, measuring the process's peak resident
# memory (a minute or more).  The JSON results are left in
# BUILD_DIR/bench-results-<MB>/.
set -e
build=${1:?usage: bench/run.sh BUILD_DIR [benchmark flags]}
shift
here=$(cd "$(dirname "$0")" && pwd)
sizes=${CORPUS_SIZES:-${CORPUS_MB:-20 100}}
reps=${REPS:-3}
for mb in $sizes; do
    corpus="$build/corpus-$mb"
    out="$build/bench-results-$mb"
    mkdir -p "$out"
    python3 "$here/../tools/gen/gen_corpus.py" "$corpus" --size-mb "$mb"
    export OSTREL_CORPUS_DIR="$corpus"
    for b in parse save xpath; do
        "$build/bench/bench_${b}_bench" --benchmark_out="$out/$b.json" \
            --benchmark_out_format=json --benchmark_repetitions="$reps" \
            --benchmark_enable_random_interleaving=true "$@" > "$out/$b.txt"
    done
    # Memory: one process per measurement, so each peak is its own.
    : > "$out/memory.jsonl"
    for c in records prose attributes namespaces utf16 dtd deep; do
        "$build/bench/rss_probe" tree "$corpus/$c.xml" >> "$out/memory.jsonl"
        "$build/bench/rss_probe" pugixml "$corpus/$c.xml" >> "$out/memory.jsonl" 2>/dev/null || true
    done
    if [ "${STREAM_1G:-0}" != 0 ]; then
        "$build/bench/rss_probe" stream 1073741824 >> "$out/memory.jsonl"
    fi
    echo "## Corpora of $mb MB"
    echo
    python3 "$here/ratios.py" "$out/parse.json" "$out/xpath.json" --save "$out/save.json" \
        --memory "$out/memory.jsonl"
done
