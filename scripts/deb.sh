#!/usr/bin/env bash
# Builds the Debian package (debhelper, CMake build) from a copy of the working tree
# in build/deb/, runs lintian on it, unpacks it into a temporary root and checks the
# game installed there like the test command checks `cmake --install`.
# Needs root or sudo only to install the missing build packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PACKAGES=(build-essential debhelper dpkg-dev cmake pkg-config libsdl1.2-dev libsdl-mixer1.2-dev
          libinih-dev lintian desktop-file-utils appstream groff-base)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "runnel: installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "runnel: please install these packages as root first:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
out="$root/build/deb"
tree="$out/runnel-$version"
rm -rf "$out"
mkdir -p "$tree"
# The working tree without the builds and the repository's history.
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc)
debs=("$out"/runnel_"$version"_*.deb "$out"/runnel-data_"$version"_all.deb)
echo "== lintian =="
report=$(lintian --info --display-info "$out"/runnel_"$version"_*.changes 2>&1 || true)
echo "$report" | grep -v '^N:' || true
if echo "$report" | grep -q '^E:'; then
  echo "runnel: lintian reports errors" >&2
  exit 1
fi
echo "== installed from the package =="
app_id=$(basename "$(dpkg-deb -c "${debs[0]}" | grep -o '[^/]*\.desktop$')" .desktop)
bash "$root/tests/install_check.sh" "$(ls -d "$tree"/obj-*)" "$root" "$app_id" "$version" "${debs[@]}"
echo "== the packages =="
ls -l "${debs[@]}"
