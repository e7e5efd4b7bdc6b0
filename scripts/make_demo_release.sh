#!/usr/bin/env bash
# Builds two demo releases from generated sample product folders, so that an
# installation and an update can be shown and tested:
#   OUT/source-1/, OUT/source-2/       the two product folders (demo_tree.py)
#   OUT/release-1/<release name>/      the first release, standing for the
#                                      earlier version 90014
#   OUT/release-2/<release name>/      the second release (90015), built over
#                                      the first one's directory file: changed,
#                                      added and removed files, with history
# Either release folder can be served as a download server's release folder.
#
# usage: scripts/make_demo_release.sh [OUT]     (default build/demo)
# The builder is taken from $SKY_BUILD_DIR (default build); build it first.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
out="${1:-$repo/build/demo}"
builder="${SKY_BUILD_DIR:-$repo/build}/skyrova_build"
name="Skyrova 9.00 Beta-15"

if [ ! -x "$builder" ]; then
    echo "make_demo_release: no builder at $builder; build the project first." >&2
    exit 1
fi

rm -rf -- "$out"
mkdir -p -- "$out/release-1" "$out/release-2" "$out/previous"
python3 "$here/demo_tree.py" "$out/source-1" 1
python3 "$here/demo_tree.py" "$out/source-2" 2

# The first release has no history: its previous directory file has a
# header and no records.
printf 'I\n900 version\nINSTALLER\n\n' > "$out/previous/first.txt"
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" \
    "$builder" "$out/source-1" "$out/previous/first.txt" "$out/release-1" --version_number=90014

# The second release carries the first one's history forward.
python3 -m zipfile -e "$out/release-1/$name/directory.txt.zip" "$out/previous/"
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" \
    "$builder" "$out/source-2" "$out/previous/directory.txt" "$out/release-2"

echo "Demo releases:"
echo "  $out/release-1/$name/"
echo "  $out/release-2/$name/"
