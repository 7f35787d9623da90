#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when missing.
# Usage: scripts/install-deps.sh [build|package|test]   (default: test, which is everything)
#   build: what building the programs and their manual pages needs;
#   package: that and what building, checking and installing the Debian package needs.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsqlite3-dev libpq-dev unixodbc-dev sqlite3
  nlohmann-json3-dev scdoc)
# nlohmann-json3-dev: the status file, also in the Windows build. scdoc: the
# manual pages. libgmock-dev: GoogleTest's CMake package refers to its files.
# clang: the fuzz targets. time: bench/run.sh. util-linux: flock in the Wine
# test runner, setpriv and unshare in the fault tests. python3: the include
# check and the Wine suite. gdb: the core image in the secrets test. acl and
# attr: setfacl/getfacl and setfattr/getfattr in the replace tests.
package_packages=(debhelper dpkg-dev fakeroot lintian devscripts man-db groff-base systemd zip)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev nettle-dev
  postgresql postgresql-client odbc-postgresql libsqliteodbc unixodbc
  clang libclang-rt-14-dev time util-linux python3 gdb acl attr)
# The Windows build and its tests: the cross compiler, GoogleTest's sources for
# it, Wine to run the programs and the 32-bit SQLite ODBC driver Wine's odbc32
# reaches through unixODBC.
windows_packages=(g++-mingw-w64-i686 googletest wine wine32:i386 libsqliteodbc:i386
  unixodbc:i386 odbcinst)

wanted=("${build_packages[@]}")
case "${1:-test}" in
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO=sudo
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
