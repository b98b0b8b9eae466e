#!/usr/bin/env python3
"""Checks brenvik-cat's BASIC listings against real disks.

Every file of the images in the folders (read by atari_reader.py, apart from
the program) that holds a tokenized BASIC program (the seven pointers SAVE
writes, in order) is listed with brenvik-cat --as basic, and the line numbers
of the listing are compared with the line numbers of the program's statement
table, read here. Where a disk holds a program both tokenized and as a LISTed
text (a text file whose lines carry the program's line numbers), the listing
and the text are compared line by line and the differences printed.

  basic_listing_check.py --cat BRENVIK_CAT FOLDER...
      Exit status 0 when every listing has the line numbers of its statement
      table (up to a line the listing names as damaged), 1 when one does not,
      77 when none of the folders exists.
"""

import argparse
import concurrent.futures
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atari_reader  # noqa: E402


def statement_table_lines(data):
    """The line numbers of a saved program's statement table, or None when
    DATA is no saved program."""
    if len(data) < 14:
        return None
    lomem, vnt, vnte, vvt, stmtab, stmcur, starp = struct.unpack("<7H", data[:14])
    if lomem != 0 or not (vnt <= vnte < vvt <= stmtab <= stmcur <= starp):
        return None
    if (stmtab - vvt) % 8 != 0 or (stmtab - vvt) // 8 > 256 or vnt > 0x1000:
        return None
    at = stmtab - vnt + 14
    end = stmcur - vnt + 14
    if at + 4 > len(data):
        return None
    numbers = []
    while at < end and at + 3 <= len(data):
        number = data[at] | (data[at + 1] << 8)
        length = data[at + 2]
        if number >= 32768 or length < 4:
            break
        numbers.append(number)
        at += length
    return numbers


def listed_numbers(text):
    numbers = []
    for line in text.split("\n"):
        head = line.split(" ", 1)[0]
        if not head.isdigit():
            return None
        numbers.append(int(head))
    return numbers


def files_of(folders):
    for path in atari_reader.host_files(folders):
        with open(path, "rb") as handle:
            data = handle.read(atari_reader.MAX_IMAGE_BYTES + 1)
        for image in atari_reader.images_in(os.fsencode(path), data):
            if image.listing is None:
                continue
            entries = image.listing.entries
            for index, entry in enumerate(entries):
                if entry.is_dir or entry.reader is None:
                    continue
                content, damaged = entry.reader()
                yield image.name, atari_reader.atari_path(entries, index), content, damaged


def run(cat, image_name, path, view):
    result = subprocess.run([cat, os.fsdecode(image_name), path, "--as", view], capture_output=True)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode(
        "utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cat", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("folders", nargs="+")
    arguments = parser.parse_args()
    folders = [folder for folder in arguments.folders if os.path.isdir(folder)]
    if not folders:
        print("none of the folders exists: skipped")
        return 77

    programs = []   # (image, path, numbers)
    texts = {}      # image -> [(path, content)]
    for image_name, path, content, damaged in files_of(folders):
        numbers = statement_table_lines(content)
        if numbers is not None:
            programs.append((image_name, path, numbers, damaged))
        elif b"\x9b" in content and content[:1].isdigit():
            texts.setdefault(image_name, []).append(path)

    problems = []
    notes = []
    damaged_listings = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        listings = [pool.submit(run, arguments.cat, image, path, "basic")
                    for image, path, _, _ in programs]
        listed = {}
        for (image, path, numbers, damaged), future in zip(programs, listings):
            status, out, err = future.result()
            shown = listed_numbers(out.rstrip("\n")) if out else []
            where = "%s: %s" % (os.fsdecode(image), path)
            if shown is None:
                problems.append("%s: a line of the listing does not begin with its number" % where)
                continue
            if status != 0:
                damaged_listings += 1
                notes.append("%s: %s" % (where, err.strip().split(": ", 2)[-1]))
                # A listing that stops at a damaged line holds the lines before it.
                if shown != numbers[:len(shown)]:
                    problems.append("%s: listed lines %s... differ from the table's %s..." %
                                    (where, shown[:5], numbers[:5]))
            elif shown != numbers:
                problems.append("%s: %d lines listed, the statement table holds %d" %
                                (where, len(shown), len(numbers)))
            listed[(image, path)] = out

        # Programs kept both tokenized and as LISTed text on one disk.
        pairs = 0
        for (image, path), out in listed.items():
            numbers = set(listed_numbers(out.rstrip("\n")) or [])
            for text_path in texts.get(image, []):
                status, text, _ = run(arguments.cat, image, text_path, "text")
                text_lines = [line for line in text.split("\n") if line]
                text_numbers = set(listed_numbers("\n".join(text_lines)) or [])
                # The same program: nearly all line numbers shared both ways.
                shared = len(numbers & text_numbers)
                if not numbers or shared * 10 < 8 * max(len(numbers), len(text_numbers)):
                    continue
                pairs += 1
                mine = dict((line.split(" ", 1)[0], line) for line in out.rstrip("\n").split("\n"))
                theirs = dict((line.split(" ", 1)[0], line) for line in text_lines)
                same = sum(1 for n in mine if mine.get(n) == theirs.get(n))
                notes.append("%s: %s (%d lines) against the text %s (%d lines): %d lines alike" %
                             (os.fsdecode(image), path, len(mine), text_path, len(theirs), same))
                for n in sorted(set(mine) | set(theirs), key=int):
                    if mine.get(n) != theirs.get(n):
                        notes.append("    listing: %s" % mine.get(n, "(none)")[:110])
                        notes.append("    text:    %s" % theirs.get(n, "(none)")[:110])

    print("%6d tokenized BASIC programs" % len(programs))
    print("%6d listings stopped early with a note" % damaged_listings)
    print("%6d programs found beside a LISTed text of them" % pairs)
    for line in notes:
        print("  " + line)
    if problems:
        print("\nDisagreements:")
        for line in problems:
            print("  " + line)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
