# Shared by the source scans' --self-test: copies the game's src/ into a temporary folder
# (removed on exit), sets $tmp to it, and checks that the scan's `check` passes the real
# tree before the caller plants its faults in the copy.
copy_tree_for_self_test() {
  local root
  root=$(cd "$(dirname "$0")/.." && pwd)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  cp -r "$root/src" "$tmp/src"
  check "$tmp/src" >/dev/null || { echo "the real tree should pass"; exit 1; }
}
