#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Runs apt-get update only when something has to be installed.
#   scripts/install-deps.sh         everything: library, tool, tests, benchmarks, fuzzers
#   scripts/install-deps.sh --tool  only what building the library and orvutil needs
set -euo pipefail

tool_packages=(cmake g++ ninja-build pkg-config libicu-dev libsqlite3-dev libcli11-dev)
packages=("${tool_packages[@]}" make libgtest-dev libgmock-dev libbenchmark-dev clang
          libclang-rt-14-dev locales dpkg-dev file lintian)
tool_only=0
case "${1:-}" in
  --tool) tool_only=1; packages=("${tool_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--tool]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# A locale with a decimal comma, for the tests that prove text ignores the
# host program's locale.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ "$(id -u)" -eq 0 ]; then
      localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
    fi
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  [ "$tool_only" -eq 1 ] || ensure_test_locale
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ "$tool_only" -eq 1 ] || ensure_test_locale
