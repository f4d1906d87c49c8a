# Set-up and build entry points. `make demo` and `make test` are the whole set-up
# on a fresh Debian 12 machine (run as root so missing packages can be installed).

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache")

FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
CLANG_SAN_BUILD ?= build-clang-san
PORTABLE_BUILD ?= build-portable

.PHONY: deps bench-deps build demo studio test test-asan test-tsan test-portable test-clang-san bench bench-build fuzz install clean

deps:
	@scripts/install-deps.sh core

bench-deps:
	@scripts/install-deps.sh bench

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	mkdir -p out
	$(BUILD)/tools/cvx/cvx examples/demo.lua

# The painting studio in the browser: prints its address (with the access token) and serves
# until interrupted. STUDIO_ARGS passes options, e.g. STUDIO_ARGS="--port 8500".
studio: build
	$(BUILD)/tools/studio/cvx-studio $(STUDIO_ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DCVX_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && CORVEX_THREADS=4 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the worker pool and the picture-wide loops that use it: the pool's
# own tests, render, merges, resize and the transforms, at the thread counts they set.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVX_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target threads_pool_test engine_compositing_test imageops_tests brush_tests
	cd $(TSAN_BUILD) && CORVEX_THREADS=4 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	    ctest --output-on-failure -j $(JOBS) -R '^(threads_pool_test|threads_pool_env_test|engine_compositing_test|imageops_tests|brush_tests)$$'

# The suite built as for a processor other than x86-64: no x86 file is compiled and every
# kernel family runs its portable form.
test-portable: deps
	cmake -S . -B $(PORTABLE_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVX_PORTABLE_ONLY=ON
	cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	cd $(PORTABLE_BUILD) && ctest --output-on-failure -j $(JOBS)

# cvx and the library built with clang's ASan and UBSan, float-cast-overflow included (GCC's
# UBSan set lacks it), portable kernels only: the host's script tests, hostile scripts first.
test-clang-san: deps
	cmake -S . -B $(CLANG_SAN_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_C_COMPILER=clang \
	    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCVX_SANITIZE=ON -DCVX_PORTABLE_ONLY=ON
	cmake --build $(CLANG_SAN_BUILD) -j $(JOBS) --target cvx
	cd $(CLANG_SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -R '^api_(cvx_|readme_)'

bench: deps bench-deps
	cmake -S . -B $(BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DCVX_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && echo "== $$b" && "$$b"; done

# Builds the benchmark programs without running them (CI keeps them compiling).
bench-build: deps bench-deps
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DCVX_BENCH=ON -DCVX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# The image reader fuzzer: 60 seconds from the writers' seeds; a crash, leak or timeout fails.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVX_FUZZ=ON -DCVX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target read_image_fuzzer fuzz_seeds
	mkdir -p $(FUZZ_BUILD)/fuzz/corpus
	$(FUZZ_BUILD)/fuzz/read_image_fuzzer -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
	    -artifact_prefix=$(FUZZ_BUILD)/fuzz/ $(FUZZ_BUILD)/fuzz/corpus $(FUZZ_BUILD)/fuzz/seeds

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(PORTABLE_BUILD) $(CLANG_SAN_BUILD) out
