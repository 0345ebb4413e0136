#!/usr/bin/env bash
# Installs a built tree into a staging prefix, builds the consumer example
# against it through CMake and through pkg-config and runs both, then builds
# the Debian package, installs it and runs `orvutil --version` from it.
# Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work="$build/package-check"
rm -rf "$work"
mkdir -p "$work"

echo "-- install into a staging prefix"
cmake --install "$build" --prefix "$work/stage" >/dev/null
libdir=$(cd "$work/stage" && find . -name 'libUtility.so' -printf '%h\n' | head -n 1)
export LD_LIBRARY_PATH="$work/stage/$libdir"

echo "-- consumer through CMake"
cmake -S "$root/examples/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/stage" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

echo "-- consumer through pkg-config"
pcdir=$(cd "$work/stage" && find . -name orvutility.pc -printf '%h\n' | head -n 1)
# The .pc file names the final prefix; point it at the staging copy.
flags=$(PKG_CONFIG_PATH="$work/stage/$pcdir" pkg-config --define-variable=prefix="$work/stage" \
  --cflags --libs orvutility)
# shellcheck disable=SC2086
g++ -std=c++20 "$root/examples/consumer/main.cpp" -o "$work/consumer-pc" $flags
"$work/consumer-pc"

echo "-- Debian package"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb | head -n 1)
if [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null; then
  dpkg -i "$deb" >/dev/null
  /usr/bin/orvutil --version
  dpkg -r orvutility >/dev/null
else
  echo "not root: package built ($deb) but not installed"
fi
unset LD_LIBRARY_PATH
