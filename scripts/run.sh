#!/usr/bin/env bash
# Installs what building the tool needs, builds the library and the orvutil tool
# (no tests), and runs the tool. Without arguments it runs the tour; otherwise
# the arguments go to orvutil. The built tool is out/tool/bin/orvutil.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tool
build="$root/out/tool"
cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvutil DiskID >/dev/null
exec "$build/bin/orvutil" "$@"
