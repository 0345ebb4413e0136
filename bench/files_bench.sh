#!/usr/bin/env bash
# Folder listing and removal beside their command-line peers, on one tree of
# 100,000 files in 1,000 folders (half of the files *.txt):
#   GetDirInfo(DIR, "*.txt", recurse)  beside  find DIR -name '*.txt'
#   RemoveDirectoryW(copy)             beside  rm -rf copy (each of a fresh copy)
# Both sides run in turn RUNS times; the medians of wall time and their ratio
# (ours / peer) are printed. Usage:
#   bench/files_bench.sh [path/to/files_bench] [RUNS]
# The driver is built with -DORV_BUILD_BENCH=ON (target files_bench). The tree
# goes under $TMPDIR (default /tmp) and is removed at the end.
set -euo pipefail

tool=${1:-build-bench/bench/files_bench}
runs=${2:-5}
[[ -x $tool ]] || { echo "driver not found: $tool (build target files_bench)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orv_files_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
"$tool" make "$tree" 1000 100

now() { date +%s%N; }
# Milliseconds of one run of the command.
timed() {
  local start end
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  echo $(( (end - start) / 1000000 ))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
report() {  # name ours[] -- peer[]
  local name=$1; shift
  local ours=() peer=() side=ours
  for v in "$@"; do
    if [[ $v == -- ]]; then side=peer; continue; fi
    if [[ $side == ours ]]; then ours+=("$v"); else peer+=("$v"); fi
  done
  local mo mp
  mo=$(median "${ours[@]}")
  mp=$(median "${peer[@]}")
  awk -v n="$name" -v o="$mo" -v p="$mp" -v ro="${ours[*]}" -v rp="${peer[*]}" 'BEGIN {
    printf "%-44s ours %6d ms  peer %6d ms  ratio %.2f\n", n, o, p, (p > 0 ? o / p : 0)
    printf "    runs ours: %s | peer: %s\n", ro, rp }'
}

# Warm the cache once with each side.
"$tool" list "$tree" > /dev/null
find "$tree" -name '*.txt' > /dev/null

list_ours=() list_peer=()
for ((i = 0; i < runs; i++)); do
  list_ours+=("$(timed "$tool" list "$tree")")
  list_peer+=("$(timed find "$tree" -name '*.txt')")
done

remove_ours=() remove_peer=()
for ((i = 0; i < runs; i++)); do
  cp -a "$tree" "$work/ours"
  cp -a "$tree" "$work/peer"
  sync
  remove_ours+=("$(timed "$tool" remove "$work/ours")")
  remove_peer+=("$(timed rm -rf "$work/peer")")
  [[ ! -e $work/ours ]] || { echo "RemoveDirectoryW left the copy behind" >&2; exit 1; }
done

echo "tree: 1000 folders x 100 files; $runs runs each side, medians"
report "GetDirInfo recurse *.txt / find -name" "${list_ours[@]}" -- "${list_peer[@]}"
report "RemoveDirectoryW / rm -rf" "${remove_ours[@]}" -- "${remove_peer[@]}"
