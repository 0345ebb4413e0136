#!/usr/bin/env bash
# The orvutil tool beside the tools its users script, side by side in one run:
#   orvutil verify -r -j 2 DIR   beside  find DIR -type f -print0 | xargs -0 md5sum
#     on FILES sealed files of FILE_MIB MiB each, held in the page cache
#   orvutil ls -r DIR            beside  find DIR
#     on a tree of ENTRIES empty files, 100 to a folder
# Each pair runs RUNS times, interleaved; the table shows the best wall time of
# each side, their ratio (orvutil / peer) and the peak resident memory, from
# /usr/bin/time -v. The ls row also shows the resident memory of orvutil doing
# nothing, so that the listing's own share can be read off.
#
# Usage: bench/orvutil_bench.sh [ORVUTIL]   (default: out/release/bin/orvutil;
#        a Release or RelWithDebInfo build)
# Environment: FILES (2000), FILE_MIB (1), ENTRIES (200000), RUNS (3), JOBS (2),
#              WORK_DIR (a new folder in $TMPDIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/out/release/bin/orvutil}
files=${FILES:-2000}
file_mib=${FILE_MIB:-1}
entries=${ENTRIES:-200000}
runs=${RUNS:-3}
jobs=${JOBS:-2}

[ -x "$tool" ] || { echo "orvutil not built: cmake --build out/release --target orvutil" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (package: time)" >&2; exit 1; }

work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/orvutil_bench.XXXXXX")}
# shellcheck source=bench/time_helpers.sh
source "$(dirname "$0")/time_helpers.sh"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# measure PREFIX COMMAND...: runs COMMAND (through bash -c) under /usr/bin/time
# -v and sets ${PREFIX}_wall (seconds) and ${PREFIX}_rss (KiB).
measure() {
  local prefix=$1
  shift
  /usr/bin/time -v -o "$work/time" bash -c "$1" >/dev/null
  read_time "$prefix"
}


rows=()
# bench NAME WARM OURS PEER: WARM runs before each side.
bench() {
  local name=$1 warm=$2 ours=$3 peer=$4
  local best_ours="" best_peer="" rss_ours="" rss_peer=""
  for ((r = 1; r <= runs; r++)); do
    eval "$warm"
    measure p "$peer"
    eval "$warm"
    measure o "$ours"
    best_ours=$(min "$best_ours" "$o_wall")
    best_peer=$(min "$best_peer" "$p_wall")
    rss_ours=$(max "$rss_ours" "$o_rss")
    rss_peer=$(max "$rss_peer" "$p_rss")
  done
  rows+=("$(awk -v n="$name" -v o="$best_ours" -v p="$best_peer" -v ro="$rss_ours" \
              -v rp="$rss_peer" 'BEGIN {
                printf "%-34s %9.2f %9.2f %7.2f %10.1f %10.1f", n, o, p, (p > 0 ? o / p : 0),
                       ro / 1024, rp / 1024 }')")
}

# --- verify beside find | xargs md5sum
sealed=$work/sealed
mkdir -p "$sealed"
echo "Writing $files files of $file_mib MiB to $sealed ..." >&2
for ((i = 0; i < files; i++)); do
  d=$sealed/d$((i / 100))
  [ -d "$d" ] || mkdir -p "$d"
  head -c $((file_mib * 1024 * 1024)) /dev/urandom >"$d/f$i.dat"
done
"$tool" seal -r "$sealed" >/dev/null
# Both sides must agree that every file is fine before they are timed.
"$tool" verify -r --status "$sealed"
find "$sealed" -type f -print0 | xargs -0 md5sum >/dev/null
bench "verify -r -j $jobs ($files x $file_mib MiB)" \
  "find '$sealed' -type f -print0 | xargs -0 cat >/dev/null" \
  "'$tool' verify -r -j $jobs '$sealed'" \
  "find '$sealed' -type f -print0 | xargs -0 md5sum"
rm -rf "$sealed"

# --- ls -r beside find
tree=$work/tree
echo "Making $entries files in $tree ..." >&2
mkdir -p "$tree"
(cd "$tree" && awk -v n="$entries" 'BEGIN { for (i = 0; i < n; i += 100) print "d" int(i / 10000) "/e" i }' |
   xargs mkdir -p)
(cd "$tree" && awk -v n="$entries" 'BEGIN { for (i = 0; i < n; i++) print "d" int(i / 10000) "/e" (i - i % 100) "/f" i ".txt" }' |
   xargs touch)
lines_ours=$("$tool" ls -r "$tree" | wc -l)
lines_peer=$(find "$tree" -mindepth 1 | wc -l)
[ "$lines_ours" -eq "$lines_peer" ] || { echo "ls -r listed $lines_ours, find $lines_peer" >&2; exit 1; }
bench "ls -r ($entries files)" "find '$tree' >/dev/null" "'$tool' ls -r '$tree'" "find '$tree'"
measure idle "'$tool' --version"

echo
echo "Best of $runs runs, $(nproc) cores"
printf "%-34s %9s %9s %7s %10s %10s\n" "operation" "orvutil" "peer" "ratio" "RSS [MiB]" "peer"
printf '%s\n' "${rows[@]}"
awk -v r="$idle_rss" 'BEGIN { printf "orvutil --version: RSS %.1f MiB\n", r / 1024 }'
