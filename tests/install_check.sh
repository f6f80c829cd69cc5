#!/usr/bin/env bash
# The game as a player gets it: `cmake --install` into a temporary DESTDIR, then
#  - every installed file in its standard place (program, runnel_verify, data, desktop
#    entry, hicolor icons at their sizes, metainfo, manual pages);
#  - the desktop entry, the metainfo and the manual pages pass their validators;
#  - the installed game, moved with its prefix, runs headless from another folder, reads
#    its installed data (same frames as the build tree's game) and writes its records
#    under $XDG_DATA_HOME and its screenshot in the folder it was started from;
#  - the installed runnel_verify finds the same data and plays a level;
#  - every option that --help prints is in the manual page (and, for the game, the README),
#    and so are the game's settings and keys;
#  - the version is the same in the program, the metainfo and the Debian changelog.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR APP_ID VERSION [DEB...]
# With DEB files, the packages are unpacked (dpkg-deb -x) instead of `cmake --install`.
set -uo pipefail
build=$1 src=$2 app_id=$3 version=$4
debs=("${@:5}")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  fail "$1 is not installed (package $2; scripts/setup.sh installs it)"
  return 1
}

tmp=$(mktemp -d /tmp/runnel_install_XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# ---- Install into a temporary root, with another prefix than the one built for.
if [ ${#debs[@]} -gt 0 ]; then
  prefix=/usr
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$tmp/root" || { fail "dpkg-deb -x $deb failed"; exit 1; }
  done
else
  prefix=/opt/runnel-test
  if ! DESTDIR="$tmp/root" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "cmake --install failed"
    exit 1
  fi
fi
root="$tmp/root$prefix"

# ---- Every file in its place.
bindir=bin
[ -x "$root/games/runnel" ] && bindir=games
expected=(
  "$bindir/runnel" "$bindir/runnel_verify"
  share/runnel/config.ini share/runnel/Graphics/intro.pcx share/runnel/Graphics/Nivo1.qmx
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
[ -e "$root/share/runnel/.stamp" ] && fail "the build's stamp file is installed"
# Manual pages, plain or compressed as a package has them: copied as text into $tmp/man.
mkdir -p "$tmp/man"
for page in runnel.6 runnel_verify.6; do
  if [ -f "$root/share/man/man6/$page" ]; then
    cp "$root/share/man/man6/$page" "$tmp/man/$page"
  elif [ -f "$root/share/man/man6/$page.gz" ]; then
    gzip -dc "$root/share/man/man6/$page.gz" >"$tmp/man/$page"
  else
    fail "not installed: share/man/man6/$page"
    : >"$tmp/man/$page"
  fi
done

# Each icon is a PNG of its own size, RGBA (colour type 6) for its transparent corners.
png_field() { od -An -tu1 -j "$2" -N "$3" "$1" | tr -s ' ' | sed 's/^ //'; }
for size in 16 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || continue
  sig=$(png_field "$icon" 1 3)
  w=$(od -An -tu4 --endian=big -j 16 -N 4 "$icon" | tr -d ' ')
  h=$(od -An -tu4 --endian=big -j 20 -N 4 "$icon" | tr -d ' ')
  type=$(png_field "$icon" 25 1)
  [ "$sig" = "80 78 71" ] || fail "$icon is not a PNG"
  [ "$w x $h" = "$size x $size" ] || fail "icon ${size}x${size} is $w x $h"
  [ "$type" = "6" ] || fail "icon ${size}x${size} has PNG colour type $type, not 6 (RGBA)"
done

# ---- Validators: they must report nothing.
desktop="$root/share/applications/$app_id.desktop"
metainfo="$root/share/metainfo/$app_id.metainfo.xml"
if [ -f "$desktop" ] && need_tool desktop-file-validate desktop-file-utils; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  grep -q '^Categories=.*\bGame;.*LogicGame;' "$desktop" || fail "desktop entry: categories Game and LogicGame"
  grep -q '^Name\[fr\]=' "$desktop" || fail "desktop entry: no French name"
  grep -q '^Comment\[fr\]=' "$desktop" || fail "desktop entry: no French comment"
  grep -q "^Icon=$app_id\$" "$desktop" || fail "desktop entry: the icon is not $app_id"
fi
if [ -f "$metainfo" ] && need_tool appstreamcli appstream; then
  out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli validate failed: $out"
  echo "$out" | grep -E '^ *[EW]:' && fail "appstreamcli validate reports warnings or errors"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo: no release $version"
fi
for page in runnel.6 runnel_verify.6; do
  man="$tmp/man/$page"
  if need_tool groff groff-base; then
    out=$(groff -man -ww -z "$man" 2>&1)
    [ -z "$out" ] || fail "groff -man -ww on $page: $out"
  fi
done

# ---- The installed game, moved with its prefix, run from another folder.
moved="$tmp/moved/runnel"
mkdir -p "$tmp/moved" "$tmp/work" "$tmp/xdg" "$tmp/cfg" "$tmp/home" "$tmp/ref"
mv "$root" "$moved"
cat >"$tmp/start.rpl" <<'EOF'
runnel-replay 1
seed 7
frame 16 2 2
idle 10
frame 16 2 2
key-down return
frame 16 2 2
key-up return
idle 60
frame 16 2 2
key-down f9
frame 16 2 2
key-up f9
frame 16 2 2
key-down return
frame 16 2 2
key-up return
idle 60
frame 16 2 2
type install
key-down return
frame 16 2 2
key-up return
idle 30
EOF
run_game() {  # program, working folder, records folder, extra options...
  local program=$1 dir=$2 xdg=$3
  shift 3
  (cd "$dir" && env -u RUNNEL_DATA SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$tmp/home" \
     XDG_DATA_HOME="$xdg" XDG_CONFIG_HOME="$tmp/cfg" "$program" --replay "$tmp/start.rpl" "$@")
}
run_game "$moved/$bindir/runnel" "$tmp/work" "$tmp/xdg" --frame-hashes "$tmp/installed.txt" \
  >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
[ "$status" -eq 0 ] || fail "the installed game exited with $status: $(cat "$tmp/err.txt")"
grep -q "no game data found" "$tmp/err.txt" && fail "the installed game found no data: $(cat "$tmp/err.txt")"
records="$tmp/xdg/runnel/score.kmo"
if [ -f "$records" ]; then
  # 2004 bytes of level records and one 36-byte player entry: the typed name was kept.
  size=$(stat -c %s "$records")
  [ "$size" -eq 2040 ] || fail "the records file holds $size bytes, not 2040 (the player's entry)"
else
  fail "no records file under \$XDG_DATA_HOME/runnel"
fi
[ -f "$tmp/work/shot0.bmp" ] || fail "F9 wrote no screenshot into the working folder"
# The build tree's game on its own data draws the same frames.
run_game "$build/runnel" "$tmp/ref" "$tmp/ref" --data "$build/data" --frame-hashes "$tmp/built.txt" \
  >/dev/null 2>&1
if ! cmp -s "$tmp/built.txt" "$tmp/installed.txt"; then
  fail "the installed game draws other frames than the build tree's game:
$(diff "$tmp/built.txt" "$tmp/installed.txt" | head -5)"
fi

# ---- The installed runnel_verify finds the installed data: an idle attempt loses level 1.
cat >"$tmp/idle.rpl" <<'EOF'
runnel-replay 1
seed 42
frame 17 128 100
idle 2
frame 17 128 100
button-down 1
frame 17 128 100
button-up 1
idle 20
frame 17 280 15
button-down 1
frame 17 280 15
button-up 1
EOF
(cd "$tmp/work" && env -u RUNNEL_DATA "$moved/$bindir/runnel_verify" 1 "$tmp/idle.rpl") \
  >"$tmp/verify.txt" 2>&1
status=$?
{ [ "$status" -eq 1 ] && grep -q '^result lost' "$tmp/verify.txt"; } ||
  fail "installed runnel_verify on an idle attempt: exit $status, $(cat "$tmp/verify.txt")"

# ---- Every option of --help is documented.
# Options are the words starting with '-' at the head of the help's indented lines.
help_options() { "$1" --help 2>&1 | sed -n 's/^  \{1,\}\(-[-A-Za-z0-9]*\).*/\1/p' | sort -u; }
# The manual pages' text with roff's escaped hyphens made plain.
sed 's/\\-/-/g' "$tmp/man/runnel.6" >"$tmp/runnel.6.txt"
sed 's/\\-/-/g' "$tmp/man/runnel_verify.6" >"$tmp/runnel_verify.6.txt"
runnel_options=$(help_options "$moved/$bindir/runnel")
[ -n "$runnel_options" ] || fail "no option found in runnel --help"
for opt in $runnel_options; do
  grep -q -e "$opt\b" "$tmp/runnel.6.txt" || fail "runnel.6 does not mention $opt"
  grep -q -e "$opt\b" "$src/README.md" || fail "README.md does not mention $opt"
done
# The settings (the key of each "  FILE [Section] Key default ..." line) and the keys of
# the "Keys:" line of the help: in the manual page too.
help_text=$("$moved/$bindir/runnel" --help 2>&1)
settings=$(echo "$help_text" | sed -n 's/^  [^ -][^ ]* *\[[A-Za-z]*\] *\([A-Za-z]*\) .*/\1/p')
[ -n "$settings" ] || fail "no setting found in runnel --help"
for key in $settings; do
  grep -q -e "\b$key\b" "$tmp/runnel.6.txt" || fail "runnel.6 does not describe the setting $key"
  grep -q -e "\b$key\b" "$src/README.md" || fail "README.md does not describe the setting $key"
done
keys=$(echo "$help_text" | sed -n 's/^Keys: *//p' | tr ',;' '\n\n' | sed 's/^ *//; s/ .*//')
for key in $keys; do
  grep -q -i -F -e "$key" "$tmp/runnel.6.txt" || fail "runnel.6 does not describe the key $key"
done
# Every option runnel_verify's help names.
verify_options=$("$moved/$bindir/runnel_verify" --help 2>&1 | grep -o -e '--[a-z-]*' | sort -u)
[ -n "$verify_options" ] || fail "no option found in runnel_verify --help"
for opt in $verify_options; do
  grep -q -e "$opt\b" "$tmp/runnel_verify.6.txt" || fail "runnel_verify.6 does not mention $opt"
done

# ---- One version everywhere.
got=$(env -u RUNNEL_DATA "$moved/$bindir/runnel" --version 2>&1)
[ "$got" = "Runnel $version" ] || fail "runnel --version says \"$got\", not Runnel $version"
if [ -f "$src/debian/changelog" ]; then
  deb_version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$src/debian/changelog")
  [ "$deb_version" = "$version" ] || fail "debian/changelog is at $deb_version, the project at $version"
fi

if [ "$failures" -ne 0 ]; then
  echo "install check: $failures failure(s)" >&2
  exit 1
fi
echo "install check: all passed"
