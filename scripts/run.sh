#!/usr/bin/env bash
# Installs what Clinora needs, builds it, installs it into build/stage, sets up the stage data
# folder with a made-up register on the first run, and starts clinodesk.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_tree
cmake --install "$BUILD" > /dev/null

DATA="$STAGE/var/lib/Tarvexsoft/Clinora"
if [ ! -f "$DATA/med.mdb" ]; then
    # A made-up register, so that there is something to search, open and print at once.
    "$STAGE/bin/clinora-install" --exemplos "$DATA"
fi
exec "$STAGE/lib/clinora/clinodesk"
