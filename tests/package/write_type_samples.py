#!/usr/bin/env python3
"""Writes one small file of each disk image kind into FOLDER, and
FOLDER/expected.txt: each file's name and the type the file types must give
it. Files are told by their mark where the format has one (also without the
extension, or under another format's extension), else by the extension."""
import os
import struct
import sys

SAMPLES = [
    # name, bytes, expected type
    ("disk.atr", struct.pack("<HHHH8x", 0x0296, 5760, 128, 0) + bytes(92160),
     "application/x-atari-atr-image"),
    ("UPPER.ATR", struct.pack("<HHHH8x", 0x0296, 5760, 128, 0) + bytes(92160),
     "application/x-atari-atr-image"),
    ("no-extension", struct.pack("<HHHH8x", 0x0296, 5760, 128, 0) + bytes(92160),
     "application/x-atari-atr-image"),
    ("disk.xfd", bytes(92160), "application/x-atari-xfd-image"),
    ("disk.dcm", bytes([0xFA, 0x01, 0x01, 0x00, 0x47]) + bytes(128) + bytes([0x45]),
     "application/x-atari-dcm-image"),
    ("part.dcm", bytes([0xF9, 0x21, 0x01, 0x00, 0x47]) + bytes(256) + bytes([0x45]),
     "application/x-atari-dcm-image"),
    # A medical image shares the extension; its own mark keeps it one.
    ("scan.dcm", bytes(128) + b"DICM" + bytes(64), "application/dicom"),
    ("disk.atx", b"AT8X" + struct.pack("<HH", 1, 1) + bytes(40), "application/x-atari-atx-image"),
    ("disk.pro", struct.pack(">H", 720) + b"P3" + bytes(12) + bytes(140 * 720),
     "application/x-atari-pro-image"),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "expected.txt"), "w") as expected:
        for name, contents, mime_type in SAMPLES:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(contents)
            expected.write(f"{name} {mime_type}\n")


if __name__ == "__main__":
    main()
