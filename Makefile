# Front door: every target installs what it needs, configures and builds.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# No "Entering directory" lines, here or in the makes that cmake --build runs.
MAKEFLAGS += --no-print-directory

.PHONY: all configure build run test bench fuzz sanitize install deb clean deps-run deps-test

all: build

deps-run:
	@scripts/ensure-deps.sh run

deps-test:
	@scripts/ensure-deps.sh test

# Configuring again is quick, and picks up packages installed since.
configure:
	@cmake --preset $(PRESET) >/dev/null

build: deps-run
	@$(MAKE) --no-print-directory configure
	cmake --build build --target sortdemo -j $(JOBS)

run: build
	@./build/sortdemo

test: deps-test
	@$(MAKE) --no-print-directory configure
	cmake --build build -j $(JOBS)
	ctest --preset $(PRESET)

sanitize: deps-test
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --preset sanitize

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package, built from a copy of the tree, into build-deb/.
deb:
	@scripts/ensure-deps.sh deb
	scripts/build-deb.sh

clean:
	rm -rf build build-sanitize build-fuzz build-deb

# libFuzzer targets, built with clang in build-fuzz; FUZZ_SECONDS per target.
fuzz:
	@scripts/ensure-deps.sh fuzz
	scripts/fuzz.sh

# Benchmarks: each prints its figures and the targets they meet or miss.
# The tone onset one sets up SDL's disk audio driver and its file itself.
bench:
	@scripts/ensure-deps.sh bench
	@$(MAKE) --no-print-directory configure
	cmake --build build --target bench_frames bench_pauses bench_tone_onset -j $(JOBS)
	./build/bench/bench_frames
	./build/bench/bench_pauses
	./build/bench/bench_tone_onset
