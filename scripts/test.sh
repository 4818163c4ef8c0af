#!/usr/bin/env bash
# Installs what Clinora needs, builds it and runs every test through CTest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_tree
cd "$BUILD"
ctest --output-on-failure -j2
