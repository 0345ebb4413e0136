#!/usr/bin/env bash
# Checks what a build tree installs, as a consumer meets it:
#  - builds the three Debian packages with cpack and runs lintian on them
#    (no error or warning may remain; overrides carry their reasons);
#  - unpacks them into a throwaway root (the host's packages are never touched);
#  - compiles every installed header on its own, with g++ and clang++, as C++17
#    and C++20, with -Wall -Wextra -Wpedantic -Werror;
#  - builds the consumer example against the unpacked root through CMake and
#    through pkg-config, in both standards, and runs it;
#  - runs the unpacked tool.
# Usage: scripts/package-check.sh BUILD_DIR   (a tree configured with
# CMAKE_INSTALL_PREFIX=/usr)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work="$build/package-check"
rm -rf "$work"
mkdir -p "$work"

echo "-- Debian packages"
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
ls "$work"/deb/*.deb | xargs -n 1 basename
if command -v lintian >/dev/null; then
  # Errors and warnings fail the check; informational tags are shown only.
  lintian --tag-display-limit 0 "$work"/deb/*.deb 2>&1 | grep -v '^running with root' |
    tee "$work/lintian.log" || true
  if grep -q '^[EW]:' "$work/lintian.log"; then
    echo "lintian reports errors or warnings"
    exit 1
  fi
  echo "lintian: clean"
fi

echo "-- unpack into a throwaway root"
fakeroot="$work/root"
for deb in "$work"/deb/*.deb; do
  dpkg-deb -x "$deb" "$fakeroot"
done
usr="$fakeroot/usr"
libdir=$(dirname "$(find "$usr" -name 'libUtility.so' | head -n 1)")
include="$usr/include/orv"
export LD_LIBRARY_PATH="$libdir"

echo "-- every installed header compiles on its own"
count=0
while IFS= read -r header; do
  rel=${header#"$include"/}
  printf '#include "%s"\n' "$rel" >"$work/one_header.cpp"
  for compiler in g++ clang++; do
    command -v "$compiler" >/dev/null || continue
    for std in c++17 c++20; do
      "$compiler" -std="$std" -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
        -I"$include" "$work/one_header.cpp" ||
        { echo "header does not compile alone: $rel ($compiler -std=$std)"; exit 1; }
    done
  done
  count=$((count + 1))
done < <(find "$include" -name '*.h' | sort)
echo "$count headers: clean with g++ and clang++, C++17 and C++20"

for std in 17 20; do
  echo "-- consumer through CMake, C++$std"
  cmake -S "$root/examples/consumer" -B "$work/consumer$std" -G Ninja \
    -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_CXX_STANDARD=$std >/dev/null
  cmake --build "$work/consumer$std" >/dev/null
  "$work/consumer$std/consumer"

  echo "-- consumer through pkg-config, C++$std"
  flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs orvutility)
  # shellcheck disable=SC2086
  g++ -std=c++$std -Wall -Wextra -Wpedantic -Werror "$root/examples/consumer/main.cpp" \
    -o "$work/consumer-pc$std" $flags
  "$work/consumer-pc$std"
done

echo "-- the unpacked tool"
"$usr/bin/orvutil" --version
unset LD_LIBRARY_PATH
