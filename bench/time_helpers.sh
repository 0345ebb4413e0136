# Sourced by the benchmark scripts that time a command beside its peer with
# /usr/bin/time -v. Needs $work (a scratch folder).

# read_time PREFIX: sets PREFIX_wall (seconds) and PREFIX_rss (KiB) from the
# report /usr/bin/time -v wrote to $work/time.
read_time() {
  local prefix=$1 wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
           n = split($2, p, ":"); s = 0
           for (i = 1; i <= n; i++) s = s * 60 + p[i]
           print s }' "$work/time")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
  printf -v "${prefix}_wall" '%s' "$wall"
  printf -v "${prefix}_rss" '%s' "$rss"
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }
