#!/usr/bin/env python3
"""Checks that manual pages keep step with their program: every option that
PROGRAM --help names (--lang, -o, ...) appears in each PAGE, and each page
is a page of that program (its .TH line names it).
Usage: check_manual_page.py PROGRAM PAGE..."""
import os
import re
import subprocess
import sys

# An option as the help texts write it: after a blank, "[", "|" or "(",
# one or two dashes and a letter.
OPTION = re.compile(r"(?:^|[\s\[|(])(--?[A-Za-z][A-Za-z0-9-]*)")


def options_of(program):
    result = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    return sorted(set(OPTION.findall(result.stdout)))


def page_text(path):
    """The page's source with troff's font changes and escaped dashes undone."""
    with open(path, encoding="utf-8") as page:
        text = page.read()
    text = re.sub(r"\\f(?:[BIRP]|\(..|\[[^]]*\])", "", text)
    text = text.replace("\\/", "").replace("\\,", "").replace("\\-", "-")
    return text


def main():
    program, pages = sys.argv[1], sys.argv[2:]
    name = os.path.basename(program)
    options = options_of(program)
    failures = []
    for path in pages:
        text = page_text(path)
        title = re.search(r"^\.TH\s+\"?([^\s\"]+)", text, re.MULTILINE)
        if title is None or title.group(1).lower() != name.lower():
            failures.append(f"{path}: no .TH line for {name}")
        for option in options:
            if not re.search(r"(?<![A-Za-z0-9-])" + re.escape(option) + r"(?![A-Za-z0-9-])", text):
                failures.append(f"{path}: {option} of {name} --help is missing")
    for failure in failures:
        print(failure)
    print(f"{name}: options {' '.join(options)}; {len(pages)} pages checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
