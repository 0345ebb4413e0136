#!/usr/bin/env bash
# Installs what is missing, builds the library and the orvutil tool, and runs the
# tool. Without arguments it runs the tour; otherwise the arguments go to orvutil.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/out/release" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/out/release" -j "$(nproc)" --target orvutil >/dev/null
exec "$root/out/release/bin/orvutil" "$@"
