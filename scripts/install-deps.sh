#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and those
# named as arguments, when missing. Run on Debian 12 (bookworm), as root.
#
# libFuzzer comes with the clang that the system installs: its package is
# found from the version of that clang (libclang-rt-N-dev, or
# libclang-common-N-dev before clang 15). The format check is pinned to
# clang-format 14, whose output the committed .clang-format was made with.
#
# As a user who is neither root nor may use sudo, it prints the apt-get line
# to run as root and goes on: the build fails later only if it needs what is
# missing.
set -euo pipefail

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  ((${#missing[@]})) || return 0
  local sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps.sh: missing packages: ${missing[*]}" >&2
      echo "  run as root: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      return 0
    fi
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The package with libFuzzer for the system's clang; nothing when that
# clang's version cannot be told.
fuzzer_package() {
  local depends version
  depends=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null || apt-cache depends clang 2>/dev/null || true)
  version=$(grep -o 'clang-[0-9]\+' <<<"$depends" | head -n 1 | cut -d- -f2 || true)
  [[ -n $version ]] || return 0
  if apt-cache show "libclang-rt-$version-dev" >/dev/null 2>&1; then
    echo "libclang-rt-$version-dev"
  else
    echo "libclang-common-$version-dev"
  fi
}

install_missing cmake g++ make libgtest-dev libgmock-dev libvterm-dev clang clang-format-14 "$@"
fuzzer=$(fuzzer_package)
if [[ -n $fuzzer ]]; then
  install_missing "$fuzzer"
else
  echo "install-deps.sh: the version of the system's clang is unknown; libFuzzer not installed" >&2
fi
