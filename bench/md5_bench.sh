#!/usr/bin/env bash
# MD5 file digests and the checksum trailer beside md5sum, on one file of
# random bytes (1 GiB by default) held in the page cache:
#   GetMD5(path)                        beside  md5sum FILE
#   SaveMD5 of a copy                   beside  md5sum COPY
#   CheckBinaryDataIsValid of the copy  beside  md5sum SEALED-COPY
# Each pair runs RUNS times, interleaved; the table shows the best wall time of
# each side, their ratio (ours / md5sum) and the peak resident memory, both
# from /usr/bin/time -v.
#
# Usage: bench/md5_bench.sh [BUILD_DIR]   (default: build-bench, configured
#        with -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCH=ON)
# Environment: SIZE_MIB (1024), RUNS (3), WORK_DIR (a new folder in $TMPDIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
program=$build/bench/md5_bench
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-3}

[ -x "$program" ] || { echo "md5_bench not built: ninja -C $build md5_bench" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (package: time)" >&2; exit 1; }
command -v md5sum >/dev/null || { echo "md5sum is missing" >&2; exit 1; }

work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/md5_bench.XXXXXX")}
# shellcheck source=bench/time_helpers.sh
source "$(dirname "$0")/time_helpers.sh"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
data=$work/data.bin
copy=$work/copy.bin
size=$((size_mib * 1024 * 1024))

echo "Writing $size_mib MiB of random bytes to $work ..."
head -c "$size" /dev/urandom >"$data"
cp "$data" "$copy"

# measure OUT_PREFIX COMMAND...: runs the command under /usr/bin/time -v and
# sets ${OUT_PREFIX}_wall (seconds) and ${OUT_PREFIX}_rss (KiB); the command's
# standard output goes to $work/out.
measure() {
  local prefix=$1
  shift
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out"
  read_time "$prefix"
}


rows=()
# bench NAME FILE_FOR_MD5SUM PREPARE EXPECTED -- OUR COMMAND...
bench() {
  local name=$1 peer_file=$2 prepare=$3 expected=$4
  shift 5
  local best_ours="" best_peer="" rss_ours="" rss_peer=""
  for ((r = 1; r <= runs; r++)); do
    eval "$prepare"
    cat "$peer_file" >/dev/null
    measure peer md5sum "$peer_file"
    local peer_digest
    peer_digest=$(cut -d' ' -f1 "$work/out")
    eval "$prepare"
    measure ours "$@"
    local got
    got=$(cat "$work/out")
    [ "$expected" = "digest" ] && expected_now=$peer_digest || expected_now=$expected
    if [ "$got" != "$expected_now" ]; then
      echo "$name: got '$got', expected '$expected_now'" >&2
      exit 1
    fi
    best_ours=$(min "$best_ours" "$ours_wall")
    best_peer=$(min "$best_peer" "$peer_wall")
    rss_ours=$(max "$rss_ours" "$ours_rss")
    rss_peer=$(max "$rss_peer" "$peer_rss")
  done
  rows+=("$(awk -v n="$name" -v o="$best_ours" -v p="$best_peer" -v ro="$rss_ours" \
              -v rp="$rss_peer" 'BEGIN {
                printf "%-26s %9.2f %9.2f %7.2f %10.1f %10.1f", n, o, p, (p > 0 ? o / p : 0),
                       ro / 1024, rp / 1024 }')")
}

bench "GetMD5(path)" "$data" "cat '$data' >/dev/null" digest -- "$program" getmd5 "$data"
bench "SaveMD5(copy)" "$copy" "truncate -s $size '$copy'; cat '$copy' >/dev/null" 1 -- \
  "$program" save "$copy"
[ "$(stat -c %s "$copy")" -eq $((size + 37)) ] || { echo "SaveMD5 left a wrong size" >&2; exit 1; }
bench "CheckBinaryDataIsValid" "$copy" "cat '$copy' >/dev/null" 1 -- "$program" check "$copy"

echo
echo "File: $size_mib MiB, best of $runs runs, $(nproc) cores"
printf "%-26s %9s %9s %7s %10s %10s\n" "operation" "ours [s]" "md5sum" "ratio" "RSS [MiB]" "md5sum"
printf '%s\n' "${rows[@]}"
