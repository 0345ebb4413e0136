#!/usr/bin/env bash
# Installs what is missing, builds the library and the orvutil tool, and runs the
# tool. Without arguments it runs the tour; otherwise the arguments go to orvutil.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/out/tool"
cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
exec "$build/bin/orvutil" "$@"
