#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and those
# named as arguments, when missing.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev clang libclang-rt-14-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
