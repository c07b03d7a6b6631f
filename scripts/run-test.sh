#!/usr/bin/env bash
# Runs one test program in a sandbox of its own: private HOME and XDG folders (so the
# default database, key file and desktop files land there), the offscreen platform,
# a pinned locale and time zone, no session bus or display to reach the real desktop, and
# messaging held to loopback peers.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quellora-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/config" "$sandbox/cache" "$sandbox/state" "$sandbox/runtime" "$sandbox/tmp"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_STATE_HOME="$sandbox/state"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 LANGUAGE=en
export TZ=Africa/Nairobi
export QUELLORA_LOOPBACK_ONLY=1
# Read only by a sanitized build: any report fails the test, with the stack that led there.
# System libraries' own reports are listed (and explained) in scripts/sanitizer/.
supp="$(cd "$(dirname "$0")" && pwd)/sanitizer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$supp/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QUELLORA_DEMO_HARDWARE
"$@"
