#!/usr/bin/env python3
"""Checks brenvik-extract against real disks.

Every image of the folders (read by atari_reader.py, apart from the program)
is extracted with brenvik-extract into a fresh folder, and the tree written is
compared with the tree this script expects: every directory a folder, every
file with the bytes atari_reader.py reads (up to the break for a damaged
file), each named by the PC name rule of the README, written here again.

  extraction_check.py --extract BRENVIK_EXTRACT FOLDER...
      Exit status 0 when every tree is as expected, 1 when one is not, 77
      when none of the folders exists.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atari_reader  # noqa: E402

KEPT = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-!#$%&()@^~+=")
DEVICES = {b"CON", b"PRN", b"AUX", b"NUL"} | {b"COM%d" % n for n in range(1, 10)} | \
          {b"LPT%d" % n for n in range(1, 10)}


def safe_part(raw):
    part = bytes(c & 0x7F for c in raw).rstrip(b" ")
    return bytes(c if c in KEPT else ord("_") for c in part)


def pc_name(raw):
    base, extension = safe_part(raw[:8]), safe_part(raw[8:11])
    if not base and not extension:
        return b"_"
    if not base or base.startswith(b"-") or base.upper() in DEVICES:
        base = b"_" + base
    return base + b"." + extension if extension else base


def claim(taken, name):
    base, dot, extension = name.partition(b".")
    candidate, number = name, 2
    while candidate.upper() in taken:
        candidate = base + b"_%d" % number + dot + extension
        number += 1
    taken.add(candidate.upper())
    return candidate


def expected_tree(entries):
    tree, paths, taken = {}, [], {}
    for index, entry in enumerate(entries):
        parent = entry.parent
        inside = 0 <= parent < index and entries[parent].is_dir
        name = claim(taken.setdefault(parent if inside else -1, set()), pc_name(entry.raw_name))
        path = paths[parent] + b"/" + name if inside else name
        paths.append(path)
        if entry.is_dir:
            tree[path + b"/"] = None
        elif entry.reader is not None:
            tree[path] = entry.reader()[0]
    return tree


def written_tree(root):
    tree = {}
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root).encode()
        prefix = b"" if relative == b"." else relative + b"/"
        for name in dirs:
            tree[prefix + os.fsencode(name) + b"/"] = None
        for name in files:
            with open(os.path.join(folder, name), "rb") as handle:
                tree[prefix + os.fsencode(name)] = handle.read()
    return tree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--extract", required=True)
    parser.add_argument("folders", nargs="+")
    arguments = parser.parse_args()
    folders = [folder for folder in arguments.folders if os.path.isdir(folder)]
    if not folders:
        print("none of the folders exists: skipped")
        return 77
    images = files = renamed = 0
    problems = []
    for path in atari_reader.host_files(folders):
        with open(path, "rb") as handle:
            data = handle.read(atari_reader.MAX_IMAGE_BYTES + 1)
        for image in atari_reader.images_in(os.fsencode(path), data):
            if image.listing is None:
                continue
            images += 1
            expected = expected_tree(image.listing.entries)
            with tempfile.TemporaryDirectory() as folder:
                target = os.path.join(folder, "OUT")
                subprocess.run([arguments.extract, os.fsdecode(image.name), target],
                               capture_output=True)
                written = written_tree(target) if os.path.isdir(target) else {}
            files += sum(1 for content in expected.values() if content is not None)
            renamed += sum(1 for entry in image.listing.entries
                           if pc_name(entry.raw_name) != atari_reader.path_component(entry).encode())
            if written != expected:
                missing = sorted(set(expected) - set(written))[:3]
                extra = sorted(set(written) - set(expected))[:3]
                differ = sorted(k for k in set(expected) & set(written) if expected[k] != written[k])[:3]
                problems.append("%s: missing %s, extra %s, other bytes %s" %
                                (os.fsdecode(image.name), missing, extra, differ))
    print("%6d images extracted, %d files, %d names changed for the PC" % (images, files, renamed))
    if problems:
        print("\nDisagreements:")
        for line in problems:
            print("  " + line)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
