#!/bin/sh
# Takes the pictures of the windows for the AppStream metadata: starts
# PROGRAM (in English and in German, in a fresh home folder) once on the sample FOLDER and
# once on one of its images; the window probe, named in the environment,
# saves each window it finds into the home folder and closes the program.
# Usage: take_screenshots.sh PROGRAM FOLDER OUTPUT
set -eu
program="$1"
folder="$2"
output="$3"
home="$output/home"
cd "$home"
# In each language: the main window on the folder, the contents of an image.
for language in en de; do
  printf '\r\n%s\r\n' "$language" > brenvik.cfg
  rm -f brenvik-windows.ini
  "$program" "$folder" > "probe-folder-$language.txt"
  cp HauptForm.png "$output/main-window-$language.png"
  "$program" "$folder/DOS 2.5 Master.atr" > "probe-image-$language.txt"
  cp ImageContentsWindow.png "$output/image-contents-$language.png"
done
