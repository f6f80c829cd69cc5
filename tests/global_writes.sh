#!/usr/bin/env bash
# Each folder of the game owns the globals its headers declare `extern`: other folders read
# them freely but change them only through the owner's functions. This scan looks, line by
# line, for a .cpp file assigning (=, +=, ++, |= ..., or memcpy/memset/strcpy/snprintf into)
# a global declared in another folder's header. A file that declares a variable of the same
# name (`int under = 0;`, a parameter `uint8_t *under`) means its own variable there; a
# member of the same name (`box.under = ...`) and a write through a global pointer
# (`*desktop = ...`, `desktop[i] = ...`) are not writes of the global either.
# Usage: global_writes.sh SRC_DIR      prints each outside write, fails when there is one
#        global_writes.sh --self-test  shows that a planted outside write is caught
set -uo pipefail

# Writes allowed across folders, "folder/file.cpp name" and the reason beside each.
EXCEPTIONS=(
)

check() {
  local src=$1
  SRC="$src" EXC="$(printf '%s\n' "${EXCEPTIONS[@]+"${EXCEPTIONS[@]}"}")" perl -e '
    use strict; use warnings;
    my $src = $ENV{SRC};
    my %allowed = map { (split /\s+/)[0,1] ? ((split /\s+/)[0] . " " . (split /\s+/)[1] => 1) : () }
                  grep { /\S/ } split /\n/, $ENV{EXC};
    # name -> folder whose header declares it; the pointers among them
    my (%owner, %pointer);
    for my $h (sort glob("$src/*/*.h")) {
      my ($folder) = $h =~ m{/([^/]+)/[^/]+\.h$};
      open my $fh, "<", $h or die "$h: $!";
      while (my $line = <$fh>) {
        $line =~ s{//.*}{};
        next unless $line =~ /^\s*extern\s+(?!"C")(.*?);/;
        my $decl = $1;
        if ($decl =~ /\(\s*\*\s*(\w+)\s*\)/) { $owner{$1} = $folder; next; }
        for my $part (split /,/, $decl) {
          my $is_array = $part =~ s/\[[^\]]*\]//g;
          next unless $part =~ /(\*?)\s*(\w+)\s*$/;
          $owner{$2} = $folder;
          $pointer{$2} = 1 if $1 && !$is_array;
        }
      }
      close $fh;
    }
    my $names = join "|", map { quotemeta } sort keys %owner;
    my $op = qr{(?:=(?!=)|\+=|-=|\*=|/=|%=|\|=|&=|\^=|<<=|>>=|\+\+|--)};
    my $tail = qr{(?:\s*\[[^\]]*\])*(?:\s*(?:\.|->)\s*\w+(?:\s*\[[^\]]*\])*)*};
    my $copy = qr{\b(?:memcpy|memmove|memset|strcpy|strncpy|strcat|strncat|snprintf|sprintf|vsnprintf|std::fill|std::fill_n)\s*\(\s*\(?\s*&?\s*};
    my $type = qr{^(?:int|unsigned|signed|char|bool|float|double|long|short|auto|\w+_t|[A-Z][A-Za-z0-9]*[a-z]\w*)$};
    my $keywords = qr{^(?:return|else|do|case|delete|throw|co_return|sizeof|goto)$};
    my $bad = 0;
    for my $cpp (sort glob("$src/*/*.cpp")) {
      my ($folder, $base) = $cpp =~ m{/([^/]+)/([^/]+\.cpp)$};
      open my $fh, "<", $cpp or die "$cpp: $!";
      my @lines = <$fh>;
      close $fh;
      # Names the file declares a variable (a local or a parameter) of: there the name
      # means that variable, not the global.
      my %own;
      for (@lines) {
        while (/\b(\w+)(?:\s+|\s*[*&]\s*)\b($names)\s*(?:=(?!=)|[;,)\[{]|$)/g) {
          my ($before, $name) = ($1, $2);
          $own{$name} = 1 if $before =~ $type;
        }
      }
      my $in_comment = 0;
      $. = 0;
      for my $line (@lines) {
        $.++;
        my $text = $line;
        # Drop comments and the insides of string and character literals.
        if ($in_comment) { if ($text =~ s{^.*?\*/}{}) { $in_comment = 0 } else { next } }
        $text =~ s{"(?:[^"\\]|\\.)*"}{""}g;
        $text =~ s{\x27(?:[^\x27\\]|\\.)*\x27}{\x27\x27}g;
        $text =~ s{/\*.*?\*/}{}g;
        $text =~ s{//.*}{};
        if ($text =~ s{/\*.*}{}) { $in_comment = 1 }
        my %hit;
        while ($text =~ /(?<![\w.>])($names)\b($tail)\s*$op/g) {
          my ($name, $rest, $start) = ($1, $2, $-[1]);
          my $before = substr($text, 0, $start);
          # Not the global itself: a declaration (a type right before the name), a write
          # through a pointer (*name = ...), or an element of what a pointer points at.
          next if $before =~ /[*&]\s*$/;
          next if $before =~ /(\w+)\s+$/ && $1 !~ $keywords;
          next if $rest =~ /\S/ && $pointer{$name};
          $hit{$name} = 1;
        }
        while ($text =~ /(?:\+\+|--)\s*($names)\b/g) { $hit{$1} = 1 }
        while ($text =~ /$copy($names)\b/g) { $hit{$1} = 1 unless $pointer{$1} }
        for my $name (sort keys %hit) {
          next if $owner{$name} eq $folder || $own{$name};
          next if $allowed{"$folder/$base $name"};
          (my $shown = $line) =~ s/^\s+|\s+$//g;
          print "$folder/$base:$.: writes $name, a global of $owner{$name}/: $shown\n";
          $bad = 1;
        }
      }
    }
    exit $bad;
  '
}

if [ "${1:-}" = "--self-test" ]; then
  . "$(dirname "$0")/scan_self_test.sh"
  copy_tree_for_self_test
  # The game loop stopping the shell's loop by hand, the objects counting the level's water,
  # the front end copying into the frame's palette; and locals that only share a name.
  cat >>"$tmp/src/game/main_loop.cpp" <<'EOF'
static void planted_stop() { running = 0; }
static void planted_local() { int frame_delta = 2; frame_delta += 1; (void)frame_delta; }
EOF
  cat >>"$tmp/src/objects/tools.cpp" <<'EOF'
static void planted_count() { arrived_drops++; }
EOF
  cat >>"$tmp/src/frontend/pages.cpp" <<'EOF'
static void planted_palette(const uint8_t *p) { memcpy(current_palette, p, 768); }
EOF
  out=$(check "$tmp/src")
  status=$?
  if [ $status -eq 0 ]; then echo "outside writes were not caught"; exit 1; fi
  grep -q 'game/main_loop.cpp:.*writes running, a global of shell/' <<<"$out" || { echo "missed game -> shell: $out"; exit 1; }
  grep -q 'objects/tools.cpp:.*writes arrived_drops, a global of level/' <<<"$out" || { echo "missed objects -> level: $out"; exit 1; }
  grep -q 'frontend/pages.cpp:.*writes current_palette, a global of shell/' <<<"$out" || { echo "missed frontend -> shell: $out"; exit 1; }
  if grep -q 'frame_delta' <<<"$out"; then echo "a local of the same name was taken for a write: $out"; exit 1; fi
  echo "outside writes caught:"
  echo "$out"
  exit 0
fi

check "${1:?usage: global_writes.sh SRC_DIR | --self-test}"
