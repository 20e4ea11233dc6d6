# Quick start:  make run   builds and starts the program
#               make test  builds and runs every test (normal, ASan+UBSan and TSan builds,
#                          and a short run of the fuzz targets over their corpora)
#               make fuzz  runs every fuzz target for FUZZ_SECONDS (default 60) each
.PHONY: deps build run test test-default test-asan test-tsan test-fuzz fuzz fuzz-build bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

# The program keeps soft.dat, cookies.txt and tmp/ in its data folder: here build/work.
run: build
	ZENTROW_HOME="$(CURDIR)/build/work" build/default/zentrow

test-default: deps
	cmake --preset default >/dev/null
	cmake --build --preset default
	ctest --preset default
	ctest --preset package

test-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan
	ctest --preset tsan

# The libFuzzer targets (clang): the corpora are replayed, then each target fuzzes briefly.
FUZZ_SECONDS ?= 60
fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

test-fuzz: fuzz-build
	bash scripts/fuzz.sh 15

fuzz: fuzz-build
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

test: test-default test-asan test-tsan test-fuzz

bench: build
	./build/default/bench/zentrow_bench
	./build/default/bench/zentrow_throughput
	./build/default/bench/zentrow_albums 120 10 40 0
	./build/default/bench/zentrow_albums 120 10 40 1
	./build/default/bench/zentrow_albums 100 10 1 0
	./build/default/bench/zentrow_albums 1000 10 1 0

# The Debian package build/default/zentrow_<version>_<arch>.deb, from the same Release
# build the tests run on (`ctest --preset package` builds it too, and checks it).
.PHONY: package
package: build
	cmake --build --preset default --target package

clean:
	rm -rf build
