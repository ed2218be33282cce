# Front door: every target installs what it needs, configures and builds.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

.PHONY: all build run test bench fuzz sanitize install clean deps-run deps-test

all: build

deps-run:
	@scripts/ensure-deps.sh run

deps-test:
	@scripts/ensure-deps.sh test

build/CMakeCache.txt:
	cmake --preset $(PRESET)

build: deps-run build/CMakeCache.txt
	cmake --build build --target sortdemo -j $(JOBS)

run: build
	@./build/sortdemo

test: deps-test build/CMakeCache.txt
	cmake --build build -j $(JOBS)
	ctest --preset $(PRESET)

sanitize: deps-test
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --preset sanitize

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build build-sanitize build-fuzz
