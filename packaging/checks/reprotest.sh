#!/usr/bin/env bash
# reprotest builds a target's packages twice, the second time with the
# time zone, locale, umask, build path, file order, time, number of CPUs and
# more changed, and finds them the same. All of its variations but
# user_group, whose sudo call Debian 12's sudo refuses: the check of the
# same bytes elsewhere varies the user. Usage: reprotest.sh PRESET GLOB...
source "$(dirname "$0")/lib.sh"

target=$1
shift
artifacts=$(printf 'build-repro/packages/%s ' "$@")
git clone -q "$source" tree
cd tree
if ! reprotest --vary=-user_group --min-cpus=2 --store-dir="$scratch/out" \
    "cmake --preset $target -B build-repro -DBUILD_TESTING=OFF && cmake --build build-repro && cd build-repro && cpack" \
    "$artifacts" >"$scratch/log" 2>&1; then
    tail -n 100 "$scratch/log"
    cat "$scratch"/out/*.diffoscope.out 2>/dev/null || true
    fail "reprotest found that the $target packages differ"
fi
