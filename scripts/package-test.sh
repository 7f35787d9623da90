#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree (the programs only, no
# tests), checks it with lintian and hardening-check, installs it with apt-get
# so its dependencies come along, runs the demo extraction with the installed
# programs from a folder outside the tree, checks that every manual page
# renders without warnings, that the completion offers the demo's section and
# that the systemd recipes pass `systemd-analyze verify`, and removes the
# package again. Needs root (or sudo) to install; under CI=true a machine that
# cannot install fails instead of skipping.
# Usage: scripts/package-test.sh [--keep]   (--keep: leave the package installed)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
keep=0
[[ ${1:-} == --keep ]] && keep=1

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  if sudo -n true 2>/dev/null; then
    SUDO=sudo
  elif [[ ${CI:-} == true ]]; then
    echo "package test FAILED: installing the package needs root or sudo" >&2
    exit 1
  else
    echo "package test SKIPPED: installing the package needs root or sudo"
    exit 0
  fi
fi
scripts/install-deps.sh package

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

# One version: the project's, and the changelog's.
project_version=$(sed -n 's/^project(kelvador VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[[ -n $project_version ]] || fail "no VERSION in CMakeLists.txt's project()"
[[ ${changelog_version%%-*} == "$project_version" ]] ||
  fail "debian/changelog carries $changelog_version, CMakeLists.txt $project_version"

work=$(mktemp -d)
installed=0
cleanup() {
  if ((installed && !keep)); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq kelvador >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== building the package from a copy of the tree"
mkdir "$work/kelvador"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null -T - -cf - | tar -C "$work/kelvador" -xf -
else
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/kelvador" -xf -
fi
(cd "$work/kelvador" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log"; fail "dpkg-buildpackage"; }
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$work/kelvador_${changelog_version}_${arch}.deb
[[ -f $deb ]] || fail "no $deb"
echo "built $(basename "$deb")"

echo "== lintian"
lintian_status=0
lintian --fail-on error "$work/kelvador_${changelog_version}_${arch}.changes" >"$work/lintian.log" 2>&1 ||
  lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
((lintian_status == 0)) || fail "lintian reports errors"

echo "== installing with apt-get"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install $deb"; }
installed=1
programs=(kelvador kelvador-settings)
[[ -x /usr/bin/kelvador-check ]] && programs+=(kelvador-check)
for program in "${programs[@]}"; do
  [[ $(command -v "$program") == /usr/bin/$program ]] || fail "$program is not /usr/bin/$program"
done

echo "== hardening-check"
# Debian 12's C start files carry no control-flow (CET) marking, so no program
# linked there can carry it: that check is left out. Every other one must pass.
hardening_paths=()
for program in "${programs[@]}"; do hardening_paths+=("/usr/bin/$program"); done
hardening-check --nocfprotection "${hardening_paths[@]}" || fail "hardening-check"

echo "== --version"
for program in kelvador-settings kelvador-check; do
  [[ -x /usr/bin/$program ]] || continue
  shown=$("$program" --version)
  [[ $shown == "$program $project_version" ]] || fail "$program --version says \"$shown\""
done

echo "== manual pages"
# Every source, also of a page whose program this tree does not build yet...
for source_page in man/*.scd; do
  warnings=$( (scdoc <"$source_page" | groff -ww -z -man) 2>&1)
  [[ -z $warnings ]] || fail "$source_page: $warnings"
done
# ...and every page the package installs, as man shows it.
pages=$(dpkg -L kelvador | grep '^/usr/share/man/man[0-9]/.*\.[0-9]\.gz$' || true)
for page in kelvador.1 kelvador-settings.1 kelvador-definition.5 kelvador-settings.5; do
  grep -q "/$page.gz\$" <<<"$pages" || fail "manual page $page is not installed"
done
if [[ " ${programs[*]} " == *" kelvador-check "* ]]; then
  grep -q "/kelvador-check.1.gz\$" <<<"$pages" || fail "manual page kelvador-check.1 is not installed"
fi
for page in $pages; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  warnings+=$(zcat "$page" | groff -ww -z -man 2>&1)
  [[ -z $warnings ]] || fail "$page: $warnings"
  echo "ok $(basename "$page")"
done
man -w kelvador >/dev/null || fail "man does not find kelvador(1)"

echo "== the demo extraction with the installed programs, outside the tree"
site=$work/site
cp -r /usr/share/doc/kelvador/examples/demo "$site"
find "$site" -name '*.gz' -exec gunzip {} +
sqlite3 "$site/Files/demo.db" <"$site/demo.sql"
kelvador-settings list "$site/Files/Vantorium.Ini"
output=$(cd "$site/work/app" && kelvador KVDNL31P ZutCtrl kvdnl31p.txt 1)
echo "$output"
records=$(sed -n 's/^\([0-9][0-9]*\) Saetze kopiert in Datei kvdnl31p.txt $/\1/p' <<<"$output")
[[ -n $records && $records -gt 0 ]] || fail "the demo extraction wrote no records"
size=$(stat -c %s "$site/work/app/kvdnl31p.txt")
((size == records * 53)) || fail "kvdnl31p.txt has $size bytes for $records records of 53"

echo "== bash completion"
offered=$(cd "$site/work/app" && bash -c '
  source /usr/share/bash-completion/completions/kelvador
  COMP_WORDS=(kelvador KVDNL31); COMP_CWORD=1; _kelvador; printf "%s\n" "${COMPREPLY[@]}"')
[[ $offered == KVDNL31P ]] || fail "completion of kelvador KVDNL31 offers \"$offered\""

echo "== systemd-analyze verify on the recipes"
units=$work/units
mkdir "$units"
cp /usr/share/doc/kelvador/examples/recipes/*.service /usr/share/doc/kelvador/examples/recipes/*.timer "$units"
cp "$units/kelvador-failure@.service" "$units/kelvador-failure@kelvador-kvdnl31p.service.service"
verified=$(cd "$units" && systemd-analyze verify ./*.service ./*.timer 2>&1) ||
  fail "systemd-analyze verify: $verified"
[[ -z $verified ]] || fail "systemd-analyze verify: $verified"
echo "ok:" $(cd "$units" && ls)

if ((keep)); then
  echo "== kept installed: $(dpkg-query -W kelvador)"
else
  echo "== removing the package"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq kelvador >/dev/null
  installed=0
  [[ ! -e /usr/bin/kelvador ]] || fail "/usr/bin/kelvador is still there after removal"
fi
echo "package test passed"
