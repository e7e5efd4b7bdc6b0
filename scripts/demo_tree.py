#!/usr/bin/env python3
"""Writes a sample product folder for the release builder.

    demo_tree.py FOLDER EDITION

EDITION 1 is the first release; EDITION 2 is the same tree with some files
changed, some added and some removed, so that a second release built over the
first one's directory file shows updates. The tree has the four platform
folders, a few hundred files in nested folders, executables, symbolic links,
a file with a resource fork (kept beside it as the AppleDouble file "._" +
name), names with blanks, files the builder leaves out (backups, work files,
empty files, the red-terrain folder) and the platform plug-ins. Contents and
times are fixed, so two runs give the same tree. Standard library only.
"""
import os
import random
import struct
import sys

BASE_TIME = 1700000000  # modification times count from here, one minute apart


class Tree:
    def __init__(self, root, edition):
        self.root = root
        self.edition = edition
        self.tick = 0

    def path(self, rel):
        return os.path.join(self.root, rel)

    def stamp(self, full):
        self.tick += 1
        when = BASE_TIME + 60 * self.tick
        os.utime(full, (when, when), follow_symlinks=False)

    def file(self, rel, data, mode=0o644):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(data)
        os.chmod(full, mode)
        self.stamp(full)

    def folder(self, rel):
        os.makedirs(self.path(rel), exist_ok=True)

    def link(self, rel, target):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(target, full)
        self.stamp(full)


def text(seed, lines):
    rnd = random.Random(seed)
    words = ["wing", "flap", "rudder", "trim", "gear", "engine", "prop", "fuel", "cabin", "panel", "navaid", "runway"]
    return "".join(" ".join(rnd.choice(words) for _ in range(8)) + "\n" for _ in range(lines)).encode()


def binary(seed, size):
    rnd = random.Random(seed)
    return rnd.randbytes(size)


def windows_exe(size):
    """A file with the DOS and PE signatures the builder's patch looks for."""
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 60, 64)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)
    return bytes(dos) + coff + binary(7, size - len(dos) - len(coff))


def apple_double(file_type, creator, fork):
    """An AppleDouble record: Finder information and a resource fork."""
    head = struct.pack(">II16xH", 0x00051607, 0x00020000, 2)
    head += struct.pack(">III", 9, 50, 32) + struct.pack(">III", 2, 82, len(fork))
    finder = file_type + creator + struct.pack(">HHHH", 0x0100, 0, 0, 0) + bytes(16)
    return head + finder + fork


def required_folders(t):
    for rel in ["All/Instructions", "All/Weapons", "All/Airfoils", "All/Output", "All/Custom Scenery",
                "All/Resources/plugins"]:
        t.folder(rel)
    t.file("All/Resources/menus/English/Skyrova.txt", text(1, 30))
    t.file("All/Resources/text/English/Skyrova.txt", text(2, 40))
    t.file("All/Instructions/Manual.txt", text(3, 200))
    t.file("All/Output/readme.txt", text(4, 3))


def aircraft(t):
    for a in range(6):
        for part in range(24):
            name = "All/Aircraft/Fleet %d/Model %d/objects/part %02d.obj" % (a // 3, a, part)
            t.file(name, text(100 + a * 50 + part, 10 + part * 5))
        for tex in range(8):
            name = "All/Aircraft/Fleet %d/Model %d/liveries/livery_%d.png" % (a // 3, a, tex)
            t.file(name, binary(400 + a * 10 + tex, 1500 + 300 * tex))
        t.file("All/Aircraft/Fleet %d/Model %d/Model %d.acf" % (a // 3, a, a), text(900 + a, 80))
    for w in range(10):
        t.file("All/Airfoils/NACA 23%03d.afl" % w, text(1000 + w, 20))
        t.file("All/Weapons/Store %d.wpn" % w, text(1100 + w, 12))


def resources(t):
    for n in range(60):
        t.file("All/Resources/default data/navdata/region %02d/nav.dat" % n, text(2000 + n, 30 + n))
    t.file("All/Resources/default data/earth nav.dat", text(2100, 500))
    for n in range(20):
        t.file("All/Resources/bitmaps/interface/button %02d.png" % n, binary(2200 + n, 900 + 97 * n))
    t.file("All/Resources/default data/v1 notes.txt", text(2300, 10))
    t.link("All/Resources/default data/latest notes.txt", "v1 notes.txt")
    # The plug-ins: one for each platform, kept in All.
    t.file("All/Resources/plugins/TOVA.so", binary(2400, 3000), 0o755)
    t.file("All/Resources/plugins/PluginAdminWin.tvp", binary(2401, 2500))
    t.file("All/Resources/plugins/PluginAdminMac.tvp", binary(2402, 2500))
    t.file("All/Resources/plugins/other.tvp", binary(2403, 1200))
    # Scenery the network release leaves out, and files no release ships.
    t.file("All/Resources/default scenery/900 red terrain/red.ter", text(2500, 20))
    t.file("All/Resources/default data/earth nav.bak", text(2501, 5))
    t.file("All/Resources/bitmaps/interface/Thumbs.db", binary(2502, 100))
    t.file("All/Resources/default data/work.txt", text(2503, 3))
    t.file("All/Resources/default data/empty.dat", b"")
    t.file("All/Custom Scenery/Sample Airport/Earth nav data/apt.dat", text(2600, 120))


def platforms(t):
    mac = "Macintosh/Skyrova.app/Contents/"
    t.file(mac + "MacOS/Skyrova", binary(3000, 6000), 0o755)
    t.file(mac + "Info.plist", text(3001, 15))
    t.file(mac + "Resources/Skyrova icon.icns", binary(3002, 4000))
    t.file(mac + "Resources/._Skyrova icon.icns", apple_double(b"icns", b"SKYR", binary(3003, 700)))
    t.file("Windows/Skyrova.exe", windows_exe(5000))
    t.file("Windows/Skyrova readme.txt", text(3010, 12))
    t.file("Linux/skyrova-x86_64", binary(3020, 6000), 0o755)
    t.link("Linux/skyrova", "skyrova-x86_64")
    t.file("Linux/lib/libsky.so.1", binary(3021, 2000), 0o755)
    t.link("Linux/lib/libsky.so", "libsky.so.1")


def second_edition(t):
    """Changes, additions and removals of the second release."""
    for part in range(0, 24, 6):
        t.file("All/Aircraft/Fleet 0/Model 0/objects/part %02d.obj" % part, text(5000 + part, 40))
    t.file("All/Resources/menus/English/Skyrova.txt", text(5100, 31))
    t.file("Windows/Skyrova readme.txt", text(5101, 14))
    t.file("Linux/skyrova-x86_64", binary(5102, 6100), 0o755)
    t.file("Macintosh/Skyrova.app/Contents/Resources/._Skyrova icon.icns",
           apple_double(b"icns", b"SKYR", binary(5103, 720)))
    t.file("Macintosh/Skyrova.app/Contents/Resources/Skyrova icon.icns", binary(5104, 4100))
    for n in range(8):
        t.file("All/Aircraft/Fleet 2/Model 6/objects/part %02d.obj" % n, text(5200 + n, 25))
    t.file("All/Aircraft/Fleet 2/Model 6/Model 6.acf", text(5300, 80))
    t.file("All/Resources/default data/v2 notes.txt", text(5301, 12))
    os.remove(t.path("All/Resources/default data/latest notes.txt"))
    t.link("All/Resources/default data/latest notes.txt", "v2 notes.txt")
    for n in range(50, 60):
        os.remove(t.path("All/Resources/default data/navdata/region %02d/nav.dat" % n))
        os.rmdir(t.path("All/Resources/default data/navdata/region %02d" % n))
    os.remove(t.path("All/Resources/plugins/other.tvp"))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("1", "2"):
        sys.exit("usage: demo_tree.py FOLDER EDITION(1 or 2)")
    root, edition = sys.argv[1], int(sys.argv[2])
    if os.path.exists(root) and os.listdir(root):
        sys.exit("demo_tree.py: %s is not empty" % root)
    t = Tree(root, edition)
    required_folders(t)
    aircraft(t)
    resources(t)
    platforms(t)
    if edition == 2:
        t.tick = 1000
        second_edition(t)


if __name__ == "__main__":
    main()
