#!/bin/sh
# Installs the build folder as cmake --install does (into a folder of its own, for
# two prefixes) and checks what lands where: the programs, their manual pages, the
# unit naming the program where this install put it, the examples; and that the
# installed programs run. The Debian package is this install too (scripts/package.sh
# builds and checks it).
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
say() { echo "install_test: $*"; fail=1; }

for prefix in /usr /opt/zadovazi; do
    root="$out/root$(echo "$prefix" | tr / _)"
    DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 ||
        { cat "$out/install.log"; exit 1; }
    for f in bin/zadovazi bin/zadovazi-hayes-sim share/man/man1/zadovazi.1 share/man/man1/zadovazi-hayes-sim.1 \
             lib/systemd/system/zadovazi.service lib/systemd/system/zadovazi@.service \
             lib/systemd/system/zadovazi-purge.service lib/systemd/system/zadovazi-purge.timer \
             lib/systemd/system/zadovazi-purge@.service lib/systemd/system/zadovazi-purge@.timer \
             share/doc/zadovazi/README.md \
             share/doc/zadovazi/examples/notify-desktop.sh share/doc/zadovazi/examples/push-http.sh \
             share/doc/zadovazi/examples/zadovazi.default share/doc/zadovazi/examples/60-zadovazi.rules; do
        [ -f "$root$prefix/$f" ] || say "missing after an install to $prefix: $f"
    done
    for name in zadovazi.service zadovazi@.service; do
        unit="$root$prefix/lib/systemd/system/$name"
        grep -qx "ExecStart=$prefix/bin/zadovazi --watch --log-calls" "$unit" ||
            say "$name installed to $prefix does not start $prefix/bin/zadovazi: $(grep ExecStart "$unit")"
        grep -qx 'Type=notify' "$unit" || say "$name installed to $prefix is not Type=notify"
    done
    grep -qx "ExecStart=$prefix/bin/zadovazi --purge-older-than 365" "$root$prefix/lib/systemd/system/zadovazi-purge.service" ||
        say "zadovazi-purge.service installed to $prefix does not start $prefix/bin/zadovazi"
    "$root$prefix/bin/zadovazi" --version | grep -q '^zadovazi ' || say "the installed zadovazi does not run"
    "$root$prefix/bin/zadovazi-hayes-sim" --version | grep -q '^hayes-sim ' || say "the installed zadovazi-hayes-sim does not run"
    [ -x "$root$prefix/share/doc/zadovazi/examples/push-http.sh" ] || say "the examples are not executable"
done
exit $fail
