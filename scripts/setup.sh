#!/usr/bin/env bash
# Installs the Debian packages Runnel needs to build, test and play, when missing.
set -euo pipefail
PACKAGES=(g++ cmake make ninja-build pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libinih-dev
          libgtest-dev libbenchmark-dev xmp imagemagick xvfb xdotool
          desktop-file-utils appstream groff-base clang libclang-rt-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "runnel: installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "runnel: please install these packages as root first:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
