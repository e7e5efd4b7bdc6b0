#!/usr/bin/env python3
"""Writes a product folder for the release builder, sized for benchmarks.

    make_bench_tree.py FOLDER EDITION FILES BYTES

FILES files of BYTES in all (sizes spread from 1 kB to about twice the mean)
under "All/Resources/bench set NN/part N/", beside the folders the builder
requires. Every other file is random bytes (incompressible), the rest text
that compresses well; names have blanks, and every seventh holds a Latin-1
byte. EDITION 2 is the same tree with a tenth of the files changed, one in
fifty removed and one in fifty added. Contents are fixed by the file's
number, so two runs give the same tree. Standard library only.
"""
import os
import random
import sys


def write(root, rel, data):
    full = os.path.join(root, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(data)


def contents(number, version, size):
    rng = random.Random(number * 7 + version)
    if number % 2:
        return rng.randbytes(size)
    words = [b"flap", b"rudder", b"aileron", b"trim", b"gear", b"throttle", b"pitot", b"vane"]
    line = b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
    return (line * (size // len(line) + 1))[:size]


def name_of(number):
    folder = "All/Resources/bench set %02d/part %d/" % (number // 100, (number // 10) % 10)
    name = b"caf\xe9 %05d.dat" % number if number % 7 == 0 else b"file %05d.dat" % number
    return os.fsencode(folder) + name


def main():
    if len(sys.argv) != 5 or sys.argv[2] not in ("1", "2"):
        sys.exit("usage: make_bench_tree.py FOLDER EDITION FILES BYTES")
    root, edition, files, total = os.fsencode(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    for top in (b"All", b"Macintosh", b"Windows", b"Linux"):
        os.makedirs(os.path.join(root, top), exist_ok=True)
    for rel in (b"All/Weapons", b"All/Aircraft", b"All/Custom Scenery", b"All/Resources/plugins"):
        os.makedirs(os.path.join(root, rel), exist_ok=True)
    write(root, b"All/Resources/menus/English/Skyrova.txt", b"menus\n" * 30)
    write(root, b"All/Resources/text/English/Skyrova.txt", b"text\n" * 40)
    for rel in (b"All/Instructions/Manual.txt", b"All/Airfoils/naca.afl", b"All/Output/readme.txt"):
        write(root, rel, rel * 20)
    rng = random.Random(24)
    mean = total // files
    sizes = [rng.randint(1000, 2 * mean - 1000) for _ in range(files)]
    for number, size in enumerate(sizes):
        version = 1
        if edition == 2:
            if number % 50 == 7:
                continue  # removed
            if number % 10 == 3:
                version = 2  # changed
        write(root, name_of(number), contents(number, version, size))
    if edition == 2:
        for number in range(files, files + files // 50):
            write(root, name_of(number), contents(number, 2, mean))


if __name__ == "__main__":
    main()
