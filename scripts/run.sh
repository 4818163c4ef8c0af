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
# Qt's own words for a missing screen are English and say nothing of what to do.
if [ -z "${WAYLAND_DISPLAY:-}" ] && ! xdotool getdisplaygeometry > /dev/null 2>&1; then
    echo "O Clinora foi instalado e compilado, mas não há uma tela para abri-lo (nenhum DISPLAY" >&2
    echo "acessível). Rode este comando numa sessão gráfica, ou numa tela virtual:" >&2
    echo "    xvfb-run -a -s \"-screen 0 1280x1024x24\" bash scripts/run.sh" >&2
    exit 1
fi
exec "$STAGE/lib/clinora/clinodesk"
