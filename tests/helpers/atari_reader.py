#!/usr/bin/env python3
"""A second reader of Atari 8-bit disk images, written apart from the program's
code, to check brenvik-ls and brenvik-get against real disks.

It reads ATR, XFD, DCM and ATX images, plain, gzip-compressed or inside zip
files (zips and gzip files inside zips too), and on them the DOS 1 / 2.0 /
2.5 / MyDOS, SpartaDOS / BW-DOS / SpartaDOS X, DOS 3, LiteDOS and DOS XE
file systems: directories, sub-directories, and every file's bytes with a
"damaged" mark where its chain or map breaks. 7z archives and PRO images are
left alone.

  atari_reader.py IMAGE...
      prints what this reader finds in each image.
  atari_reader.py --check --ls BRENVIK_LS --get BRENVIK_GET FOLDER...
      lists every image in the folders with brenvik-ls, reads every file with
      brenvik-get (every EVERY-th with --every EVERY), and compares both with
      this reader. Exit status 0 when they agree, 1 when they do not, 77 when
      none of the folders exists.
"""

import argparse
import concurrent.futures
import gzip
import io
import os
import subprocess
import sys
import zipfile

# Largest image or decompressed archive member read, as a guard against
# compression bombs.
MAX_IMAGE_BYTES = 64 * 1024 * 1024
# Containers opened inside containers at most (a gzip file inside a zip).
MAX_NESTING = 2
# Directory levels entered below the root at most.
MAX_DEPTH = 15
# Entries taken from one image at most.
MAX_ENTRIES = 100000


def word(data, at):
    """The little-endian 16-bit value at AT, or None when DATA is too short."""
    if at < 0 or at + 2 > len(data):
        return None
    return data[at] | data[at + 1] << 8


def word24(data, at):
    if at < 0 or at + 3 > len(data):
        return None
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16


# ---------------------------------------------------------------- sectors


class Disk:
    """The sectors of one image, numbered from 1.

    LAYOUT tells where sectors 1 to 3 of a 256-byte disk lie: "packed" (128
    bytes each, sector 4 at byte 384), "slots" (each in a 256-byte slot, its
    data in the first half) or "packed-slots" (packed in bytes 0..383, sector
    4 at byte 768, as some broken writers store them)."""

    def __init__(self, data, sector_length, sector_count, layout="plain"):
        self.data = data
        self.sector_length = sector_length
        self.sector_count = sector_count
        self.layout = layout

    def sector(self, n):
        """The bytes stored for sector N (128 for a short boot sector), or
        None when N is outside the disk or the image ends before it."""
        if not isinstance(n, int) or n < 1 or n > self.sector_count:
            return None
        length = self.sector_length
        if length == 256 and self.layout != "plain":
            if n <= 3:
                start = (n - 1) * (256 if self.layout == "slots" else 128)
                length = 128
            elif self.layout == "packed":
                start = 384 + (n - 4) * 256
            elif self.layout == "packed-slots":
                start = 768 + (n - 4) * 256
            else:
                start = (n - 1) * 256
        else:
            start = (n - 1) * length
        if start + length > len(self.data):
            return None
        return self.data[start:start + length]

    def full_sector(self, n):
        """Sector N when it holds a whole sector's bytes, else None."""
        data = self.sector(n)
        if data is None or len(data) != self.sector_length:
            return None
        return data


def atr_disk(image):
    """The disk of an ATR image, or None when the header is not one."""
    if len(image) < 16 or image[0] != 0x96 or image[1] != 0x02:
        return None
    size = (image[2] | image[3] << 8 | image[6] << 16) * 16
    sector_length = image[4] | image[5] << 8
    body = image[16:16 + size]
    if sector_length in (128, 512):
        return Disk(body, sector_length, size // sector_length)
    if sector_length != 256:
        return None
    if size % 256 == 128 and size >= 384:
        return Disk(body, 256, 3 + (size - 384) // 256, "packed")
    if size % 256 == 0:
        layout = "slots"
        if any(body[128:256]) and len(body) >= 640 and not any(body[512:640]):
            layout = "packed-slots"
        return Disk(body, 256, size // 256, layout)
    return Disk(body, 256, 3 + max(size - 384, 0) // 256, "packed")


def xfd_disks(image):
    """The ways an XFD image of this size can be read, 256-byte ones first."""
    size = len(image)
    disks = []
    if size == 183936:
        disks.append(Disk(image, 256, 720, "packed"))
    if size % 256 == 0 and size >= 184320:
        disks.append(Disk(image, 256, size // 256, "slots"))
    if size % 128 == 0 and size > 0:
        disks.append(Disk(image, 128, size // 128))
    return disks


DCM_GEOMETRY = {0: (128, 720), 1: (256, 720), 2: (128, 1040)}


def dcm_disk(image):
    """The disk a DiskComm (DCM) file holds, or None when it does not decode.
    Each pass lists blocks that each make one sector from the one before;
    sectors never written are zeros."""
    at = 0
    sectors = {}
    previous = bytearray()
    geometry = None
    highest = 0

    def take(n):
        nonlocal at
        if at + n > len(image):
            raise ValueError("truncated")
        piece = image[at:at + n]
        at += n
        return piece

    try:
        while at < len(image):
            kind, info = take(2)
            if kind not in (0xF9, 0xFA) or (info >> 5) & 3 == 3:
                return None
            pass_geometry = DCM_GEOMETRY[(info >> 5) & 3]
            if geometry is None:
                geometry = pass_geometry
                previous = bytearray(geometry[0])
            elif geometry != pass_geometry:
                return None
            ss = geometry[0]
            sector = word(take(2), 0)
            while True:
                block = take(1)[0]
                code = block & 0x7F
                if code == 0x45:
                    break
                data = bytearray(previous)
                if code == 0x41:
                    o = take(1)[0]
                    if o >= ss:
                        return None
                    for i, value in enumerate(take(o + 1)):
                        data[o - i] = value
                elif code == 0x42:
                    if ss != 128:
                        return None
                    tail = take(5)
                    data = bytearray([tail[0]] * 123) + tail
                elif code == 0x43:
                    p = 0
                    first = True
                    while p < ss:
                        e = take(1)[0]
                        e = 256 if e == 0 and not first else e
                        first = False
                        if e < p or e > ss:
                            return None
                        data[p:e] = take(e - p)
                        p = e
                        if p == ss:
                            break
                        e, fill = take(2)
                        e = 256 if e == 0 else e
                        if e < p or e > ss:
                            return None
                        data[p:e] = bytes([fill]) * (e - p)
                        p = e
                elif code == 0x44:
                    o = take(1)[0]
                    if o == 0 or o >= ss:
                        return None
                    data[o:] = take(ss - o)
                elif code == 0x46:
                    pass
                elif code == 0x47:
                    data = bytearray(take(ss))
                else:
                    return None
                if not 1 <= sector <= 9999:
                    return None
                sectors[sector] = bytes(data)
                highest = max(highest, sector)
                previous = data
                sector = sector + 1 if block & 0x80 else word(take(2), 0)
            if info & 0x80:
                break
    except ValueError:
        if not sectors:
            return None
    if geometry is None:
        return None
    ss, count = geometry
    if count != 1040:
        count = max(count, highest)
    # Sectors 1-3 of a double-density disk keep their first 128 bytes.
    out = bytearray()
    for n in range(1, count + 1):
        data = sectors.get(n, bytes(ss))
        out += data[:128] if ss == 256 and n <= 3 else data
    return Disk(bytes(out), ss, count, "packed" if ss == 256 else "plain")


def dword(data, at):
    if at < 0 or at + 4 > len(data):
        return None
    return word(data, at) | word(data, at + 2) << 16


def atx_disk(image):
    """The plain sectors of an ATX (VAPI) file: its track records in order,
    each with a list of sector headers. Of several copies of one sector the
    first with data and no CRC error is taken, else the first with data; a
    sector with none stays zeros."""
    if image[:4] != b"AT8X" or len(image) < 48:
        return None
    density = word(image, 18)
    if density not in (0, 1, 2):
        return None
    ss = 256 if density == 2 else 128
    per_track = 26 if density == 1 else 18
    count = 40 * per_track
    chosen = {}  # sector number -> (good, data)
    at = dword(image, 28)
    if at is None or at < 48:
        return None
    while at + 24 <= len(image):
        length, kind = dword(image, at), word(image, at + 4)
        if length == 0:
            break
        if length < 8 or at + length > len(image):
            return None
        record = image[at:at + length]
        at += length
        if kind != 0 or record[9] != 0:
            continue
        track = record[8]
        chunk_at = dword(record, 20)
        while chunk_at is not None and chunk_at + 8 <= len(record):
            chunk_length = dword(record, chunk_at)
            if chunk_length == 0:
                break
            if chunk_length < 8 or chunk_at + chunk_length > len(record):
                return None
            if record[chunk_at + 4] == 0x01:
                for entry_at in range(chunk_at + 8, chunk_at + chunk_length - 7, 8):
                    number, status = record[entry_at], record[entry_at + 1]
                    data_at = dword(record, entry_at + 4)
                    if not 1 <= number <= per_track or status & 0x10:
                        continue
                    if data_at + ss > len(record):
                        return None
                    n = track * per_track + number
                    good = not status & 0x08
                    if n not in chosen or (good and not chosen[n][0]):
                        chosen[n] = (good, record[data_at:data_at + ss])
            chunk_at += chunk_length
    out = bytearray()
    for n in range(1, count + 1):
        data = chosen.get(n, (True, bytes(ss)))[1]
        out += data[:128] if ss == 256 and n <= 3 else data
    return Disk(bytes(out), ss, count, "packed" if ss == 256 else "plain")


def other_format(image):
    """The name of an image format this reader does not decode, or None."""
    if len(image) >= 16 and image[2:3] == b"P" and image[3:4] in (b"2", b"3"):
        count = image[0] << 8 | image[1]
        if 16 + 140 * count == len(image):
            return "PRO"
    return None


# ---------------------------------------------------------------- entries


class Entry:
    """One listed directory entry and what reading its file needs."""

    def __init__(self, raw_name, is_dir, parent, size, unit, reader):
        self.raw_name = raw_name  # 11 bytes as stored
        self.is_dir = is_dir
        self.parent = parent      # index of the directory's entry, -1 in the root
        self.size = size
        self.unit = unit          # "bytes", "sectors" or "clusters"
        self.reader = reader      # () -> (bytes, damaged); None for a directory


class Listing:
    def __init__(self, name):
        self.name = name          # the file system's name as brenvik-ls prints it
        self.entries = []
        self.damaged = False      # a directory could not be read whole
        self.notes = []           # what this reader saw on the way

    def add(self, entry):
        if len(self.entries) >= MAX_ENTRIES:
            self.damaged = True
            return None
        self.entries.append(entry)
        return len(self.entries) - 1


# ---------------------------------------------------------------- DOS 1, 2, 2.5, MyDOS


DOS2_DIRECTORY = 361
DOS2_DIRECTORY_SECTORS = 8


def dos2_detect(disk):
    """A DOS 2 family disk: 128- or 256-byte sectors, a VTOC at 360 whose DOS
    code is that of DOS 1, 2 or MyDOS and whose sector counts fit the disk,
    and a root directory at 361..368 whose entries point inside the disk."""
    count = disk.sector_count
    if disk.sector_length not in (128, 256) or count < 368:
        return False
    vtoc = disk.sector(360)
    if vtoc is None or len(vtoc) < 5:
        return False
    total, free = word(vtoc, 1), word(vtoc, 3)
    if not 1 <= vtoc[0] <= 35 or not 0 < total <= count or free > total:
        return False
    for n in range(DOS2_DIRECTORY, DOS2_DIRECTORY + DOS2_DIRECTORY_SECTORS):
        data = disk.sector(n)
        if data is None:
            return n > DOS2_DIRECTORY
        for slot in range(8):
            entry = data[slot * 16:slot * 16 + 16]
            if entry[0] == 0:
                return True
            if dos2_listed(entry[0]) and (word(entry, 1) > count or word(entry, 3) > count):
                return False
    return True


def dos2_listed(flag):
    """In use and not deleted; MyDOS marks a sub-directory with $10 alone."""
    if flag & 0x80:
        return False
    return bool(flag & 0x40) or bool(flag & 0x10)


def linked_file(disk, first, recorded, file_number, long_links, dos1_counts, number_is_damage=True):
    """Follows a DOS 2 style sector chain from FIRST. Returns the bytes and
    whether the chain broke. A chain breaks at a link outside the disk, a
    sector met twice, a sector not stored whole, a file number other than
    FILE_NUMBER (when NUMBER_IS_DAMAGE) or a byte count larger than the
    sector's data room; the bytes of the sector where it breaks are left out."""
    room = disk.sector_length - 3
    out = bytearray()
    if first == 0:
        return bytes(out), recorded != 0
    seen = set()
    n = first
    while n != 0:
        if n in seen:
            return bytes(out), True
        seen.add(n)
        data = disk.full_sector(n)
        if data is None:
            return bytes(out), True
        high, low, count = data[room], data[room + 1], data[room + 2]
        if not long_links and (high >> 2) != file_number and number_is_damage:
            return bytes(out), True
        if dos1_counts:
            # DOS 1 marks the last, short sector with bit 7 and its count in
            # bits 0-6; every other sector is full.
            count = count & 0x7F if count & 0x80 else room
        if count > room:
            return bytes(out), True
        out += data[:count]
        n = (high << 8 | low) if long_links else ((high & 3) << 8 | low)
    return bytes(out), False


def chain_sectors(disk, first, number):
    """The sectors of the chain from FIRST as (sector, data) pairs, as long as
    they are stored whole, carry file number NUMBER (None: not looked at) and
    do not repeat; and whether the chain ended at a link of 0."""
    room = disk.sector_length - 3
    out, seen, n = [], set(), first
    while n != 0:
        data = disk.full_sector(n)
        if n in seen or data is None or (number is not None and data[room] >> 2 != number):
            return out, False
        seen.add(n)
        out.append((n, data))
        n = (data[room] & 3) << 8 | data[room + 1]
    return out, True


def vtoc_says_used(disk, n):
    """Sector N's bit in the table of contents is clear. Sector 360 maps the
    sectors from 0 at byte 10; DOS 2.5's 1040-sector disks map 720..1023 in
    sector 1024, from sector 48 at byte 0."""
    vtoc = disk.full_sector(360) or b""
    table, bit = vtoc, n + 80
    if disk.sector_length == 128 and disk.sector_count >= 1024 and vtoc[:1] == b"\x02" and n >= 720:
        table, bit = disk.full_sector(1024) or b"", n - 48
    return bit // 8 < len(table) and not table[bit // 8] & (0x80 >> (bit % 8))


def dos2_walk(disk):
    listing = Listing("DOS 2")
    walked = {DOS2_DIRECTORY}
    files = []        # (start, number) of every file listed, for the claims below
    directories = []  # (start, count) of every sub-directory listed
    claims = {}       # sector -> how many chains hold it, made when first needed

    def claimed():
        if not claims:
            claims[None] = 0
            for start, number in files:
                if start == 0:
                    continue
                first = disk.full_sector(start)
                if first is not None and first[disk.sector_length - 3] >> 2 == 0:
                    number = 0
                for n, _ in chain_sectors(disk, start, number)[0]:
                    claims[n] = claims.get(n, 0) + 1
            for start, count in directories:
                for n in range(start, min(start + min(count, 8), disk.sector_count + 1)):
                    claims[n] = claims.get(n, 0) + 1
        return claims

    def unnumbered(start, count, dos1):
        """The file whose sectors all carry file number 0, when its chain is
        otherwise whole; else None."""
        room = disk.sector_length - 3
        sectors, ended = chain_sectors(disk, start, 0)
        if not ended or len(sectors) != count or count == 0:
            return None
        out = bytearray()
        for k, (n, data) in enumerate(sectors):
            used = data[room + 2]
            if dos1:
                used = used & 0x7F if used & 0x80 else room
            last = k == len(sectors) - 1
            if 360 <= n <= 368 or not vtoc_says_used(disk, n) or not 0 < used <= room \
                    or (not last and used != room):
                return None
            out += data[:used]
        if any(claimed().get(n, 0) != 1 for n, _ in sectors):
            return None
        return bytes(out)

    def read(start, count, flag, number):
        long_links = bool(flag & 4)
        dos1 = not flag & 2

        def dos1_unmarked(number):
            # A DOS 1 entry ($40, $60) whose whole chain lacks DOS 1's mark
            # of the last sector holds DOS 2 counts.
            sectors, ended = chain_sectors(disk, start, number) if start else ([], False)
            room = disk.sector_length - 3
            return flag & 0xDF == 0x40 and ended and not any(d[room + 2] & 0x80 for _, d in sectors)

        content, damaged = linked_file(disk, start, count, number, long_links,
                                       dos1 and not dos1_unmarked(number))
        if damaged and not long_links and number != 0 and start != 0:
            whole = unnumbered(start, count, dos1 and not dos1_unmarked(0))
            if whole is not None:
                return whole, False
        return content, damaged

    def walk(first, parent, depth):
        for k in range(DOS2_DIRECTORY_SECTORS):
            data = disk.sector(first + k)
            if data is None:
                listing.damaged = True
                listing.notes.append("directory sector %d missing" % (first + k))
                return
            for slot in range(8):
                entry = data[slot * 16:slot * 16 + 16]
                flag = entry[0]
                if flag == 0:
                    return
                if not dos2_listed(flag):
                    continue
                count, start = word(entry, 1), word(entry, 3)
                is_dir = bool(flag & 0x10)
                number = k * 8 + slot
                reader = None
                if is_dir:
                    directories.append((start, count))
                else:
                    files.append((start, None if flag & 4 else number))
                    reader = (lambda s=start, c=count, f=flag, i=number: read(s, c, f, i))
                index = listing.add(Entry(entry[5:16], is_dir, parent, count, "sectors", reader))
                if index is None:
                    return
                if is_dir and depth < MAX_DEPTH and start not in walked:
                    walked.add(start)
                    walk(start, index, depth + 1)

    if disk.sector(DOS2_DIRECTORY) is None:
        return None
    walk(DOS2_DIRECTORY, -1, 0)
    return listing


# ---------------------------------------------------------------- SpartaDOS, BW-DOS, SDX


def sparta_table(disk):
    first = disk.sector(1)
    if first is None or len(first) < 48:
        return None
    return first


def sparta_map_sectors(disk, first_map, seen_maps):
    """The sector numbers a chain of sector maps lists, in order, and whether
    the chain broke (a map outside 2..N, met twice or not stored whole)."""
    numbers = []
    n = first_map
    while n != 0:
        if n in seen_maps or not 2 <= n <= disk.sector_count:
            return numbers, True
        seen_maps.add(n)
        data = disk.full_sector(n)
        if data is None:
            return numbers, True
        numbers.extend(word(data, at) for at in range(4, len(data) - 1, 2))
        n = word(data, 0)
    return numbers, False


def sparta_directory_bytes(disk, first_map, seen_maps):
    """The bytes of a directory, cut at the length its header gives, and
    whether they ended early. In a directory a 0 in the map ends the data."""
    # A broken map chain shows as data that ends before the length.
    numbers, _ = sparta_map_sectors(disk, first_map, seen_maps)
    out = bytearray()
    length = None
    for n in numbers:
        if n == 0 or not 2 <= n <= disk.sector_count:
            break
        data = disk.full_sector(n)
        if data is None:
            break
        out += data
        if length is None and len(out) >= 23:
            length = word24(out, 3)
        if length is not None and len(out) >= length:
            break
    if length is None:
        return None, True
    return bytes(out[:length]), len(out) < length


def sparta_detect(disk):
    ss, count = disk.sector_length, disk.sector_count
    if ss not in (128, 256, 512):
        return False
    table = sparta_table(disk)
    if table is None:
        return False
    if not (table[7] == 0x80 or (ss == 512 and table[7] == 0x40)):
        return False
    if table[32] >= 0x20 and table[31] != {128: 0x80, 256: 0x00, 512: 0x01}[ss]:
        return False
    root, bitmap, total = word(table, 9), word(table, 16), word(table, 11)
    if not 2 <= root <= count or not 2 <= bitmap <= count:
        return False
    bitmaps = total // (8 * ss) + 1
    if table[15] != bitmaps or bitmap + bitmaps - 1 > count:
        return False
    root_map = disk.sector(root)
    if root_map is None or len(root_map) < 6 or word(root_map, 2) != 0:
        return False
    first_data = word(root_map, 4)
    if not 2 <= first_data <= count:
        return False
    header = disk.sector(first_data)
    if header is None or len(header) < 23:
        return False
    length = word24(header, 3)
    if word(header, 1) != 0 or length < 23 or length % 23 != 0:
        return False
    # Disks that only borrow a SpartaDOS boot sector point at data that lists
    # names with control characters or maps outside the disk.
    data, _ = sparta_directory_bytes(disk, root, set())
    if data is None:
        return False
    for at in range(23, len(data) - 22, 23):
        status = data[at]
        if status == 0:
            break
        if not status & 0x08 or status & 0x10:
            continue
        name = data[at + 6:at + 17]
        if any((c & 0x7F) < 0x20 or (c & 0x7F) >= 0x7D for c in name):
            return False
        entry_map = word(data, at + 1)
        empty_file = entry_map == 0 and word24(data, at + 3) == 0 and not status & 0x20
        if not empty_file and not 2 <= entry_map <= count:
            return False
    return True


def sparta_file(disk, first_map, length):
    """The LENGTH bytes of a file through its sector maps; a 0 in a map is a
    hole of zeros. Breaks at a map or data sector outside 2..N, one met twice
    or not stored whole, and where the maps end before LENGTH."""
    out = bytearray()
    if length == 0:
        return b"", False
    seen = set()
    # A broken map chain shows as bytes that end before the length.
    numbers, _ = sparta_map_sectors(disk, first_map, seen)
    for n in numbers:
        if len(out) >= length:
            break
        piece = min(disk.sector_length, length - len(out))
        if n == 0:
            out += bytes(piece)
            continue
        if n in seen or not 2 <= n <= disk.sector_count:
            return bytes(out), True
        seen.add(n)
        data = disk.full_sector(n)
        if data is None:
            return bytes(out), True
        out += data[:piece]
    return bytes(out), len(out) < length


def sparta_walk(disk):
    listing = Listing("SpartaDOS")
    table = sparta_table(disk)
    seen_maps = set()

    def walk(first_map, parent, depth):
        data, short = sparta_directory_bytes(disk, first_map, seen_maps)
        if data is None:
            listing.damaged = True
            return False
        if short:
            listing.damaged = True
        for at in range(23, len(data) - 22, 23):
            entry = data[at:at + 23]
            status = entry[0]
            if status == 0:
                break
            if not status & 0x08 or status & 0x10:
                continue
            is_dir = bool(status & 0x20)
            entry_map, size = word(entry, 1), word24(entry, 3)
            reader = None
            if not is_dir:
                reader = lambda m=entry_map, s=size: sparta_file(disk, m, s)
            index = listing.add(Entry(entry[6:17], is_dir, parent, size, "bytes", reader))
            if index is None:
                return True
            if is_dir:
                if depth >= MAX_DEPTH:
                    listing.damaged = True
                elif not walk(entry_map, index, depth + 1):
                    listing.damaged = True
        return True

    if not walk(word(table, 9), -1, 0):
        return None
    return listing


# ---------------------------------------------------------------- DOS 3


DOS3_CLUSTER_BYTES = 1024


def dos3_clusters(disk):
    return (disk.sector_count - 24) // 8


def dos3_detect(disk):
    if disk.sector_length != 128 or disk.sector_count not in (720, 1040):
        return False
    first = disk.sector(16)
    if first is None:
        return False
    return not any(first[:14]) and first[14] == dos3_clusters(disk) and first[15] == 0xA5


def dos3_length(size_field, clusters):
    """The byte length whose low 16 bits are SIZE_FIELD and that needs exactly
    CLUSTERS clusters; None when there is none. An empty file keeps a cluster."""
    if size_field == 0 and clusters <= 1:
        return 0
    length = size_field
    while length <= clusters * DOS3_CLUSTER_BYTES:
        if (clusters - 1) * DOS3_CLUSTER_BYTES < length:
            return length
        length += 0x10000
    return None


def dos3_file(disk, clusters_used, first, size_field):
    length = dos3_length(size_field, clusters_used)
    damaged = length is None
    if length is None:
        length = size_field
    table = disk.sector(24)
    if length == 0:
        return b"", damaged
    if table is None:
        return b"", True
    limit = dos3_clusters(disk)
    out = bytearray()
    seen = set()
    c = first
    while len(out) < length:
        if c >= limit or c in seen:
            return bytes(out), True
        seen.add(c)
        for i in range(8):
            if len(out) >= length:
                break
            data = disk.sector(25 + 8 * c + i)
            if data is None:
                return bytes(out), True
            out += data[:length - len(out)]
        c = table[c]
    return bytes(out), damaged


def dos3_walk(disk):
    listing = Listing("DOS 3")
    for k in range(8):
        data = disk.sector(16 + k)
        if data is None:
            listing.damaged = True
            return listing if k else None
        for slot in range(1 if k == 0 else 0, 8):
            entry = data[slot * 16:slot * 16 + 16]
            status = entry[0]
            if status == 0:
                return listing
            if not status & 0x40 or status & 0x01:
                continue
            reader = (lambda u=entry[12], f=entry[13], s=word(entry, 14):
                      dos3_file(disk, u, f, s))
            listing.add(Entry(entry[1:12], False, -1, entry[12], "clusters", reader))
    return listing


# ---------------------------------------------------------------- LiteDOS


def litedos_block(disk):
    """The directory block size the VTOC declares, or 0 for no LiteDOS disk."""
    if disk.sector_length not in (128, 256) or disk.sector_count < 361:
        return 0
    vtoc = disk.sector(360)
    if vtoc is None or len(vtoc) < 11:
        return 0
    v = vtoc[0]
    if v & 0xC0 == 0x40:
        if any(vtoc[5:10]):
            return 0
        cluster = (v & 0x3F) + 1
        total, free = word(vtoc, 1), word(vtoc, 3)
        if total == 0 or free > total or total * cluster > disk.sector_count + cluster:
            return 0
        if vtoc[10] & 0x80:
            return 0
        block = 2 * cluster
    elif v & 0x80:
        if vtoc[3:10] != b"LiteDOS":
            return 0
        block = (v & 0x7F) + 1
    else:
        return 0
    base = 360 - 360 % block
    if block < 2 or base + block - 1 > disk.sector_count:
        return 0
    return block


def litedos_walk(disk):
    block = litedos_block(disk)
    listing = Listing("LiteDOS")
    base = 360 - 360 % block
    for index in range(8 * (block - 1)):
        n = base + (361 - base + index // 8) % block
        data = disk.sector(n)
        if data is None:
            listing.damaged = True
            return listing if index else None
        entry = data[(index % 8) * 16:(index % 8) * 16 + 16]
        flag = entry[0]
        if flag == 0:
            break
        if not flag & 0x40 or flag & 0x80:
            continue
        count, start = word(entry, 1), word(entry, 3)
        # A file number that differs from the entry's index is a warning
        # only on LiteDOS.
        reader = (lambda s=start, c=count, f=flag, i=index:
                  linked_file(disk, s, c, i & 0x3F, bool(f & 4), not f & 2, number_is_damage=False))
        listing.add(Entry(entry[5:16], False, -1, count, "sectors", reader))
    return listing


# ---------------------------------------------------------------- DOS XE


def dosxe_cluster(disk, c):
    """The 256 bytes of cluster C: sector C on 256-byte disks, sectors 2C and
    2C+1 on 128-byte ones; None when not stored whole."""
    if disk.sector_length == 256:
        return disk.full_sector(c)
    a, b = disk.full_sector(2 * c), disk.full_sector(2 * c + 1)
    if a is None or b is None:
        return None
    return a + b


def dosxe_layout(disk):
    """The cluster limit and root cluster, or None for no DOS XE disk."""
    if disk.sector_length not in (128, 256):
        return None
    first = disk.sector(1)
    if first is None or len(first) < 48:
        return None
    if (first[0] != ord("X") or first[1] != 3 or word(first, 7) != 0x0730
            or first[34] & 0x7F != ord("R") or (first[46] << 8 | first[47]) != disk.sector_length):
        return None
    vtoc = dosxe_cluster(disk, 4)
    limit = word(first, 24)
    if vtoc is None or word(vtoc, 2) != limit:
        return None
    root = first[29]
    if not 5 <= root < limit:
        return None
    return limit, root


def dosxe_file(disk, entry, limit):
    length = word(entry, 12) * 250 + entry[14]
    out = bytearray()
    seen = set()

    def cluster(c):
        if not 4 <= c < limit or c in seen:
            return None
        seen.add(c)
        return dosxe_cluster(disk, c)

    for m in range(12):
        if len(out) >= length:
            break
        cmap = cluster(word(entry, 19 + 2 * m))
        if cmap is None:
            return bytes(out), True
        for i in range(125):
            if len(out) >= length:
                break
            data = cluster(word(cmap, 2 * i))
            if data is None:
                return bytes(out), True
            out += data[:min(250, length - len(out))]
    return bytes(out), len(out) < length


def dosxe_walk(disk):
    limit, root = dosxe_layout(disk)
    listing = Listing("DOS XE")
    seen = set()

    def walk(first, parent, depth):
        c = first
        while c != 0:
            if not 4 <= c < limit or c in seen:
                listing.damaged = True
                return
            seen.add(c)
            data = dosxe_cluster(disk, c)
            if data is None:
                listing.damaged = True
                return
            for slot in range(5):
                entry = data[slot * 49:slot * 49 + 49]
                status = entry[0]
                if status == 0:
                    return
                if not status & 0x40 or status & 0x80:
                    continue
                is_dir = bool(status & 0x01)
                size = word(entry, 12) * 250 + entry[14]
                reader = None if is_dir else (lambda e=entry: dosxe_file(disk, e, limit))
                index = listing.add(Entry(entry[1:12], is_dir, parent, size, "bytes", reader))
                if index is None:
                    return
                if is_dir and depth < MAX_DEPTH:
                    walk(word(entry, 19), index, depth + 1)
            c = word(data, 248)

    if dosxe_cluster(disk, root) is None:
        return None
    walk(root, -1, 0)
    return listing


# ---------------------------------------------------------------- images


FILE_SYSTEMS = [
    (sparta_detect, sparta_walk),
    (lambda disk: dosxe_layout(disk) is not None, dosxe_walk),
    (dos3_detect, dos3_walk),
    (lambda disk: litedos_block(disk) != 0, litedos_walk),
    (dos2_detect, dos2_walk),
]


def read_file_system(disk):
    """The listing of the first file system that DISK checks out as, or None."""
    for detect, walk in FILE_SYSTEMS:
        if detect(disk):
            return walk(disk)
    return None


class Image:
    """One disk image as this reader sees it."""

    def __init__(self, name):
        self.name = name          # FILE or ARCHIVE/inner/path, raw bytes
        self.format = None        # "ATR", "XFD"; None when not an image
        self.unread_format = None  # a format or container this reader leaves alone
        self.listing = None       # None when no file system was found


def examine_image(name, data):
    image = Image(name)
    other = other_format(data)
    if other is not None:
        image.unread_format = other
        return image
    disk = atr_disk(data)
    if disk is not None:
        image.format = "ATR"
        image.listing = read_file_system(disk)
        return image
    if data[:4] == b"AT8X":
        disk = atx_disk(data)
        if disk is not None:
            image.format = "ATX"
            image.listing = read_file_system(disk)
        else:
            image.unread_format = "ATX"
        return image
    if data[:1] in (b"\xf9", b"\xfa"):
        disk = dcm_disk(data)
        if disk is not None:
            image.format = "DCM"
            image.listing = read_file_system(disk)
            return image
    disks = xfd_disks(data)
    if disks:
        image.format = "XFD"
        for disk in disks:
            image.listing = read_file_system(disk)
            if image.listing is not None:
                break
    return image


def bounded_gunzip(data):
    with gzip.GzipFile(fileobj=io.BytesIO(data)) as stream:
        out = stream.read(MAX_IMAGE_BYTES + 1)
    if len(out) > MAX_IMAGE_BYTES:
        raise ValueError("too large")
    return out


def images_in(name, data, depth=0):
    """The images the bytes DATA of the file named NAME hold, containers opened."""
    if data[:2] == b"\x1f\x8b" and depth <= MAX_NESTING:
        try:
            inner = bounded_gunzip(data)
        except (OSError, EOFError, ValueError, zipfile.BadZipFile):
            return [Image(name)]
        return images_in(name, inner, depth + 1)
    if data[:4] in (b"PK\x03\x04", b"PK\x05\x06") and depth <= MAX_NESTING:
        images = []
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                for info in archive.infolist():
                    if info.is_dir() or info.file_size > MAX_IMAGE_BYTES:
                        continue
                    member = os.fsencode(info.filename)
                    images += images_in(name + b"/" + member, archive.read(info), depth + 1)
        except (OSError, EOFError, ValueError, zipfile.BadZipFile, NotImplementedError) as error:
            image = Image(name)
            image.unread_format = "zip (%s)" % error
            images.append(image)
        return images
    if data[:6] == b"7z\xbc\xaf\x27\x1c":
        image = Image(name)
        image.unread_format = "7z"
        return [image]
    return [examine_image(name, data)]


# ---------------------------------------------------------------- shown forms


def display_name(raw, is_dir):
    """The 8+3 name as the program shows it: bit 7 cleared, bytes outside
    $20..$7A as ".", blanks left out; a name with a leading blank is shown
    without the dot."""
    shown = "".join(chr(c & 0x7F) if 0x20 <= (c & 0x7F) <= 0x7A else "." for c in raw.ljust(11, b" "))
    if shown[0] == " ":
        return shown.replace(" ", "") or " "
    if is_dir:
        return shown.replace(" ", "") + ">"
    return (shown[:8] + "." + shown[8:11]).replace(" ", "")


def path_component(entry):
    name = display_name(entry.raw_name, False)
    return name[:-1] if name.endswith(".") else name


def atari_path(entries, index):
    parts = [path_component(entries[index])]
    while True:
        parent = entries[index].parent
        if parent < 0 or parent >= index or not entries[parent].is_dir:
            break
        index = parent
        parts.insert(0, path_component(entries[index]))
    return "/".join(parts)


def shown(raw, escaped=lambda i: False):
    """Raw bytes with control bytes escaped, as the programs print names; the
    bytes at the positions ESCAPED picks are written as \\xHH too."""
    out = bytearray()
    for i, c in enumerate(raw):
        if c == 0x5C:
            nxt = raw[i + 1] if i + 1 < len(raw) else None
            doubled = nxt is not None and (nxt < 0x20 or nxt == 0x7F or nxt in b"\\nrtx" or escaped(i + 1))
            out += b"\\\\" if doubled else b"\\"
        elif c == 0x0A:
            out += b"\\n"
        elif c == 0x0D:
            out += b"\\r"
        elif c == 0x09:
            out += b"\\t"
        elif c < 0x20 or c == 0x7F or escaped(i):
            out += b"\\x%02X" % c
        else:
            out.append(c)
    return bytes(out)


def shown_component(name):
    """One name of a path: its own "/" escaped, and its own "#" where only
    digits follow it, which would read as the number of a repeated name."""
    digits = len(name)
    while digits > 0 and 0x30 <= name[digits - 1] <= 0x39:
        digits -= 1
    return shown(name, lambda i: name[i] == 0x2F or (name[i] == 0x23 and i + 1 == digits < len(name)))


def unique_paths(entries):
    """Every entry's path as the tools show and take it: a name met again in
    its directory gets "#2", "#3", ... from its second entry on."""
    paths, met = [], {}
    for index, entry in enumerate(entries):
        parent = entry.parent
        if parent < 0 or parent >= index or not entries[parent].is_dir:
            parent = -1
        name = path_component(entry).encode("latin-1")
        met[(parent, name)] = met.get((parent, name), 0) + 1
        part = shown_component(name) + (b"#%d" % met[(parent, name)] if met[(parent, name)] > 1 else b"")
        paths.append(part if parent < 0 else paths[parent] + b"/" + part)
    return paths


def size_text(entry):
    unit = entry.unit[:-1] if entry.size == 1 else entry.unit
    return "%d %s" % (entry.size, unit)


def listing_lines(image):
    """The entry lines brenvik-ls should print for IMAGE."""
    lines = []
    entries = image.listing.entries
    for entry, path in zip(entries, unique_paths(entries)):
        kind = "dir" if entry.is_dir else "file"
        lines.append(("%-5s%16s  " % (kind, size_text(entry))).encode() + path)
    return lines


# ---------------------------------------------------------------- the check


class Report:
    def __init__(self):
        self.counts = {}
        self.problems = []   # disagreements: the check fails on them
        self.notices = []    # expected differences: counted and shown

    def count(self, what, n=1):
        self.counts[what] = self.counts.get(what, 0) + n

    def problem(self, image_name, text):
        self.problems.append("%s: %s" % (os.fsdecode(image_name), text))

    def notice(self, image_name, text):
        self.notices.append("%s: %s" % (os.fsdecode(image_name), text))


def split_ls_output(output):
    """brenvik-ls output as {image name: (entry lines, summary)}."""
    blocks = {}
    for block in output.split(b"\n\n"):
        lines = [line for line in block.split(b"\n") if line]
        if not lines:
            continue
        summary = lines[-1]
        name = summary.rsplit(b": ", 1)[0] if b": " in summary else summary
        blocks[name] = (lines[:-1], summary)
    return blocks


def compare_listing(image, blocks, report, reads):
    """Compares the listing of one image with brenvik-ls's block for it and
    adds the files to read to READS as (image name, path, entry)."""
    report.count("images")
    if image.unread_format is not None:
        report.count("images in a format this reader leaves alone (%s)" % image.unread_format.split(" ")[0])
        return
    block = blocks.get(shown(image.name))
    if block is None:
        # brenvik-ls leaves out archive members that are named as no image.
        if image.format is None:
            report.count("not images to either reader")
        else:
            report.problem(image.name, "brenvik-ls does not list this image")
        return
    lines, summary = block
    program_format, _, program_fs = summary[len(shown(image.name)) + 2:].partition(b", ")
    program_format = program_format.decode("latin-1")
    program_fs = program_fs.decode("latin-1") or None
    my_fs = image.listing.name if image.listing is not None else None
    if program_format != (image.format or "no image"):
        # brenvik-ls refuses an ATR image whose header counts more data than the
        # file holds; that matters only where there is a file system to read.
        if my_fs is None and program_fs is None:
            report.count("images one reader refuses, with no file system to the other")
            report.notice(image.name, "format: this reader %s, brenvik-ls %s"
                          % (image.format or "no image", program_format))
        else:
            report.problem(image.name, "format: this reader %s (%s), brenvik-ls %s"
                           % (image.format or "no image", my_fs or "no file system", program_format))
        return
    if image.format is None:
        report.count("not images to either reader")
        return
    if my_fs != program_fs:
        report.count("images whose file system the readers detect differently")
        report.notice(image.name, "file system: this reader %s, brenvik-ls %s"
                      % (my_fs or "none", program_fs or "none"))
        return
    if my_fs is None:
        report.count("images with no file system to either reader")
        return
    report.count("images compared (%s)" % my_fs)
    expected = listing_lines(image)
    if lines != expected:
        missing = [line for line in expected if line not in lines]
        extra = [line for line in lines if line not in expected]
        report.problem(image.name, "listing differs: only this reader %r; only brenvik-ls %r"
                       % (missing[:5], extra[:5]))
    entries = image.listing.entries
    for entry, path in zip(entries, unique_paths(entries)):
        if not entry.is_dir:
            reads.append((image.name, path, entry))


def compare_file(image_name, path, entry, result, report):
    content, damaged = entry.reader()
    report.count("files compared")
    if damaged:
        report.count("files damaged")
    if result.returncode != (1 if damaged else 0):
        report.problem(image_name, "%s: brenvik-get exits %d, this reader finds the file %s (%s)"
                       % (path, result.returncode, "damaged" if damaged else "whole",
                          result.stderr.decode("latin-1").strip()))
    if result.stdout != content:
        report.problem(image_name, "%s: brenvik-get gives %d bytes, this reader %d%s"
                       % (path, len(result.stdout), len(content), first_difference(result.stdout, content)))


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return ", first difference at byte %d" % i
    return ""


def host_files(folders):
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for file_name in sorted(files):
                if file_name.lower().endswith((".md", ".tsv")):
                    continue
                yield os.path.join(root, file_name)


def run_check(arguments):
    folders = [folder for folder in arguments.paths if os.path.isdir(folder)]
    if not folders:
        print("none of the folders exists: skipped")
        return 77
    report = Report()
    with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        paths = list(host_files(folders))
        listings = [pool.submit(subprocess.run, [arguments.ls, path], capture_output=True)
                    for path in paths]
        reads = []
        for path, listing in zip(paths, listings):
            with open(path, "rb") as handle:
                data = handle.read(MAX_IMAGE_BYTES + 1)
            blocks = split_ls_output(listing.result().stdout)
            for image in images_in(os.fsencode(path), data):
                compare_listing(image, blocks, report, reads)
        reads = reads[::arguments.every]
        results = [pool.submit(subprocess.run,
                               [arguments.get, os.fsdecode(image_name), os.fsdecode(path), "-o", "-"],
                               capture_output=True)
                   for image_name, path, _ in reads]
        for (image_name, path, entry), result in zip(reads, results):
            compare_file(image_name, path, entry, result.result(), report)
    for what in sorted(report.counts):
        print("%6d %s" % (report.counts[what], what))
    if report.notices:
        print("\nExpected differences (not failures):")
        for line in report.notices:
            print("  " + line)
    if report.problems:
        print("\nDisagreements:")
        for line in report.problems:
            print("  " + line)
        return 1
    return 0


# ---------------------------------------------------------------- listing


def print_image(image):
    name = os.fsdecode(image.name)
    if image.unread_format is not None:
        print("%s: %s, not read" % (name, image.unread_format))
        return
    if image.format is None:
        print("%s: no image" % name)
        return
    if image.listing is None:
        print("%s: %s, no file system" % (name, image.format))
        return
    for line in listing_lines(image):
        print(line.decode("latin-1"))
    entries = image.listing.entries
    for index, entry in enumerate(entries):
        if not entry.is_dir:
            content, damaged = entry.reader()
            if damaged:
                print("  %s: damaged after %d bytes" % (atari_path(entries, index), len(content)))
    damaged = ", damaged" if image.listing.damaged else ""
    print("%s: %s, %s%s" % (name, image.format, image.listing.name, damaged))
    for note in image.listing.notes:
        print("  " + note)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with brenvik-ls and brenvik-get")
    parser.add_argument("--ls", help="the brenvik-ls program")
    parser.add_argument("--get", help="the brenvik-get program")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="brenvik-get runs at once")
    parser.add_argument("--every", type=int, default=1,
                        help="with --check, read only every EVERY-th file with brenvik-get")
    parser.add_argument("paths", nargs="+", help="images, or with --check folders")
    arguments = parser.parse_args()
    if arguments.check:
        if not arguments.ls or not arguments.get:
            parser.error("--check needs --ls and --get")
        return run_check(arguments)
    for path in arguments.paths:
        with open(path, "rb") as handle:
            data = handle.read(MAX_IMAGE_BYTES + 1)
        for image in images_in(os.fsencode(path), data):
            print_image(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
