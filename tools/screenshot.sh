#!/usr/bin/env bash
# Saves the whole X display ($DISPLAY, e.g. an xvfb-run display) as NAME.png in
# $SHOTS_DIR (the current folder by default) and prints the file's path.
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 NAME" >&2
    exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "$0: DISPLAY is not set" >&2
    exit 1
fi
folder="${SHOTS_DIR:-.}"
mkdir -p "$folder"
out="$folder/$1.png"
import -window root "$out"
echo "$out"
