#!/usr/bin/env bash
# Proves that the readers of the work tree make exactly what the readers of an
# earlier commit make: every token (kind, text, line, column), the value of
# every number token, the lexers' reports, and both parses with their records,
# diagnostics and trace, over the opendbc corpus (when present), the bundled
# and test files, generated files and a few thousand mutated and random inputs.
#   tools/differential/run.sh BASE_COMMIT [COUNT]
# Each side is built with its own tools/differential/dump.cpp, so BASE_COMMIT
# must have one. Works in $BUILD_DIR-differential (one folder per work tree, so
# two trees can be checked at once); prints the first difference.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

base=${1:?usage: run.sh BASE_COMMIT [COUNT]}
count=${2:-2000}
work=$BUILD_DIR-differential
mkdir -p "$work"

# Builds the reader libraries of the tree $1 in $2 and links the dump tool.
build_side() {
    local tree=$1 out=$2
    in_env cmake -S "$tree" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTF_BUILD_MODULES=OFF \
        -DTF_BUILD_TESTS=OFF >"$out.configure.log" 2>&1
    in_env cmake --build "$out" --target dbc_reader ncf_reader >"$out.build.log" 2>&1 ||
        { tail -n 40 "$out.build.log"; die "building $tree failed"; }
    in_env g++ -std=c++17 -O2 -flto -I"$tree" "$tree/tools/differential/dump.cpp" \
        "$out/libdbc_reader.a" "$out/libncf_reader.a" -o "$out/dump"
}

say "differential: base $base"
rm -rf "$work/base-tree"
git -C "$TOP" worktree prune
git -C "$TOP" worktree add --detach "$work/base-tree" "$base" >/dev/null 2>&1
trap 'git -C "$TOP" worktree remove --force "$work/base-tree" >/dev/null 2>&1 || true' EXIT
build_side "$work/base-tree" "$work/base-build"
build_side "$TOP" "$work/new-build"

say "differential: writing inputs"
seeds=("$TOP"/dbc/tests/data/* "$TOP"/ncf/tests/data/* "$TOP"/examples/data/* "$TOP"/dbc/fuzz/corpus/* \
    "$TOP"/ncf/fuzz/corpus/*)
corpus=()
if [ -d "$SHARED/corpus/opendbc" ]; then
    mapfile -t corpus < <(find "$SHARED/corpus/opendbc" -name '*.dbc' | sort)
else
    say "differential: no opendbc corpus beside the tree; left out"
fi
rm -rf "$work/inputs"
in_env python3 "$TOP/tools/differential/inputs.py" "$work/inputs" "${seeds[@]}" "${corpus[@]}" --count "$count"

list=$work/inputs.list
{ printf '%s\n' "${seeds[@]}" "${corpus[@]}"; find "$work/inputs" -type f | sort; } >"$list"
say "differential: $(wc -l <"$list") inputs"
for side in base new; do
    in_env xargs -d '\n' "$work/$side-build/dump" <"$list" >"$work/$side.hashes"
done

if cmp -s "$work/base.hashes" "$work/new.hashes"; then
    say "differential: identical on all $(wc -l <"$list") inputs"
    exit 0
fi
differing=$(diff "$work/base.hashes" "$work/new.hashes" | grep '^>' || true)
first=$(head -n 1 <<<"$differing" | awk '{print $4}')
say "differential: $(wc -l <<<"$differing") inputs differ; the first: $first"
for side in base new; do in_env "$work/$side-build/dump" --full "$first" >"$work/$side.full"; done
diff "$work/base.full" "$work/new.full" | head -n 20 || true
exit 1
