#!/bin/sh
# Checks the Debian package that scripts/package.sh built: every file the README
# and the manual pages name, the unit as the service needs it, compressed manual
# pages, stripped programs with their debug symbols in the -dbgsym package beside
# it, the maintainer scripts that make the user and folder and handle the unit,
# nothing in /etc or /var, and the packaged programs run.
# Usage: deb_test.sh PACKAGE.deb
set -eu
deb=$1
# The debug symbols' package beside it (.deb, or .ddeb as some builders name it).
dbgsym=$(echo "$deb" | sed 's/zadovazi_/zadovazi-dbgsym_/')
[ -f "$dbgsym" ] || dbgsym=$(echo "$dbgsym" | sed 's/\.deb$/.ddeb/')
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail=0
say() { echo "deb_test: $*"; fail=1; }

dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$out/files"
for f in ./usr/bin/zadovazi ./usr/bin/zadovazi-hayes-sim \
         ./usr/share/man/man1/zadovazi.1.gz ./usr/share/man/man1/zadovazi-hayes-sim.1.gz \
         ./lib/systemd/system/zadovazi.service ./lib/systemd/system/zadovazi@.service \
         ./lib/systemd/system/zadovazi-purge.service ./lib/systemd/system/zadovazi-purge.timer \
         ./lib/systemd/system/zadovazi-purge@.service ./lib/systemd/system/zadovazi-purge@.timer \
         ./usr/share/doc/zadovazi/README.Debian.gz \
         ./usr/share/doc/zadovazi/examples/60-zadovazi.rules \
         ./usr/lib/sysusers.d/zadovazi.conf ./usr/lib/tmpfiles.d/zadovazi.conf \
         ./usr/share/doc/zadovazi/copyright ./usr/share/doc/zadovazi/changelog.gz \
         ./usr/share/doc/zadovazi/README.md.gz \
         ./usr/share/doc/zadovazi/examples/notify-desktop.sh \
         ./usr/share/doc/zadovazi/examples/push-http.sh \
         ./usr/share/doc/zadovazi/examples/zadovazi.default; do
    grep -qx "$f" "$out/files" || say "missing from the package: $f"
done
if grep -E '^\./(etc|var)/' "$out/files"; then say "files in /etc or /var (above): an install must not touch them"; fi
if grep -E '\.[1-8]$' "$out/files"; then say "manual pages not compressed (above)"; fi

dpkg-deb -x "$deb" "$out/root"
unit="$out/root/lib/systemd/system/zadovazi.service"
for line in 'Type=notify' 'ExecStart=/usr/bin/zadovazi --watch --log-calls' 'User=zadovazi' \
            'WorkingDirectory=/var/lib/zadovazi' 'SupplementaryGroups=dialout' 'UMask=0077' \
            'ReadWritePaths=/run/lock'; do
    grep -qx "$line" "$unit" || say "unit without $line"
done
template="$out/root/lib/systemd/system/zadovazi@.service"
for line in 'Type=notify' 'ExecStart=/usr/bin/zadovazi --watch --log-calls' 'User=zadovazi' \
            'BindsTo=dev-%i.device' 'After=dev-%i.device' 'WorkingDirectory=/var/lib/zadovazi/%I' \
            'StateDirectory=zadovazi/%I' 'RestartPreventExitStatus=2 78'; do
    grep -qx "$line" "$template" || say "zadovazi@.service without $line"
done
grep -qx 'RestartPreventExitStatus=2 78' "$unit" || say "unit without RestartPreventExitStatus=2 78"
grep -qx 'OnCalendar=monthly' "$out/root/lib/systemd/system/zadovazi-purge.timer" || say "the purge timer is not monthly"
grep -q '^m zadovazi dialout$' "$out/root/usr/lib/sysusers.d/zadovazi.conf" || say "the user is not put in dialout"

# Stripped, with a build ID whose debug file the -dbgsym package holds.
for program in zadovazi zadovazi-hayes-sim; do
    file=$out/root/usr/bin/$program
    if readelf -S "$file" | grep -q '\.debug_info'; then say "$program is not stripped"; fi
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    [ -n "$id" ] || { say "$program has no build ID"; continue; }
    debug="./usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
    if [ ! -f "$dbgsym" ]; then
        say "no -dbgsym package beside $deb"
    elif ! dpkg-deb -c "$dbgsym" | awk '{print $6}' | grep -qx "$debug"; then
        say "the debug symbols of $program ($debug) are not in $dbgsym"
    fi
    # Built with the hardening flags: bind now (lintian checks fortify and the rest).
    readelf -d "$file" | grep -q 'BIND_NOW\|FLAGS.*NOW' || say "$program is not linked with -z now"
done
if readelf -d "$out/root/usr/bin/zadovazi" | grep -q 'libsystemd'; then say "zadovazi links libsystemd"; fi

# The maintainer scripts: the user and its folder are made, the unit is known to
# systemd after an install and stopped when the package goes.
dpkg-deb -e "$deb" "$out/control"
grep -q 'systemd-sysusers.*zadovazi.conf' "$out/control/postinst" || say "postinst makes no user"
grep -q 'systemd-tmpfiles.*zadovazi.conf' "$out/control/postinst" || say "postinst makes no folder"
grep -q 'deb-systemd-helper' "$out/control/postinst" || say "postinst does not register the unit"
grep -q 'deb-systemd-invoke stop' "$out/control/prerm" || say "prerm does not stop the service"
grep -q 'rm -rf /var/lib/zadovazi' "$out/control/postrm" || say "postrm leaves the folder on purge"
# Enabled again on an upgrade only when it was enabled before (debian-installed),
# never on a first install: the service needs its settings first.
grep -q "deb-systemd-helper debian-installed 'zadovazi.service'" "$out/control/postinst" ||
    say "postinst enables the service on install, though it needs its settings first"
if grep -q 'systemctl enable' "$out/control/postinst"; then say "postinst enables the service"; fi

# The packaged programs run without a terminal.
"$out/root/usr/bin/zadovazi" --version | grep -q '^zadovazi ' || say "the packaged zadovazi does not run"
"$out/root/usr/bin/zadovazi-hayes-sim" --version | grep -q '^hayes-sim ' || say "the packaged zadovazi-hayes-sim does not run"
# No unit is enabled or started by an install: each needs its settings first.
for name in zadovazi@.service zadovazi-purge.timer; do
    if grep -q "systemctl.*enable.*$name" "$out/control/postinst" 2>/dev/null; then say "postinst enables $name"; fi
done
[ "$(dpkg-deb -f "$deb" Package)" = zadovazi ] || say "package name"
[ $fail -eq 0 ] && echo "deb_test: $deb holds what it should"
exit $fail
