#!/usr/bin/env bash
# The folder-order check's own test: on a scratch copy of the sources (the
# script, Basekit/ and Installer-f/) checked against a real build's objects,
# the tree as it is passes; an upward include of one of the framework's
# headers fails, quoted or in angle brackets (bare, with its folder, or
# with a leading ../); system and library headers in angle brackets, also
# one whose file name the framework uses too (<openssl/md5.h> beside
# Basekit/digest/md5.h), and a downward angle include, pass. A folder
# outside the order and two files of one name still fail.
# Usage: check_layers_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: check_layers_test.sh BUILD_DIR}" && pwd)"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/check_layers_test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0

# A fresh copy of the sources; plant FILE LINES adds the lines after the
# first line of FILE (relative to the copy).
fresh_copy() {
  rm -rf "$scratch/tree" "$scratch/status.txt"
  mkdir -p "$scratch/tree/scripts"
  cp "$source_root/scripts/check_layers.sh" "$scratch/tree/scripts/"
  cp -r "$source_root/Basekit" "$source_root/Installer-f" "$scratch/tree/"
}
plant() {
  local file="$1" lines="$2"
  { head -n 1 "$scratch/tree/$file"; printf '%s\n' "$lines"; tail -n +2 "$scratch/tree/$file"; } > "$scratch/planted"
  mv "$scratch/planted" "$scratch/tree/$file"
}

# The check on the copy, run once per copy; expects status WANT and, when
# given, the text EXPECT in its output.
expect() {
  local what="$1" want="$2" expect_text="${3:-}" status
  if [ ! -f "$scratch/status.txt" ]; then
    status=0
    bash "$scratch/tree/scripts/check_layers.sh" "$build" > "$scratch/out.txt" 2>&1 || status=$?
    echo "$status" > "$scratch/status.txt"
  fi
  status="$(cat "$scratch/status.txt")"
  if [ "$status" != "$want" ]; then
    echo "FAIL: $what: status $status, expected $want"
    cat "$scratch/out.txt"
    failures=$((failures + 1))
  elif [ -n "$expect_text" ] && ! grep -qF -- "$expect_text" "$scratch/out.txt"; then
    echo "FAIL: $what: output lacks: $expect_text"
    cat "$scratch/out.txt"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

fresh_copy
expect "the tree as it is" 0 "layering ok"

# Upward includes (debug and UTL sit below GenC), in every form at once:
# each must be listed.
fresh_copy
plant Basekit/debug/UTL_debug.cpp '#include "bk_init.h"
#include <bk_init.h>
#include <GenC/bk_init.h>
#include <../GenC/bk_init.h>'
plant Basekit/UTL/UTL_convert.cpp '#  include<bk_hooks.h>  // spacing as the preprocessor allows'
for shown in '"bk_init.h"' '<bk_init.h>' '<GenC/bk_init.h>' '<../GenC/bk_init.h>'; do
  expect "upward #include $shown" 1 "debug -> GenC  Basekit/debug/UTL_debug.cpp: #include $shown"
done
expect "upward #  include<bk_hooks.h>" 1 "UTL -> GenC  Basekit/UTL/UTL_convert.cpp: #include <bk_hooks.h>"

# Not the framework's: standard, system and library headers, one of them
# named as a framework file is; and angle includes going down the order.
fresh_copy
plant Basekit/debug/UTL_debug.cpp '#include <vector>
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <openssl/md5.h>
#include <libavutil/md5.h>'
plant Basekit/GenC/bk_init.cpp '#include <UTL_debug.h>
#include <debug/UTL_debug.h>'
expect "system, library and downward angle includes" 0 "layering ok"

# The check's other refusals: a folder the order does not name, and two
# files of one name.
fresh_copy
mkdir "$scratch/tree/Basekit/newfolder"
echo '#pragma once' > "$scratch/tree/Basekit/newfolder/new_part.h"
echo '#pragma once' > "$scratch/tree/Basekit/geometry/bk_init.h"
expect "a folder outside the order" 1 "folders outside the order: newfolder"
expect "two files of one name" 1 "file names used twice (an include of one is ambiguous): bk_init.h"

[ "$failures" = 0 ] && echo "check_layers.sh self-test: all cases as expected"
exit $((failures > 0))
