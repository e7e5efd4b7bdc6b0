#!/usr/bin/env bash
# Checks the framework's layering in a build's object files: no object of
# Basekit/ outside GenC/ refers to a symbol that an object of Basekit/GenC/
# defines, except those of the alert channel (bk_alert) and the globals
# (bk_globals), the common ground every folder may use. The lower layers
# reach the rest of the shell only through hooks it installs at start-up.
# Usage: check_layers.sh [BUILD_DIR]   (default: build)
set -euo pipefail
objdir="${1:-build}/CMakeFiles/basekit.dir/Basekit"
[ -d "$objdir/GenC" ] || { echo "no objects under $objdir: build first" >&2; exit 2; }

shell_objects=()
for o in "$objdir"/GenC/*.o; do
  case "$(basename "$o")" in bk_alert.cpp.o|bk_globals.cpp.o) ;; *) shell_objects+=("$o") ;; esac
done
mapfile -t other_objects < <(find "$objdir" -name '*.o' -not -path "$objdir/GenC/*" | sort)

# Strong definitions only: inline and template code (weak) is emitted in
# every object that uses it and says nothing about who calls whom.
used=$( { nm --defined-only "${shell_objects[@]}" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print "D", $3}'
          nm -A --undefined-only "${other_objects[@]}" | awk '{print "U", $NF, $1}'; } |
        awk '$1 == "D" {shell[$2] = 1; next} ($2 in shell) {sub(/:$/, "", $3); print $3, $2}' | sort -u)
if [ -n "$used" ]; then
  echo "$used" | while read -r file symbol; do echo "${file#"$objdir"/}: $(echo "$symbol" | c++filt)"; done
  exit 1
fi
echo "layering ok: nothing outside Basekit/GenC uses the shell beyond the alert channel and the globals"
