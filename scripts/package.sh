#!/usr/bin/env bash
# Builds the Debian source and binary packages from debian/ (dpkg-buildpackage
# -us -uc, in a copy of the source in build-package/, where the .dsc, .tar.xz and
# .deb files land) and checks them: tests/packaging/deb_test.sh on what the .deb
# holds, lintian --pedantic on the source and binary packages (no error, no
# warning), systemd-analyze security on every service unit (2.0 or lower), and
# the package's autopkgtest (debian/tests) on the programs it holds.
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
  if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1; then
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

# No error and no warning, in the source package (.dsc) and the binary ones; the
# pedantic and informational tags are shown.
changes="$out/zadovazi_${version}_${arch}.changes"
if lintian --pedantic --display-info --fail-on error,warning "$changes" >"$out/lintian.log" 2>&1; then
  echo "package: lintian --pedantic: no error, no warning"
else
  failed=1
  echo "package: lintian --pedantic found errors or warnings:"
fi
sed 's/^/  /' "$out/lintian.log"

# Each unit's exposure as systemd rates it, from the file alone (no running systemd
# is needed); the template as one of its instances.
mkdir -p "$out/unit"
for name in zadovazi.service zadovazi@.service zadovazi-purge.service zadovazi-purge@.service; do
    shown=$(echo "$name" | sed 's/@\./@ttyUSB0./')
    unit="$out/unit/$shown"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./lib/systemd/system/$name" >"$unit"
    rating=$(systemd-analyze security --offline=yes "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    if [ -n "$rating" ] && awk -v r="$rating" 'BEGIN { exit !(r <= 2.0) }'; then
        echo "package: systemd-analyze security $shown: $rating (2.0 or lower)"
    else
        failed=1
        echo "package: systemd-analyze security rates $shown ${rating:-?}, above 2.0:"
        systemd-analyze security --offline=yes "$unit" 2>&1 | grep -v '✓' | sed 's/^/  /'
    fi
done

# The autopkgtest, on the programs as the package installs them (autopkgtest
# itself runs it in a testbed: autopkgtest build-package/*.changes -- null).
root="$out/root"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
tmp=$(mktemp -d)
if PATH="$PWD/$root/usr/bin:$PATH" AUTOPKGTEST_TMP="$tmp" sh debian/tests/watch-on-simulator >"$out/autopkgtest.log" 2>&1; then
    echo "package: autopkgtest watch-on-simulator: passed"
else
    failed=1
    echo "package: autopkgtest watch-on-simulator failed:"
    sed 's/^/  /' "$out/autopkgtest.log"
fi
rm -rf "$tmp"
exit "$failed"
