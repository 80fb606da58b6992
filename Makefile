# The two commands every user needs: `make run` and `make test`. Both install what is missing first.
JOBS    ?= $(shell nproc)
BUILD   ?= build
CMAKEFLAGS ?=
VNC     ?= 0

.PHONY: deps build run shots test check bench fuzz fuzz-build fuzz-long format clean deb

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFB_WERROR=ON $(CMAKEFLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# VNC=1: without a display, share the virtual screen over VNC on this machine only.
run: build
	@VNC=$(VNC) bash scripts/run.sh $(BUILD)

# Fresh pictures of both windows on the sample route, made on a virtual screen.
shots: build
	@bash scripts/shots.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests again under AddressSanitizer (leaks included, but for the third-party ones named in
# scripts/lsan.supp) and UndefinedBehaviorSanitizer, then every fuzz target for a bounded time.
check: test
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFB_WERROR=ON -DFB_SANITIZE=ON -DFB_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

fuzz: fuzz-build
	bash scripts/run-fuzzers.sh build-fuzz

# Every fuzz target at once for FUZZ_SECONDS each (600 unless told), FUZZ_JOBS at a time, then a table
# of executions, coverage and findings.
fuzz-long: fuzz-build
	bash scripts/fuzz-long.sh build-fuzz

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFB_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

bench: build
	bash scripts/run-benches.sh $(BUILD)

# The Debian package, built for /usr in a tree of its own: build-deb/packages/fareboard_VERSION_ARCH.deb.
# Only what the package holds is built (the tests are not).
deb: deps
	cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DFB_WERROR=ON -DFB_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(CMAKEFLAGS)
	cmake --build build-deb -j $(JOBS) --target fareboard hy3tool fareboard_icon
	cd build-deb && cpack -G DEB -B packages
	@ls build-deb/packages/*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz build-deb
