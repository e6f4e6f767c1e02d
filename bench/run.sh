#!/bin/sh
# Generates the corpora and runs the parse and XPath benchmarks of a
# Release build, then prints the ratio tables.  `make bench` calls it.
#
#   bench/run.sh BUILD_DIR [extra Google Benchmark flags...]
#
# CORPUS_MB sets the size of each corpus (default 20); the JSON results
# are left in BUILD_DIR/bench-results/.
set -e
build=${1:?usage: bench/run.sh BUILD_DIR [benchmark flags]}
shift
here=$(cd "$(dirname "$0")" && pwd)
corpus="$build/corpus"
out="$build/bench-results"
mkdir -p "$out"
python3 "$here/../tools/gen/gen_corpus.py" "$corpus" --size-mb "${CORPUS_MB:-20}"
export OSTREL_CORPUS_DIR="$corpus"
"$build/bench/bench_parse_bench" --benchmark_out="$out/parse.json" \
    --benchmark_out_format=json "$@"
"$build/bench/bench_xpath_bench" --benchmark_out="$out/xpath.json" \
    --benchmark_out_format=json "$@"
python3 "$here/ratios.py" "$out/parse.json" "$out/xpath.json"
