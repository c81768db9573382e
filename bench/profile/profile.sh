#!/usr/bin/env bash
# Callgrind profile of the readers alone (no Python): builds the reader
# libraries in the build folder, links a small driver against them, generates
# a DBC and an NCF file and prints the functions with the most instructions.
#   bench/profile/profile.sh [SIZE_MB]        (default 5)
# Uses TF_BUILD_DIR like the other scripts; output in $BUILD_DIR/profile/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

size=${1:-5}
out=$BUILD_DIR/profile
mkdir -p "$out"
[ -f "$BUILD_DIR/build.ninja" ] || die "nothing built yet; run scripts/setup"
in_env cmake --build "$BUILD_DIR" --target dbc_reader ncf_reader >/dev/null

# -flto: a Release build keeps the readers as link-time-optimised objects.
in_env g++ -std=c++17 -O3 -flto -DNDEBUG -g -I"$TOP" "$TOP/bench/profile/profile.cpp" \
    "$BUILD_DIR/libdbc_reader.a" "$BUILD_DIR/libncf_reader.a" -o "$out/profile" 2>/dev/null

for kind in dbc ncf; do
    in_env python3 "$TOP/bench/generate.py" "$kind" --size-mb "$size" -o "$out/input.$kind" 2>/dev/null
    say "== $kind, ${size} MB, native timing"
    in_env "$out/profile" "$kind" "$out/input.$kind" 5
    # The driver's one call of parse(), by its exact name (see profile.cpp).
    entry=$([ $kind = dbc ] && echo "dbc::DbcParser" || echo "ncf::NcfParser")
    entry="(anonymous namespace)::profiledParse($entry&)"
    say "== $kind, callgrind: instructions inside $entry only, by function (self cost)"
    collected=$(in_env valgrind --tool=callgrind --toggle-collect="$entry" \
        --callgrind-out-file="$out/callgrind.$kind" "$out/profile" "$kind" "$out/input.$kind" 1 2>&1 |
        sed -nE 's/.*Collected : ([0-9]+).*/\1/p')
    bytes=$(stat -c %s "$out/input.$kind")
    [ "${collected:-0}" -gt 0 ] || die "callgrind collected nothing inside $entry"
    say "$collected instructions, $(awk -v i="$collected" -v b="$bytes" 'BEGIN { printf "%.1f", i / b }') per byte"
    for inclusive in no yes; do
        in_env callgrind_annotate --inclusive=$inclusive "$out/callgrind.$kind" >"$out/annotate.$kind.$inclusive.txt" \
            2>/dev/null || true
    done
    # Self cost: where the instructions are spent.
    sed -n '/PROGRAM TOTALS/,$p' "$out/annotate.$kind.no.txt" | sed -n '5,29p' |
        sed -E 's/ \[[^]]*\]$//; s#\?\?\?:##' | cut -c1-150
    say "== $kind, the same, inclusive cost of the rules and lexer functions"
    sed -n '/PROGRAM TOTALS/,$p' "$out/annotate.$kind.yes.txt" | grep -E "(dbc|ncf|common)::" |
        grep -v "::parse()$" | sed -n '1,20p' | sed -E 's/ \[[^]]*\]$//; s#\?\?\?:##' | cut -c1-150
done
