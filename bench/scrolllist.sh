#!/usr/bin/env bash
# On-screen log benchmark: builds the widget library in release mode and times ScrollList
# taking lines one by one, each followed by a paint (see scrolllist.cpp).
#
#   bench/scrolllist.sh [--lines N] [--reps R] [--width W] [--height H]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-release"
work="$here/work/scrolllist"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLSTOW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target quillstow_gui >/dev/null

mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# -fPIC: Qt is built to be linked into position-independent code.
g++ -O2 -std=c++20 -fPIC -I "$root/src" $(pkg-config --cflags Qt6Widgets) \
    -o "$work/scrolllist" "$here/scrolllist.cpp" \
    "$build/src/libquillstow_gui.a" "$build/src/libquillstow_core.a" \
    $(pkg-config --libs Qt6Widgets Qt6Network libzip zlib libcrypto) -lpthread

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$work/scrolllist" "$@"
