# Thin wrapper over CMake.  `make demo` runs the tool on the bundled samples,
# `make test` builds with the sanitizers and runs the whole suite, then a
# short fuzzing run of every harness; `make bench` runs the benchmarks
# against expat and pugixml; `make docs` builds the API reference from the
# headers (build-docs/html).  All install missing Debian packages first
# when run as root.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
CI_BUILD ?= build-ci
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 8

.PHONY: all deps demo test tsan fuzz-smoke bench docs clean

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh tools/install-deps.sh

demo: all
	@sh tools/demo.sh $(BUILD)/ostrel

test: deps
	cmake -S . -B $(CI_BUILD) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_WERROR=ON -DOSTREL_BUILD_BENCH=OFF
	cmake --build $(CI_BUILD) -j $(JOBS)
	cd $(CI_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) tsan
	$(MAKE) fuzz-smoke

# The eight-thread test under ThreadSanitizer (CMakePresets.json, build-tsan/):
# about a minute to build on two cores, under a second to run.
tsan:
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# A few seconds of libFuzzer per harness (skipped, with a note, without clang).
fuzz-smoke:
	@FUZZ_JOBS=$(JOBS) sh fuzz/run_smoke.sh $(FUZZ_SECONDS) $(FUZZ_BUILD)

# Builds the benchmarks in Release, generates the corpora (CORPUS_SIZES, in
# MB, default 20 and 100) and runs the parse, save and XPath comparisons and the memory
# probe, printing the ratio tables; STREAM_1G=1 adds the 1 GiB streaming
# run.  BENCH_FLAGS go to every benchmark executable.
BENCH_FLAGS ?= --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_BENCH=ON -DOSTREL_BUILD_TESTS=OFF
	cmake --build build-release -j $(JOBS)
	sh bench/run.sh build-release $(BENCH_FLAGS)

# The API reference (build-docs/html/index.html) from the comments in
# include/ostrel; installs doxygen first when run as root and it is missing.
docs:
	@command -v doxygen >/dev/null 2>&1 || { if [ "$$(id -u)" = 0 ]; then \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q doxygen; \
	  else echo "doxygen is missing: run apt-get install -y doxygen as root"; exit 1; fi; }
	@mkdir -p build-docs
	doxygen docs/Doxyfile
	@echo "doxygen warnings: $$(grep -c 'warning:' build-docs/warnings.txt || true)"

clean:
	rm -rf $(BUILD) $(CI_BUILD) build-release $(FUZZ_BUILD) build-docs
