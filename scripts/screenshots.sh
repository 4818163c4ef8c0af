#!/usr/bin/env bash
# Makes the manual's pictures again from the running program on the made-up register, into
# resources/help/images (shown by the manual and the README).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$STAGE"
cmake --build "$BUILD" -j2 --target clinora-screenshots
mkdir -p "$ROOT/resources/help/images"
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    "$BUILD/tools/clinora-screenshots" "$ROOT/resources/help/images" "$ROOT/resources"
