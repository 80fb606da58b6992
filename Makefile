# The two commands every user needs: `make run` and `make test`. Both install what is missing first.
JOBS    ?= $(shell nproc)
BUILD   ?= build
CMAKEFLAGS ?=

.PHONY: deps build run test check bench fuzz format clean deb

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFB_WERROR=ON $(CMAKEFLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for a
# bounded time.
check: test
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFB_WERROR=ON -DFB_SANITIZE=ON -DFB_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFB_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run-fuzzers.sh build-fuzz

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
