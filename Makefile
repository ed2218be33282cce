# Front door: every target installs what it needs, configures and builds.
# The program alone builds in build/ (the run preset) and needs neither
# GoogleTest nor libvterm; the tests and benchmarks build in build-dev/, or
# in build-ci/ with warnings as errors when CI is set.
TEST_PRESET ?= $(if $(CI),ci,dev)
TEST_BUILD = build-$(TEST_PRESET)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# No "Entering directory" lines, here or in the makes that cmake --build runs.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test check check-clang check-libcxx mutate test-servers bench fuzz sanitize tsan install deb dist clean deps-run deps-test web \
        serve-web

all: build

deps-run:
	@scripts/ensure-deps.sh run

deps-test:
	@SORTDEMO_WEB_TESTS=$(SORTDEMO_WEB_TESTS) scripts/ensure-deps.sh test $(TEST_BUILD)

# Configuring again is quick, and picks up packages installed since.
build: deps-run
	@cmake --preset run >/dev/null
	cmake --build --preset run --target sortdemo -j $(JOBS)

run: build
	@./build/sortdemo

# SORTDEMO_WEB_TESTS=OFF leaves out the web page's tests, and the tools
# they need; the build folder keeps the choice until it is made again.
CONFIGURE_TESTS = cmake --preset $(TEST_PRESET) $(if $(SORTDEMO_WEB_TESTS),-DSORTDEMO_WEB_TESTS=$(SORTDEMO_WEB_TESTS)) >/dev/null
test: deps-test
	@$(CONFIGURE_TESTS)
	cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	ctest --preset $(TEST_PRESET)

# The fast lane: the unit and terminal tests alone (ctest labels unit and
# terminal), with only their programs built.
CHECK_TARGETS = unit_tests terminal_console_tests pty_support_tests
check: deps-test
	@$(CONFIGURE_TESTS)
	cmake --build --preset $(TEST_PRESET) --target $(CHECK_TARGETS) -j $(JOBS)
	ctest --preset $(TEST_PRESET) -L '^(unit|terminal)$$'

# The program and the unit and terminal tests built with clang++ and
# warnings as errors: against libstdc++ in build-clang/, and against libc++
# in build-libcxx/, where GoogleTest is built from its source as well.
check-clang check-libcxx: check-%:
	@scripts/ensure-deps.sh $*
	@cmake --preset $* >/dev/null
	cmake --build --preset $* --target sortdemo $(CHECK_TARGETS) -j $(JOBS)
	ctest --preset $*

# Mutation testing of the files in tests/mutants/targets.txt, a score for
# each: MUTATE_FILES for some of them, MUTATE_SAMPLE mutants a file at most
# (drawn with MUTATE_SEED); the report in build-mutate/.
mutate:
	@scripts/ensure-deps.sh mutate
	scripts/mutate.py $(if $(MUTATE_FILES),--files "$(MUTATE_FILES)") $(if $(MUTATE_SAMPLE),--sample $(MUTATE_SAMPLE)) \
	    $(if $(MUTATE_SEED),--seed $(MUTATE_SEED))

# The tests on private sound servers that make test leaves out, keeping one
# smoke test a server (ctest label servers), one at a time.
SERVER_TARGETS = sortdemo sink_check_test pulse_tone_test tone_hold_tests sound_server_back_tests
test-servers: deps-test
	@$(CONFIGURE_TESTS)
	cmake --build --preset $(TEST_PRESET) --target $(SERVER_TARGETS) -j $(JOBS)
	ctest --preset $(TEST_PRESET)-servers

# Every test, those on private sound servers too: these after the rest,
# alone, since what they measure is thrown off when they share the machine
# with the other tests' sanitized programs.
sanitize:
	@scripts/ensure-deps.sh sanitize
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize
	ctest --preset sanitize-servers

# The tone generator's tests, and the program's tones on the sound servers,
# under ThreadSanitizer.
tsan:
	@scripts/ensure-deps.sh tsan
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

# Removes what the last make install put in place, under the PREFIX it was
# given, as CMake listed it in build/install_manifest.txt.
.PHONY: uninstall
uninstall:
	scripts/uninstall.sh build

# The source tarball of the last commit, with its SHA-256 sum, into
# build-dist/.
dist:
	scripts/dist.sh

# The Debian package, built from a copy of the tree, into build-deb/; its
# build runs the unit and terminal tests unless DEB_BUILD_OPTIONS=nocheck.
deb:
	@scripts/ensure-deps.sh deb
	scripts/build-deb.sh

clean:
	rm -rf build build-dev build-ci build-clang build-libcxx build-mutate build-sanitize build-tsan build-fuzz build-deb build-dist build-web

# libFuzzer targets, built with clang in build-fuzz; FUZZ_SECONDS per target.
fuzz:
	@scripts/ensure-deps.sh fuzz
	scripts/fuzz.sh

# Benchmarks: each prints its figures and the targets they meet or miss.
# The tone one sets up SDL's disk audio driver and its file, and private
# PulseAudio and PipeWire servers, itself, as the sink one does its servers.  Every one runs, whatever the one
# before it found; make bench fails at the end if any of them did.
bench:
	@scripts/ensure-deps.sh bench
	@cmake --preset $(TEST_PRESET) >/dev/null
	cmake --build --preset $(TEST_PRESET) --target bench_frames bench_pauses bench_tone_onset bench_sink_fit -j $(JOBS)
	@failed=; \
	for bench in bench_frames bench_pauses bench_tone_onset bench_sink_fit; do \
	    echo "./$(TEST_BUILD)/bench/$$bench"; \
	    ./$(TEST_BUILD)/bench/$$bench || failed="$$failed $$bench"; \
	done; \
	echo "scripts/build-web.sh && node bench/web_bench.js"; \
	{ scripts/build-web.sh && NODE_PATH=web/node_modules node bench/web_bench.js; } || failed="$$failed web_bench"; \
	if [ -n "$$failed" ]; then echo "make bench: failed:$$failed" >&2; exit 1; fi

# The demo as a web page: a static site in build-web/site, built with
# emscripten; serve-web serves it on 127.0.0.1 (PORT, default 8000), each
# file as its precompressed gzip to a browser that takes that.
web:
	@scripts/ensure-deps.sh web
	scripts/build-web.sh

PORT ?= 8000
serve-web: web
	scripts/serve-web.py --port $(PORT) --directory build-web/site
