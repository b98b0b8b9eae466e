#!/usr/bin/env bash
# Checks the Debian package as it would be installed: unpacked into a scratch
# root, every installed program answers --help, every manual page opens with
# man, the desktop entry and the AppStream metadata pass their validators,
# the file types name a sample of each image kind, the desktop entry is the
# program for them, and the installed window starts offscreen on an image
# and on a folder (the window probe of the build looks at it and closes it).
# Usage: check_installed_package.sh PACKAGE.deb PROBE_PLUGIN_FOLDER
set -euo pipefail
package="$1"
probe_plugins="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dpkg-deb -x "$package" "$root"
echo "package: $(dpkg-deb -f "$package" Package) $(dpkg-deb -f "$package" Version)"

# Every program answers --help, with no screen.
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
for program in "$root"/usr/bin/*; do
  if ! env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help > "$scratch/help" 2>&1 ||
     ! grep -q "^Usage: $(basename "$program")" "$scratch/help"; then
    # The launcher hands --help to the program it starts.
    if [ "$(basename "$program")" != brenvik-start ] || ! grep -q "^Usage: brenvik " "$scratch/help"; then
      fail "$(basename "$program") --help"; cat "$scratch/help"
    fi
  fi
done

# Every manual page opens, each program has one in English and in German.
for program in "$root"/usr/bin/*; do
  name="$(basename "$program")"
  [ "$name" = brenvik-start ] && continue
  for page in "$root/usr/share/man/man1/$name.1.gz" "$root/usr/share/man/de/man1/$name.1.gz"; do
    if [ ! -f "$page" ]; then fail "no manual page $page"; continue; fi
    if ! MANWIDTH=80 man -l "$page" > "$scratch/page" 2> "$scratch/page-errors" ||
       [ -s "$scratch/page-errors" ] || ! grep -q "^NAME" "$scratch/page" ||
       ! grep -q "$name" "$scratch/page"; then
      fail "man -l $page"; cat "$scratch/page-errors"
    fi
  done
done

desktop_entry="$root/usr/share/applications/brenvik.desktop"
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate"
grep -q "^Exec=/usr/bin/brenvik-start %f$" "$desktop_entry" || fail "the desktop entry's Exec line"
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
done

# The file types under a data folder of their own, with the system's beside.
# xdg-mime asks GLib's gio, as a GNOME desktop does; like Qt's, it follows the
# shared-mime-info rules (a file whose extension two types share is told by
# its mark), which the generic branch's tool does not.
mime_home="$scratch/mime-home"
mkdir -p "$mime_home/mime/packages" "$mime_home/applications"
cp "$root/usr/share/mime/packages/brenvik.xml" "$mime_home/mime/packages/"
update-mime-database "$mime_home/mime" > /dev/null 2>&1
cp "$desktop_entry" "$mime_home/applications/"
update-desktop-database "$mime_home/applications"
samples="$scratch/samples"
python3 "$here/write_type_samples.py" "$samples"
while read -r file expected; do
  got="$(XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$mime_home" XDG_DATA_DIRS=/usr/share \
         xdg-mime query filetype "$samples/$file")"
  if [ "$got" = "$expected" ]; then
    echo "file type: $file is $got"
  else
    fail "file type of $file: $got, not $expected"
  fi
done < "$samples/expected.txt"
for type in atr xfd dcm atx pro; do
  got="$(XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$mime_home" XDG_DATA_DIRS=/usr/share \
         xdg-mime query default "application/x-atari-$type-image")"
  [ "$got" = brenvik.desktop ] || fail "the program for application/x-atari-$type-image: '$got'"
done

# The installed window on a folder and on an image.
disks="$scratch/My disks"
python3 "$(dirname "$here")/../packaging/sample_disks.py" "$disks"
run_window() {
  local home="$scratch/window-home-$1"
  mkdir -p "$home"
  (cd "$home" && printf '\r\nen\r\n' > brenvik.cfg &&
   QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$probe_plugins" QT_QPA_GENERIC_PLUGINS=brenvikprobe \
     timeout 60 "$root/usr/bin/brenvik" "$2") > "$scratch/window-$1" 2> "$scratch/window-$1-errors" ||
    { fail "brenvik $2 ended with $?"; cat "$scratch/window-$1-errors"; }
  cat "$scratch/window-$1"
}
run_window folder "$disks"
grep -qx "folder: $disks" "$scratch/window-folder" || fail "brenvik FOLDER: not the work folder"
grep -qx "list lines: 6" "$scratch/window-folder" || fail "brenvik FOLDER: not its list"
grep -q "^window ImageContentsWindow" "$scratch/window-folder" && fail "brenvik FOLDER: a contents window"
run_window image "$disks/DOS 2.5 Master.atr"
grep -qx "window ImageContentsWindow: Contents of $disks/DOS 2.5 Master.atr" "$scratch/window-image" ||
  fail "brenvik IMAGE: no contents window"

# The launcher, as the menu and the file manager start the program: in the
# user's own folder for it, a relative path taken from where it was started.
(cd "$scratch" &&
 QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$probe_plugins" QT_QPA_GENERIC_PLUGINS=brenvikprobe \
   timeout 60 "$root/usr/bin/brenvik-start" "My disks/DOS 2.5 Master.atr") \
  > "$scratch/window-launcher" 2> "$scratch/window-launcher-errors" ||
  { fail "brenvik-start ended with $?"; cat "$scratch/window-launcher-errors"; }
cat "$scratch/window-launcher"
grep -q "^window ImageContentsWindow: .* $disks/DOS 2.5 Master.atr$" "$scratch/window-launcher" ||
  fail "brenvik-start IMAGE: no contents window"
grep -qx "folder: $XDG_DATA_HOME/brenvik" "$scratch/window-launcher" ||
  fail "brenvik-start: not started in $XDG_DATA_HOME/brenvik"
[ -L "$XDG_DATA_HOME/brenvik/BRENVIK_HELPen.pdf" ] || fail "brenvik-start: no link to the help"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of the package failed"
  exit 1
fi
echo "the package checks passed"
