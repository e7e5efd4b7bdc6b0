#!/usr/bin/env bash
# Checks that every GL call of the programs built passes through the
# recording layer (Basekit/OGL/OGL_record): each GL function a program
# imports from the GL library must be wrapped in it (a __wrap_ function of
# that name defined in the program, from Basekit/OGL/OGL_record_calls.h),
# and only the loader's own modules look GL functions up by name (what they
# load goes into glExt and glCore through the layer's thunks).
# Copies of a program under BUILD_DIR/run (scripts/run.sh's demo) are not
# checked: they may be older than the build.
# Usage: check_gl_calls.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build="${1:-build}"
[ -x "$build/skyrova_installer" ] || { echo "no programs under $build: build first" >&2; exit 2; }

fail=0
checked=0
while IFS= read -r exe; do
  [ "$(head -c 4 "$exe" | tail -c 3)" = ELF ] || continue
  # NOTE: programs export every symbol (-rdynamic), so the dynamic table
  # holds both the GL imports (UND) and the wrappers defined.
  syms=$(readelf -W --dyn-syms "$exe" | awk '$8 != "" {print $7, $8}' | sed 's/@.*//')
  imported=$(echo "$syms" | awk '$1 == "UND" && $2 ~ /^gl[A-Z]/ {print $2}' | sort -u)
  [ -n "$imported" ] || continue
  wrapped=$(echo "$syms" | awk '$1 != "UND" {print $2}' | sed -n 's/^__wrap_//p' | sort -u)
  missing=$(comm -23 <(echo "$imported") <(echo "$wrapped"))
  if [ -n "$missing" ]; then
    echo "${exe#"$build"/} calls GL functions the recording layer does not wrap:" $missing
    fail=1
  fi
  checked=$((checked + 1))
done < <(find "$build" -type f -perm -u+x -not -path '*/CMakeFiles/*' -not -path "$build/run/*" -not -name '*.so*' \
              -not -name '*.sh' | sort)

# Look-ups by name: only the loader's modules.
lookups=$(find "$build/CMakeFiles" -path '*/CMakeFiles/basekit.dir/*' -name '*.o' -o \
               -path '*/CMakeFiles/installer_core.dir/*' -name '*.o' |
          xargs nm -A --undefined-only 2>/dev/null |
          grep -E ' (PLAT_gl_get_proc|PLAT_gl_backend_proc|SDL_GL_GetProcAddress|_Z17aglGetProcAddressPKc)$' |
          grep -vE '/(plat_gl|plat_window_sdl2|OGL_extensions)\.cpp\.o:' || true)
if [ -n "$lookups" ]; then
  echo "GL functions looked up by name outside the loader (route them through OGL_record_proc):"
  echo "$lookups"
  fail=1
fi
[ "$checked" -gt 0 ] || { echo "no program importing GL found under $build" >&2; exit 2; }
[ "$fail" -eq 0 ] && echo "GL calls ok: $checked programs call GL only through the recording layer"
exit "$fail"
