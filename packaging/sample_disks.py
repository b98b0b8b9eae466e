#!/usr/bin/env python3
"""Writes a small folder of Atari disks for the pictures of the windows:
two sub-folders, DOS 2 disks with a few files in their directories, and an
XFD. The files' sectors are left empty: the windows show directories."""
import os
import struct
import sys

SECTOR = 128
SECTORS = 720


def dos2_disk(files):
    """A single-density DOS 2 disk whose root directory lists FILES
    (name, extension, sector count)."""
    data = bytearray(SECTOR * SECTORS)
    # Table of contents (sector 360): DOS 2, 707 usable sectors, the free ones.
    used = sum(count for _, _, count in files)
    toc = (360 - 1) * SECTOR
    struct.pack_into("<BHH", data, toc, 2, 707, 707 - used)
    start = 4
    for index, (name, extension, count) in enumerate(files):
        entry = (361 - 1) * SECTOR + 16 * index
        struct.pack_into("<BHH8s3s", data, entry, 0x42, count, start,
                         name.ljust(8).encode(), extension.ljust(3).encode())
        start += count
    return bytes(data)


def atr(sectors):
    paragraphs = len(sectors) // 16
    header = struct.pack("<HHHH8x", 0x0296, paragraphs & 0xFFFF, SECTOR, paragraphs >> 16)
    return header + sectors


def main():
    folder = sys.argv[1]
    for sub in ("Games", "Utilities"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    disks = {
        "DOS 2.5 Master.atr": atr(dos2_disk([
            ("DOS", "SYS", 37), ("DUP", "SYS", 42), ("RAMDISK", "COM", 9),
            ("SETUP", "COM", 51), ("COPY32", "COM", 56), ("DISKFIX", "COM", 57)])),
        "Adventure Pack.atr": atr(dos2_disk([
            ("DOS", "SYS", 37), ("AUTORUN", "SYS", 3), ("ADVENT", "BAS", 120)])),
        "Basic Programs.xfd": dos2_disk([("DOS", "SYS", 37), ("SPIEL", "BAS", 22)]),
    }
    for name, contents in disks.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(contents)


if __name__ == "__main__":
    main()
