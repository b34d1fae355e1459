#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) and configures and builds
# into the given folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev nlohmann-json3-dev libsystemd-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

build="${1:-build}"
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$jobs" >&2
