#!/usr/bin/env bash
# Checks the framework's folder order in a build's object files: every
# reference from an object of one unit to a symbol another unit defines must
# go down the order below, with no exemptions. A unit is a folder of
# Basekit/, except that Basekit/GenC splits into the ground (the alert
# channel, its hook policy and the global records) and the shell (the rest);
# the installer's objects sit on top. An object in a folder the order does
# not name fails the check, so a new folder has to be placed.
# Prints the folder graph it checked, one line per unit: the units it uses.
# Usage: check_layers.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build="${1:-build}"
basekit="$build/CMakeFiles/basekit.dir/Basekit"
installer="$build/CMakeFiles/installer_core.dir/Installer-f"
[ -d "$basekit/GenC" ] || { echo "no objects under $basekit: build first" >&2; exit 2; }

# Bottom first; a unit may use only the units before it.
order=(memory platform digest geometry editor debug ground UTL Thread time Files Sockets OGL TEX camera
       OOPS_cpp shell installer)

unit_of() {
  case "$1" in
    "$installer"/*) echo installer ;;
    "$basekit"/GenC/bk_alert.cpp.o|"$basekit"/GenC/bk_globals.cpp.o|"$basekit"/GenC/bk_hook_policy.cpp.o) echo ground ;;
    "$basekit"/GenC/*) echo shell ;;
    *) local rest="${1#"$basekit"/}"; echo "${rest%%/*}" ;;
  esac
}

mapfile -t objects < <(find "$basekit" "$installer" -name '*.o' 2>/dev/null | sort)
units=$(for o in "${objects[@]}"; do echo "$o $(unit_of "$o")"; done)
ranks=$(for i in "${!order[@]}"; do echo "${order[$i]} $i"; done)

# Strong definitions only: inline and template code (weak) is emitted in
# every object that uses it and says nothing about who calls whom.
edges=$( { echo "$ranks" | awk '{print "R", $1, $2}'
           echo "$units" | awk '{print "O", $1, $2}'
           nm -A --defined-only "${objects[@]}" | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ {sub(/:.*/, "", $1); print "D", $1, $3}'
           nm -A --undefined-only "${objects[@]}" | awk '{sub(/:$/, "", $1); print "U", $1, $NF}'; } |
         awk '$1 == "R" {rank[$2] = $3; next}
              $1 == "O" {unit[$2] = $3; next}
              $1 == "D" {owner[$3] = unit[$2]; next}
              $1 == "U" && ($3 in owner) && owner[$3] != unit[$2] {
                from = unit[$2]; to = owner[$3]
                bad = !(from in rank) ? "unplaced" : (rank[to] >= rank[from] ? "up" : "")
                print from, to, bad, $2, $3 }')

# The graph, bottom first: each unit with the units it uses.
for u in "${order[@]}"; do
  uses=$(echo "$edges" | awk -v u="$u" '$1 == u {print $2}' | sort -u | tr '\n' ' ')
  printf '  %-9s -> %s\n' "$u" "${uses:-(nothing)}"
done
unplaced=$(echo "$units" | awk -v list="${order[*]}" 'BEGIN {n = split(list, a, " "); for (i = 1; i <= n; i++) known[a[i]] = 1}
                                                      !($2 in known) {print $2}' | sort -u)
upward=$(echo "$edges" | awk '$3 == "up" {print $1, $2, $4, $5}' | sort -u)
status=0
if [ -n "$unplaced" ]; then
  echo "folders outside the order: $(echo "$unplaced" | tr '\n' ' ')"
  status=1
fi
if [ -n "$upward" ]; then
  echo "references going up the order:"
  echo "$upward" | while read -r from to file symbol; do
    echo "  $from -> $to  ${file#"$build"/CMakeFiles/}: $(echo "$symbol" | c++filt)"
  done
  status=1
fi
[ "$status" = 0 ] && echo "layering ok: ${#objects[@]} objects, every reference goes down the order"
exit "$status"
