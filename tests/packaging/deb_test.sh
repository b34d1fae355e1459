#!/bin/sh
# Builds the .deb from the build folder into a folder of its own and checks what it
# holds: every file the README names, the unit starting /usr/bin/zadovazi --watch,
# and nothing outside /usr (an install or removal never touches /etc or /var).
# Usage: deb_test.sh BUILD_DIR
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/zadovazi_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$out/files"

fail=0
for f in ./usr/bin/zadovazi ./usr/bin/hayes-sim ./usr/share/man/man1/zadovazi.1 \
         ./usr/lib/systemd/system/zadovazi.service \
         ./usr/share/doc/zadovazi/examples/notify-desktop.sh \
         ./usr/share/doc/zadovazi/examples/push-http.sh \
         ./usr/share/doc/zadovazi/examples/zadovazi.default; do
    grep -qx "$f" "$out/files" || { echo "missing from the package: $f"; fail=1; }
done
if grep -v '^\./usr/' "$out/files"; then echo "files outside /usr (above)"; fail=1; fi

unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/zadovazi.service)
echo "$unit" | grep -qx 'ExecStart=/usr/bin/zadovazi --watch --log-calls' || { echo "unit ExecStart: $unit"; fail=1; }
echo "$unit" | grep -qx 'WorkingDirectory=/var/lib/zadovazi' || { echo "unit WorkingDirectory missing"; fail=1; }
echo "$unit" | grep -qx 'SupplementaryGroups=dialout' || { echo "unit dialout group missing"; fail=1; }
[ "$(dpkg-deb -f "$deb" Package)" = zadovazi ] || { echo "package name"; fail=1; }

# The packaged program runs: --version without a terminal.
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
"$out/root/usr/bin/zadovazi" --version | grep -q '^zadovazi ' || { echo "packaged program does not run"; fail=1; }
exit $fail
