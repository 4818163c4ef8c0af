#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy: bugprone and performance) over Clinora's own sources, two
# at a time; any finding fails the run. Run by CI after test.sh, on the tree it configured.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TIDY_BUILD="${TIDY_BUILD_DIR:-$BUILD}"

install_packages
# The compile commands, and moc's output that the test files include (after test.sh all is there).
cmake -S "$ROOT" -B "$TIDY_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX="$TIDY_BUILD/stage" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_GLOBAL_AUTOGEN_TARGET=ON
cmake --build "$TIDY_BUILD" -j2 --target autogen

# Only the project's own files, in the source folders (those with a CMakeLists.txt and no
# CMakeCache.txt): not what moc and rcc wrote into a build folder, wherever it is.
folders=""
for folder in "$ROOT"/*/; do
    folder=$(basename "$folder")
    if [ -f "$ROOT/$folder/CMakeLists.txt" ] && [ ! -f "$ROOT/$folder/CMakeCache.txt" ]; then
        folders="$folders${folders:+|}$folder"
    fi
done
own="^$ROOT/($folders)/"
run-clang-tidy -quiet -j 2 -p "$TIDY_BUILD" -header-filter="$own" "$own"
