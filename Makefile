# A thin wrapper over CMake for the README's commands.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
PACKAGE_DIR := build/package
PREFIX ?= $(HOME)/.local

.PHONY: deps deps-run deps-test deps-bench deps-package configure run build install uninstall \
	test test-unit test-tsan test-fuzz check-layers bench package clean

# Each command installs only the packages it needs (scripts/install-deps); `make deps` all of them.
deps:
	scripts/install-deps
deps-run deps-test deps-bench deps-package:
	scripts/install-deps $(@:deps-%=%)

configure: deps-run
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUOR_TESTS=OFF \
	  -DVELQUOR_BENCH=OFF

build: configure
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Installs what `make build` built into $(PREFIX) (`sudo make install PREFIX=/usr/local` for all
# users); `make uninstall` removes it again, with the folders the install made.
install:
	@test -f $(RELEASE_DIR)/build.ninja || \
	  { echo "make install: nothing is built yet; run make build first" >&2; exit 1; }
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

uninstall:
	scripts/uninstall $(RELEASE_DIR)

# Builds only the game, its tools and the demo data tree (no benchmarks), then plays it.
run: configure
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velquor demo_tree
	scripts/run-game $(RELEASE_DIR)

# The unit tests also check the layers (scripts/check-layers) and play an installed copy of the
# build (scripts/check-install); the sources are first checked against .clang-format and, once
# built, against .clang-tidy.
test: deps-test test-unit test-tsan test-fuzz

test-unit:
	scripts/check-format
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUOR_SANITIZE=ON -DVELQUOR_BENCH=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	LINT_JOBS=$(JOBS) scripts/lint $(TEST_DIR)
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

# The layer check alone (the unit tests run it too).
check-layers:
	scripts/check-layers

bench: deps-bench build
	cmake -S . -B $(RELEASE_DIR) -DVELQUOR_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	scripts/run-benchmarks $(RELEASE_DIR)

# The Debian package, built with Debian's compiler and linker flags (all hardening on) into
# $(PACKAGE_DIR), then checked by lintian when it is installed (any error fails).
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: deps-package
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUOR_TESTS=OFF \
	  -DVELQUOR_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	if command -v lintian >/dev/null; then lintian --fail-on error $(PACKAGE_DIR)/velquor_*.deb; fi
	@echo "package: $$(ls $(PACKAGE_DIR)/velquor_*.deb)"

clean:
	rm -rf build
