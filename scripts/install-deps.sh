#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when missing.
# Usage: scripts/install-deps.sh [build|package|test]   (default: test, which is everything)
#   build: what building the programs and their manual pages needs;
#   package: that and what building, checking and installing the Debian package needs.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsqlite3-dev libpq-dev unixodbc-dev sqlite3 scdoc)
package_packages=(debhelper dpkg-dev fakeroot lintian devscripts man-db groff-base systemd zip)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev nettle-dev
  postgresql postgresql-client odbc-postgresql libsqliteodbc unixodbc
  clang libclang-rt-14-dev time hyperfine util-linux)

wanted=("${build_packages[@]}")
case "${1:-test}" in
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
