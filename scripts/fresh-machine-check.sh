#!/usr/bin/env bash
# Proves the README's two commands on a Debian 12 system that has nothing but its base, git and a
# clone: debootstrap makes one in a temporary folder, a clean clone of this commit goes into it,
# and inside it, as root and as the README writes them, the test command runs (every test must
# pass) and then the run command until its first window is on the screen of an Xvfb started for
# it. The checks that CI runs after the tests (scripts named as arguments) then run in the same
# system, on the tree that the test command built, so nothing is built twice. The host keeps
# nothing of it: the mounts are undone and the folder removed whatever happens.
#   fresh-machine-check.sh [SCRIPT…]    e.g. scripts/package-check.sh scripts/tidy.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MIRROR="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
SECURITY_MIRROR="${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
SHOT="$ROOT/build/fresh-machine-first-window.png"
# The first window of a data folder that has just been set up.
FIRST_WINDOW_TITLE="Primeira execução"

if ! command -v debootstrap > /dev/null; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi

WORK=$(mktemp -d /var/tmp/clinora-fresh.XXXXXX)
SYSTEM="$WORK/system"

# Every process still running inside the system, then every mount under it, deepest first.
cleanup() {
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$SYSTEM" ] && kill -9 "$pid" 2>/dev/null
    done
    sleep 1
    local mount
    for mount in $(awk -v root="$SYSTEM" 'index($2, root) == 1 { print $2 }' /proc/self/mounts |
        sort -r); do
        umount -l "$mount" 2>/dev/null || true
    done
    rm -rf --one-file-system "$WORK"
}
trap cleanup EXIT

step() {
    echo "fresh-machine: $*"
}

# Runs a command line inside the system as root, with the environment of a fresh login shell.
inside() {
    chroot "$SYSTEM" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "$1"
}

timed() {
    local what="$1" start=$SECONDS
    shift
    "$@"
    step "$what took $((SECONDS - start)) s"
}

make_system() {
    debootstrap --variant=minbase bookworm "$SYSTEM" "$MIRROR" > "$WORK/debootstrap.log" 2>&1 ||
        { tail -n 40 "$WORK/debootstrap.log"; return 1; }
    cat > "$SYSTEM/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb $SECURITY_MIRROR bookworm-security main
EOF
    cp /etc/resolv.conf "$SYSTEM/etc/resolv.conf"
    # Packages must not start services (PostgreSQL's default cluster) that outlive the check.
    printf '#!/bin/sh\nexit 101\n' > "$SYSTEM/usr/sbin/policy-rc.d"
    chmod 755 "$SYSTEM/usr/sbin/policy-rc.d"
    mount -t proc proc "$SYSTEM/proc"
    mount -t sysfs sysfs "$SYSTEM/sys"
    mount --rbind /dev "$SYSTEM/dev"
    mount --make-rslave "$SYSTEM/dev"
    mkdir -p "$SYSTEM/srv/origin"
    mount --bind -o ro "$ROOT" "$SYSTEM/srv/origin"
}

# What the README says to do first: get git, then the source.
get_source() {
    inside "apt-get update -q > /dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q git > /dev/null"
    inside "git config --global --add safe.directory /srv/origin/.git &&
            git clone -q /srv/origin /root/clinora && cd /root/clinora &&
            git checkout -q $(git -C "$ROOT" rev-parse HEAD)"
}

test_command() {
    inside "cd /root/clinora && bash scripts/test.sh"
}

# The run command on a screen of its own, until the first-run window shows (the main window
# comes up behind it); the titles on the screen and a picture of it are kept.
run_command() {
    inside "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            imagemagick > /dev/null"
    inside "
        cd /root/clinora
        Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp > /tmp/xvfb.log 2>&1 &
        for i in \$(seq 50); do [ -e /tmp/.X11-unix/X77 ] && break; sleep 0.2; done
        export DISPLAY=:77
        bash scripts/run.sh > /tmp/run.log 2>&1 &
        for i in \$(seq 600); do
            xdotool search --onlyvisible --name '^$FIRST_WINDOW_TITLE\$' > /dev/null 2>&1 && break
            sleep 0.5
        done
        sleep 1
        for window in \$(xdotool search --onlyvisible --name . 2> /dev/null); do
            xdotool getwindowname \$window
        done > /tmp/window-titles
        import -window root /tmp/first-window.png
    "
    cp "$SYSTEM/tmp/first-window.png" "$SHOT"
    local titles
    titles=$(paste -sd '|' "$SYSTEM/tmp/window-titles")
    step "windows on the screen: \"$titles\" (screenshot: $SHOT)"
    if ! grep -qx "$FIRST_WINDOW_TITLE" "$SYSTEM/tmp/window-titles"; then
        echo "fresh-machine: no window \"$FIRST_WINDOW_TITLE\"; run.sh said:" >&2
        tail -n 40 "$SYSTEM/tmp/run.log" >&2
        return 1
    fi
}

timed "making a Debian 12 system with debootstrap" make_system
timed "apt-get install git, git clone" get_source
timed "bash scripts/test.sh" test_command
mkdir -p "$ROOT/build"
timed "bash scripts/run.sh, until its first window" run_command
inside "pkill -f clinodesk; pkill Xvfb" || true

for script in "$@"; do
    timed "bash $script" inside "cd /root/clinora && bash $script"
done
