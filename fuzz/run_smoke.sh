#!/bin/sh
# Short fuzzing run of every harness: builds the harnesses with clang (ASan,
# UBSan, libFuzzer), then runs each one over its seed corpus and on for a
# few seconds of mutation.  Any crash, sanitizer report, leak, broken
# promise or hang fails the run; the offending input is left in the output
# directory.  Without clang or its libFuzzer runtime it says so and skips.
# Warnings are not errors here: the g++ build of `make test` polices them,
# and clang's own extra warnings must not stop the fuzzing.
#
# usage: fuzz/run_smoke.sh [seconds per harness] [build dir]
#   FUZZ_JOBS   build parallelism (default: nproc)
#   FUZZ_ARGS   extra libFuzzer arguments (e.g. -workers=2 -jobs=2)
#   MAX_LEN     largest input of the parser harnesses (default 1048576)
set -u
cd "$(dirname "$0")/.."
SECS=${1:-8}
BUILD=${2:-build-fuzz}
JOBS=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
CXX_FUZZ=${CXX_FUZZ:-clang++}
CC_FUZZ=${CC_FUZZ:-clang}

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
    > "$probe/p.cpp"
if ! command -v "$CXX_FUZZ" >/dev/null 2>&1; then
    echo "fuzz-smoke: skipped: $CXX_FUZZ not found (install clang and libclang-rt-14-dev)"
    exit 0
fi
if ! "$CXX_FUZZ" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
    echo "fuzz-smoke: skipped: $CXX_FUZZ cannot link libFuzzer (install libclang-rt-14-dev)"
    exit 0
fi

mkdir -p "$BUILD"
CC=$CC_FUZZ CXX=$CXX_FUZZ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_FUZZ=ON -DOSTREL_WERROR=OFF -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF \
    -DOSTREL_BUILD_TOOLS=OFF >"$BUILD/configure.log" 2>&1 \
    || { cat "$BUILD/configure.log"; echo "fuzz-smoke: configure failed"; exit 1; }
cmake --build "$BUILD" --target fuzz -j "$JOBS" || { echo "fuzz-smoke: build failed"; exit 1; }

out="$BUILD/smoke"
rm -rf "$out"
mkdir -p "$out"

# The parser harnesses read inputs up to MAX_LEN bytes (default 1 MiB, past
# every window and buffer size of the reading code), and start from large
# generated documents besides the committed seeds: constructs that straddle
# those sizes, multi-byte characters and line ends at chunk edges.  The
# header bytes are each harness's: parse reads memory, then push in 64-byte
# chunks with save and re-read; differential pushes in chunks up to 64 KiB
# and up to 7 bytes.
MAX_LEN=${MAX_LEN:-1048576}
seeds="$out/seeds"
gen_seeds() {  # harness, header...
    h=$1
    shift
    args=""
    for p in "$@"; do args="$args --fuzz-prefix $p"; done
    # shellcheck disable=SC2086
    python3 tools/gen/gen_differential.py "$seeds/$h" $args --min-bytes 60000 \
        --max-bytes "$MAX_LEN" >/dev/null || { echo "fuzz-smoke: seed generation failed"; exit 1; }
}
gen_seeds parse 000000 03003f
gen_seeds differential 00070102 00030201
gen_seeds relaxng 01
passed=0
failed=0
for exe in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    surface=${exe##*/fuzz_}
    # New inputs go to a scratch corpus; the committed seeds stay as they are.
    mkdir -p "$out/$surface.corpus"
    cat fuzz/xml.dict > "$out/$surface.dict"
    [ -f "fuzz/$surface.dict" ] && cat "fuzz/$surface.dict" >> "$out/$surface.dict"
    extra=""
    if [ -d "$seeds/$surface" ]; then
        extra="-max_len=$MAX_LEN"
    fi
    # shellcheck disable=SC2086
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$exe" -max_total_time="$SECS" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1 \
           -dict="$out/$surface.dict" -artifact_prefix="$out/$surface-" $extra ${FUZZ_ARGS:-} \
           "$out/$surface.corpus" "fuzz/corpus/$surface" ${extra:+"$seeds/$surface"} \
           >"$out/$surface.log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$surface.log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$surface.log")
        echo "fuzz_$surface: clean, ${runs:-?} runs, ${speed:-?} exec/s"
        passed=$((passed + 1))
    else
        tail -n 60 "$out/$surface.log"
        echo "fuzz_$surface: FAILED (log and input under $out)"
        failed=$((failed + 1))
    fi
done
echo "fuzz-smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
