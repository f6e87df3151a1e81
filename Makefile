# The project's commands. `make test` is what CI runs.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CTEST_FLAGS ?= --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all deps build demo test test-asan test-fuzz test-tsan clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The local room server, a second client publishing a clip and a tone, and
# the dialog demo joined to their room; closing the demo stops the others.
demo: build
	@scripts/run-demo $(BUILD_DIR)

# Builds and runs every test; then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, under ThreadSanitizer, and each fuzz target for
# FUZZ_SECONDS under libFuzzer. Any sanitizer report or fuzzer crash fails
# the run.
test: build
	ctest --test-dir $(BUILD_DIR) $(CTEST_FLAGS)
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-fuzz

test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN_BUILD_DIR) $(CTEST_FLAGS)

# clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer:
# only the fuzz targets and what they link, each fuzzed in parallel.
test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
	  -DZV_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(FUZZ_BUILD_DIR) -L fuzz $(CTEST_FLAGS)

# GLib's slice allocator recycles memory behind ThreadSanitizer's back, and
# so does the loader when NSS (libsrtp's crypto) unloads its token libraries
# after libsrtp's start-up self-tests: a library loaded later at the same
# addresses would inherit what NSS wrote there. The suppressions cover
# third-party internals only.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_TSAN=ON
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	G_SLICE=always-malloc NSS_DISABLE_UNLOAD=1 \
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/.ci/tsan-suppressions.txt" \
	ctest --test-dir $(TSAN_BUILD_DIR) $(CTEST_FLAGS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR) $(TSAN_BUILD_DIR)
