#!/usr/bin/env bash
# Mirroring benchmark: builds quillstow-run in release mode and times it side by side with
# rsync -a --delete on the same generated trees (see mirror.py for what is measured).
#
#   bench/mirror.sh [--reps N] [--quick] [--cold] [--skip-million | --million-only | --verify-after-copy]
#
# Generated trees live in bench/work and are deleted afterwards; the report is printed and kept in
# bench/results.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-release"
work="$here/work"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLSTOW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target quillstow-run >/dev/null

# rsync to compare with, GNU time for the peak memory.
missing=()
command -v rsync >/dev/null || missing+=(rsync)
[[ -x /usr/bin/time ]] || missing+=(time)
if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$work"
g++ -O2 -std=c++20 -o "$work/gentree" "$here/gentree.cpp"

trap 'rm -rf "$work"' EXIT
python3 "$here/mirror.py" --runner "$build/src/app/quillstow-run" --gentree "$work/gentree" \
    --work "$work/trees" --results "$here/results" "$@"
