#!/usr/bin/env bash
# Archiving benchmark: builds Quillstow's archiver in release mode and times it side by side with
# zip -r at the same compression level on the same trees (see archive.py for what is measured).
#
#   bench/archive.sh [--reps N] [--quick]
#
# The generated tree and the archives live in bench/work/archive and are deleted afterwards; the
# report is printed and kept in bench/results.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-release"
work="$here/work/archive"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLSTOW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target quillstow_core >/dev/null

mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/gentree" "$here/gentree.cpp"
# -fPIC: Qt is built to be linked into position-independent code.
g++ -O2 -std=c++20 -fPIC -I "$root/src" $(pkg-config --cflags Qt6Core) -o "$work/archive_driver" \
    "$here/archive_driver.cpp" "$build/src/libquillstow_core.a" \
    $(pkg-config --libs Qt6Core Qt6Network libzip zlib libcrypto) -lpthread

python3 "$here/archive.py" --driver "$work/archive_driver" --gentree "$work/gentree" \
    --work "$work" --results "$here/results" "$@"
