#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer in a
# build folder of its own and runs every test through CTest; any finding stops the test that
# made it, so the run fails. Run by CI after test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SANITIZE_BUILD="${SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

install_packages
# -O1 keeps the stacks readable and the instrumented tests quick enough for CI.
cmake -S "$ROOT" -B "$SANITIZE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLINORA_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$FLAGS" \
    -DCMAKE_INSTALL_PREFIX="$SANITIZE_BUILD/stage"
cmake --build "$SANITIZE_BUILD" -j2

# Faults and leaks inside system libraries are theirs: asan.supp and lsan.supp name each one.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$ROOT/scripts/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
cd "$SANITIZE_BUILD"
ctest --output-on-failure -j2
