#!/usr/bin/env bash
# The game's folders form layers; a file may include its own folder and the folders below
# it, never one above (nor a sibling it does not build on):
#   video, assets  <  shell  <  level  <  objects  <  play  <  game
#                     shell  <  device (SDL)  <  frontend  <  play
#                     shell  <  records  <  frontend
# Usage: include_layers.sh SRC_DIR      prints each wrong include, fails when there is one
#        include_layers.sh --self-test  shows that a wrong include is caught
set -uo pipefail

allowed_for() {
  case "$1" in
    video) echo "video" ;;
    assets) echo "assets" ;;
    shell) echo "shell video assets" ;;
    records) echo "records shell video assets" ;;
    device) echo "device shell video assets" ;;
    level) echo "level shell video assets" ;;
    objects) echo "objects level shell video assets" ;;
    frontend) echo "frontend records device shell video assets" ;;
    play) echo "play objects level frontend records device shell video assets" ;;
    game) echo "game play objects level frontend records device shell video assets" ;;
    *) echo "" ;;
  esac
}

check() {
  local src=$1 bad=0 folder file line inc
  for dir in "$src"/*/; do
    folder=$(basename "$dir")
    local allowed
    allowed=$(allowed_for "$folder")
    if [ -z "$allowed" ]; then
      echo "$folder/: a folder the layer list does not know (add it to tests/include_layers.sh)"
      bad=1
      continue
    fi
    for file in "$dir"*.h "$dir"*.cpp; do
      [ -f "$file" ] || continue
      while IFS= read -r line; do
        inc=${line#*\"}
        inc=${inc%%/*}
        case " $allowed " in
          *" $inc "*) ;;
          *) echo "${file#"$src"/}: includes $inc/ (above or beside $folder/): $line"; bad=1 ;;
        esac
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$file")
    done
  done
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  . "$(dirname "$0")/scan_self_test.sh"
  copy_tree_for_self_test
  # The platform reaching up into the level flow, objects into the front end, and the
  # level into the SDL devices.
  echo '#include "play/level_flow.h"' >>"$tmp/src/shell/frame.cpp"
  echo '#include "frontend/menu.h"' >>"$tmp/src/objects/tools.h"
  echo '#include "device/audio.h"' >>"$tmp/src/level/water.cpp"
  out=$(check "$tmp/src")
  status=$?
  if [ $status -eq 0 ]; then echo "wrong includes were not caught"; exit 1; fi
  grep -q 'shell/frame.cpp: includes play/' <<<"$out" || { echo "missed shell -> play: $out"; exit 1; }
  grep -q 'level/water.cpp: includes device/' <<<"$out" || { echo "missed level -> device: $out"; exit 1; }
  grep -q 'objects/tools.h: includes frontend/' <<<"$out" || { echo "missed objects -> frontend: $out"; exit 1; }
  echo "wrong includes caught:"
  echo "$out"
  exit 0
fi

check "${1:?usage: include_layers.sh SRC_DIR | --self-test}"
