#!/usr/bin/env bash
# Builds the Debian package with CPack, installs it, runs
# `treskavine --version` and `man -w treskavine`, removes it again and checks
# that every file it installed is gone. Needs root (or sudo): it installs the
# package on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-shlibdeps (dpkg-dev) and file(1) for CPack's dependency list, man-db
# for `man -w`.
scripts/install-deps.sh dpkg-dev file man-db

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

build=${TRESKAVINE_PACKAGE_BUILD:-build-package}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRESKAVINE_TESTS=OFF -DTRESKAVINE_BENCH=OFF \
  -DTRESKAVINE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/treskavine_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/treskavine_*.deb)
deb=$(realpath "${debs[0]}")
echo "== built $(basename "$deb")"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

# Docker-like Debian and Ubuntu images leave out manual pages and documents
# with dpkg path-exclude filters (in /etc/dpkg/dpkg.cfg.d/). Filters given on
# the command line come after those of the configuration, and the last one
# that matches a path decides, so these put the package's own files back in.
include_options=(
  -o "DPkg::Options::=--path-include=/usr/share/man/man1/treskavine.1*"
  -o "DPkg::Options::=--path-include=/usr/share/doc/treskavine/*"
)
if grep -qs '^path-exclude' /etc/dpkg/dpkg.cfg.d/*; then
  echo "== dpkg path-exclude filters found; the package's manual page and documents are included"
fi

# A copy left by an earlier run would hide what this one installs.
if dpkg-query -W -f='${Status}' treskavine 2>/dev/null | grep -q "install ok installed"; then
  $sudo apt-get purge -y -qq treskavine >/dev/null
fi

echo "== install"
$sudo apt-get install -y -qq --no-install-recommends "${include_options[@]}" "$deb" >/dev/null
mapfile -t files < <(dpkg -L treskavine | while read -r path; do [[ -f $path ]] && echo "$path"; done)
((${#files[@]} > 0)) || fail "the package installed no files"
printf '   %s\n' "${files[@]}"

echo "== no fault injection in /usr/bin/treskavine"
# Fault injection is test machinery, built only with the tests.
! strings -a /usr/bin/treskavine | grep -q TRESKAVINE_FAULT ||
  fail "the package's program holds fault injection (TRESKAVINE_FAULT)"

echo "== treskavine --version"
[[ $(command -v treskavine) == /usr/bin/treskavine ]] || fail "treskavine is not /usr/bin/treskavine"
version=$(treskavine --version)
echo "   $version"
package_version=$(dpkg-query -W -f='${Version}' treskavine)
[[ $version == "treskavine $package_version" ]] ||
  fail "--version says '$version', the package is version $package_version"

echo "== man -w treskavine"
# Ubuntu's minimized images divert man(1) to a stub and keep the real one.
man="man"
[[ -x /usr/bin/man.REAL ]] && man=/usr/bin/man.REAL
page=$($man -w treskavine) || fail "man -w treskavine found no page"
echo "   $page"
[[ $page == /usr/share/man/man1/treskavine.1.gz ]] || fail "the page is not where the package put it"
warnings=$(MANWIDTH=80 $man --warnings treskavine 2>&1 >/dev/null || true)
[[ -z $warnings ]] || fail "the manual page has formatting warnings: $warnings"
MANWIDTH=80 $man treskavine 2>/dev/null | grep -q -- '--check' || fail "the manual page does not render"

echo "== remove"
$sudo apt-get purge -y -qq treskavine >/dev/null
for path in "${files[@]}"; do
  [[ ! -e $path ]] || fail "$path is still there after the package was removed"
done
! dpkg-query -W -f='${Status}' treskavine 2>/dev/null | grep -q "install ok installed" ||
  fail "dpkg still lists treskavine as installed"
! command -v treskavine >/dev/null || fail "treskavine is still on the PATH"

echo "package test passed: $(basename "$deb") installs, runs, has its manual page, and removes cleanly"
