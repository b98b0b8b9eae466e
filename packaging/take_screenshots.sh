#!/bin/sh
# Takes the pictures of the windows for the AppStream metadata: starts
# PROGRAM (in English, in a fresh home folder) once on the sample FOLDER and
# once on one of its images; the window probe, named in the environment,
# saves each window it finds into the home folder and closes the program.
# Usage: take_screenshots.sh PROGRAM FOLDER OUTPUT
set -eu
program="$1"
folder="$2"
output="$3"
home="$output/home"
cd "$home"
printf '\r\nen\r\n' > brenvik.cfg
"$program" "$folder" > probe-folder.txt
cp HauptForm.png "$output/main-window.png"
"$program" "$folder/DOS 2.5 Master.atr" > probe-image.txt
cp ImageContentsWindow.png "$output/image-contents.png"
