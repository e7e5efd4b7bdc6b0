#!/usr/bin/python3
"""Draws the installer's four embedded images and writes them as PNG files
next to this script:

  interface.png  512 x 512   widget sprites, frame cells, font, colour swatches
  installer.png  1024 x 1024 buttons, logo, globe animation, picture panel
  back_1.png     1024 x 768  main screen background
  back_2.png     1024 x 768  second background

The output is the same on every run. Needs Python 3 with PIL and the
DejaVu fonts (Debian: python3-pil, fonts-dejavu-core); the build itself
only reads the PNG files.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import art_backgrounds  # noqa: E402
import art_installer  # noqa: E402
import art_interface  # noqa: E402


def _save(im, name, out_dir):
    path = os.path.join(out_dir, name)
    # No timestamps or text chunks, so the bytes only change with the art.
    im.save(path, "PNG", optimize=True)
    print("wrote", path, im.size)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out_dir, exist_ok=True)
    _save(art_interface.build().img, "interface.png", out_dir)
    _save(art_installer.build().img, "installer.png", out_dir)
    _save(art_backgrounds.build_main(), "back_1.png", out_dir)
    _save(art_backgrounds.build_alt(), "back_2.png", out_dir)


if __name__ == "__main__":
    main()
