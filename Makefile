# A thin wrapper over CMake for the README's commands.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz

.PHONY: deps configure run build test test-unit test-tsan test-fuzz bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUOR_TESTS=OFF

build: configure
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Builds only the game, its tools and the demo data tree (no benchmarks), then plays it.
run: configure
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velquor demo_tree
	scripts/run-game $(RELEASE_DIR)

test: deps test-unit test-tsan test-fuzz

test-unit:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUOR_SANITIZE=ON -DVELQUOR_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-tsan:
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUOR_TSAN=ON -DVELQUOR_BENCH=OFF \
	  -DVELQUOR_TEST_SET=threads
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -L threads --timeout 300

test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUOR_FUZZ=ON \
	  -DVELQUOR_TEST_SET=fuzz -DVELQUOR_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz --timeout 300

bench: build
	cmake -S . -B $(RELEASE_DIR) -DVELQUOR_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	scripts/run-benchmarks $(RELEASE_DIR)

clean:
	rm -rf build
