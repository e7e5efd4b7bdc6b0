#!/usr/bin/env bash
# Checks the framework's folder order twice: in a build's object files and
# in the sources' include lines. A unit is a folder of Basekit/ (the
# installer's folder sits on top); every reference from an object of one
# unit to a symbol another unit defines, and every `#include "..."` or
# `#include <...>` in a Basekit source or header of a header another unit
# holds, must go down the order below, with no exemptions. A folder the
# order does not name fails the check, so a new folder has to be placed.
# Prints the folder graph it checked, one line per unit: the units it uses
# (by reference or by include), then how many units and edges that makes.
# Usage: check_layers.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
basekit="$build/CMakeFiles/basekit.dir/Basekit"
installer="$build/CMakeFiles/installer_core.dir/Installer-f"
[ -d "$basekit" ] || { echo "no objects under $basekit: build first" >&2; exit 2; }

# Bottom first; a unit may use only the units before it.
order=(GenH memory platform ground digest geometry editor debug UTL Thread time Files Sockets OGL TEX camera
       OOPS_cpp GenC installer)

# The unit of an object file or a source file, its folder, into $unit (no
# subshell: a fork per file would make the check slow).
unit_of() {
  local rest
  case "$1" in
    "$installer"/* | "$root"/Installer-f/*) unit=installer ;;
    "$root"/Basekit/*) rest="${1#"$root"/Basekit/}"; unit="${rest%%/*}" ;;
    *) rest="${1#"$basekit"/}"; unit="${rest%%/*}" ;;
  esac
}

mapfile -t objects < <(find "$basekit" "$installer" -name '*.o' 2>/dev/null | sort)
mapfile -t sources < <(find "$root/Basekit" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) | sort)
# Every file a quoted include may name: the framework's and the installer's.
mapfile -t headers < <(find "$root/Basekit" "$root/Installer-f" -type f | sort)
units=$(for o in "${objects[@]}" "${sources[@]}"; do unit_of "$o"; echo "$o $unit"; done)
ranks=$(for i in "${!order[@]}"; do echo "${order[$i]} $i"; done)

# A reference: strong definitions only (inline and template code, weak, is
# emitted in every object that uses it and says nothing about who calls
# whom). Each edge line: from, to, "up" or "unplaced" or empty, where, what.
references=$( { echo "$ranks" | awk '{print "R", $1, $2}'
                echo "$units" | awk '{print "O", $1, $2}'
                nm -A --defined-only "${objects[@]}" | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ {sub(/:.*/, "", $1); print "D", $1, $3}'
                nm -A --undefined-only "${objects[@]}" | awk '{sub(/:$/, "", $1); print "U", $1, $NF}'; } |
              awk '$1 == "R" {rank[$2] = $3; next}
                   $1 == "O" {unit[$2] = $3; next}
                   $1 == "D" {owner[$3] = unit[$2]; next}
                   $1 == "U" && ($3 in owner) && owner[$3] != unit[$2] {
                     from = unit[$2]; to = owner[$3]
                     bad = !(from in rank) ? "unplaced" : (rank[to] >= rank[from] ? "up" : "-")
                     print from, to, bad, $2, $3 }')

# An include, in either form: a name is looked up by its file name among
# the framework's and the installer's files, which the build's include path
# makes one name space (two files of one name fail the check below). A
# quoted name found in none (a library's header) says nothing of the order.
# Neither does a name in angle brackets unless it is one of those files as
# the include path finds it: a bare name (<bk_init.h>), or a name with
# folders whose path ends the file's own (<GenC/bk_init.h>; leading ./ and
# ../ dropped), so <vector>, <SDL2/SDL.h> and a library's <openssl/md5.h>
# beside the framework's md5.h are not the framework's.
includes=$( { echo "$ranks" | awk '{print "R", $1, $2}'
              for h in "${headers[@]}"; do unit_of "$h"; echo "H ${h##*/} $unit ${h#"$root"/}"; done
              echo "$units" | awk '{print "O", $1, $2}'
              grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${sources[@]}" |
                sed -nE 's/^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]*"|<[^>]*>).*/I \1 \2/p'; } |
            awk '$1 == "R" {rank[$2] = $3; next}
                 $1 == "H" {holder[$2] = $3; where[$2] = "/" $4; next}
                 $1 == "O" {unit[$2] = $3; next}
                 $1 == "I" {
                   written = $3; angle = substr(written, 1, 1) == "<"
                   path = substr(written, 2, length(written) - 2)
                   name = path; sub(/.*\//, "", name)
                   if (!(name in holder)) next
                   if (angle && index(path, "/")) {
                     while (path ~ /^\.\.?\//) sub(/^\.\.?\//, "", path)
                     tail = "/" path
                     if (length(where[name]) < length(tail) ||
                         substr(where[name], length(where[name]) - length(tail) + 1) != tail) next
                   }
                   from = unit[$2]; to = holder[name]
                   if (from == to) next
                   bad = !(from in rank) ? "unplaced" : (rank[to] >= rank[from] ? "up" : "-")
                   print from, to, bad, $2, written }')

# The graph, bottom first: each unit with the units it uses either way.
edges=$(printf '%s\n%s\n' "$references" "$includes" | awk 'NF {print $1, $2}' | sort -u)
for u in "${order[@]}"; do
  uses=$(echo "$edges" | awk -v u="$u" '$1 == u {print $2}' | tr '\n' ' ')
  printf '  %-9s -> %s\n' "$u" "${uses:-(nothing)}"
done
count() { echo "$1" | awk 'NF {print $1, $2}' | sort -u | grep -c . || true; }
echo "graph: ${#order[@]} units, $(count "$edges") edges ($(count "$references") by reference," \
     "$(count "$includes") by include)"

unplaced=$(echo "$units" | awk -v list="${order[*]}" 'BEGIN {n = split(list, a, " "); for (i = 1; i <= n; i++) known[a[i]] = 1}
                                                      !($2 in known) {print $2}' | sort -u)
status=0
if [ -n "$unplaced" ]; then
  echo "folders outside the order: $(echo "$unplaced" | tr '\n' ' ')"
  status=1
fi
upward=$(echo "$references" | awk '$3 == "up" {print $1, $2, $4, $5}' | sort -u)
if [ -n "$upward" ]; then
  echo "references going up the order:"
  echo "$upward" | while read -r from to file symbol; do
    echo "  $from -> $to  ${file#"$build"/CMakeFiles/}: $(echo "$symbol" | c++filt)"
  done
  status=1
fi
shared=$(printf '%s\n' "${headers[@]##*/}" | sort | uniq -d)
if [ -n "$shared" ]; then
  echo "file names used twice (an include of one is ambiguous): $(echo "$shared" | tr '\n' ' ')"
  status=1
fi
upward=$(echo "$includes" | awk '$3 == "up" {print $1, $2, $4, $5}' | sort -u)
if [ -n "$upward" ]; then
  echo "includes going up the order:"
  echo "$upward" | while read -r from to file header; do
    echo "  $from -> $to  ${file#"$root"/}: #include $header"
  done
  status=1
fi
[ "$status" = 0 ] && echo "layering ok: ${#objects[@]} objects and ${#sources[@]} sources," \
                          "every reference and every include goes down the order"
exit "$status"
