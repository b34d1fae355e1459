#!/usr/bin/env bash
# Builds the Debian package from debian/ (dpkg-buildpackage -us -uc -b, in a copy
# of the source in build-package/, where the .deb files land) and checks it:
# tests/packaging/deb_test.sh on what it holds, lintian --pedantic (no error, no
# warning) and systemd-analyze security on its unit (3.0 or lower).
# Installs the tools it needs with apt-get (through sudo when you are not root), or
# names them when it cannot.
# "scripts/package.sh build" only builds, "scripts/package.sh check" only checks
# what was built; with neither it does both.
set -euo pipefail
cd "$(dirname "$0")/.."
step="${1:-all}"
out=build-package
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

# The package's build dependencies (debian/control), what dpkg-buildpackage takes
# for granted, and the checkers.
packages=(build-essential dpkg-dev debhelper cmake pkgconf libncurses-dev nlohmann-json3-dev lintian systemd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo=(sudo); fi
  if ! command -v apt-get >/dev/null 2>&1 || { [ "$(id -u)" -ne 0 ] && [ ${#sudo[@]} -eq 0 ]; }; then
    echo "package: these packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this again:  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb="$out/zadovazi_${version}_${arch}.deb"

if [ "$step" != check ]; then
  # A copy of the tree without build folders, so that dpkg-buildpackage's output
  # (it writes beside the source folder) stays in build-package/.
  rm -rf "$out"
  src="$out/zadovazi-$version"
  mkdir -p "$src"
  tar -cf - --exclude='./build*' --exclude=./.git --exclude='./obj-*' . | tar -xf - -C "$src"
  if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log" >&2
    echo "package: dpkg-buildpackage failed (whole output in $out/build.log)" >&2
    exit 1
  fi
  echo "package: built $deb"
fi
[ "$step" != build ] || exit 0
[ -f "$deb" ] || { echo "package: $deb is not built (scripts/package.sh build)" >&2; exit 1; }

failed=0
sh tests/packaging/deb_test.sh "$deb" || failed=1

# No error and no warning; the pedantic and informational tags are shown.
changes="$out/zadovazi_${version}_${arch}.changes"
if lintian --pedantic --display-info --fail-on error,warning "$changes" >"$out/lintian.log" 2>&1; then
  echo "package: lintian --pedantic: no error, no warning"
else
  failed=1
  echo "package: lintian --pedantic found errors or warnings:"
fi
sed 's/^/  /' "$out/lintian.log"

# The unit's exposure as systemd rates it, from the file alone (no running systemd
# is needed).
unit="$out/unit/zadovazi.service"
mkdir -p "$out/unit"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/zadovazi.service >"$unit"
rating=$(systemd-analyze security --offline=yes "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
if [ -n "$rating" ] && awk -v r="$rating" 'BEGIN { exit !(r <= 3.0) }'; then
  echo "package: systemd-analyze security: $rating (3.0 or lower)"
else
  failed=1
  echo "package: systemd-analyze security rates the unit ${rating:-?}, above 3.0:"
  systemd-analyze security --offline=yes "$unit" 2>&1 | grep -v '✓' | sed 's/^/  /'
fi
exit "$failed"
