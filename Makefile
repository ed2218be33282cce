# Front door: every target installs what it needs, configures and builds.
# The program alone builds in build/ (the run preset) and needs neither
# GoogleTest nor libvterm; the tests and benchmarks build in build-dev/, or
# in build-ci/ with warnings as errors when CI is set.
TEST_PRESET ?= $(if $(CI),ci,dev)
TEST_BUILD = build-$(TEST_PRESET)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# No "Entering directory" lines, here or in the makes that cmake --build runs.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test bench fuzz sanitize install deb dist clean deps-run deps-test web serve-web

all: build

deps-run:
	@scripts/ensure-deps.sh run

deps-test:
	@scripts/ensure-deps.sh test

# Configuring again is quick, and picks up packages installed since.
build: deps-run
	@cmake --preset run >/dev/null
	cmake --build --preset run --target sortdemo -j $(JOBS)

run: build
	@./build/sortdemo

test: deps-test
	@cmake --preset $(TEST_PRESET) >/dev/null
	cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	ctest --preset $(TEST_PRESET)

sanitize: deps-test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

# The source tarball of the last commit, with its SHA-256 sum, into
# build-dist/.
dist:
	scripts/dist.sh

# The Debian package, built from a copy of the tree, into build-deb/.
deb:
	@scripts/ensure-deps.sh deb
	scripts/build-deb.sh

clean:
	rm -rf build build-dev build-ci build-sanitize build-fuzz build-deb build-dist build-web

# libFuzzer targets, built with clang in build-fuzz; FUZZ_SECONDS per target.
fuzz:
	@scripts/ensure-deps.sh fuzz
	scripts/fuzz.sh

# Benchmarks: each prints its figures and the targets they meet or miss.
# The tone one sets up SDL's disk audio driver and its file, and private
# PulseAudio and PipeWire servers, itself.
bench:
	@scripts/ensure-deps.sh bench
	@cmake --preset $(TEST_PRESET) >/dev/null
	cmake --build --preset $(TEST_PRESET) --target bench_frames bench_pauses bench_tone_onset -j $(JOBS)
	./$(TEST_BUILD)/bench/bench_frames
	./$(TEST_BUILD)/bench/bench_pauses
	./$(TEST_BUILD)/bench/bench_tone_onset
	scripts/build-web.sh
	NODE_PATH=web/node_modules node bench/web_bench.js

# The demo as a web page: a static site in build-web/site, built with
# emscripten; serve-web serves it on 127.0.0.1 (PORT, default 8000), each
# file as its precompressed gzip to a browser that takes that.
web:
	@scripts/ensure-deps.sh web
	scripts/build-web.sh

PORT ?= 8000
serve-web: web
	scripts/serve-web.py --port $(PORT) --directory build-web/site
