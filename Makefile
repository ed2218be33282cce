# Front door: every target installs what it needs, configures and builds.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

.PHONY: all configure build run test bench fuzz sanitize install clean deps-run deps-test web serve-web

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

clean:
	rm -rf build build-sanitize build-fuzz build-web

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
	scripts/build-web.sh
	NODE_PATH=web/node_modules node bench/web_bench.js

# The demo as a web page: a static site in build-web/site, built with
# emscripten; serve-web serves it on 127.0.0.1 (PORT, default 8000).
web:
	@scripts/ensure-deps.sh web
	scripts/build-web.sh

PORT ?= 8000
serve-web: web
	@echo "Serving the demo on http://127.0.0.1:$(PORT)/ (Ctrl-C stops)"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory build-web/site
