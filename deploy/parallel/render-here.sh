#!/bin/sh
# Renders the show in PIECES pieces with GNU parallel on this machine, JOBS at
# a time, into OUT.pieces/ beside OUT, then joins them into OUT. The piece
# count and the render options are checked first (lumivarre --check), so a
# mistake is one line here, before any folder or piece is made.
# Needs GNU parallel, lumivarre and ffmpeg.
#
# Usage: render-here.sh OUT [render options, e.g. --resolution 3840x2160 --fps 60]
# Environment: PIECES (16), JOBS (4), LUMIVARRE (the program, `lumivarre`),
# LUMIVARRE_DATA (a data archive other than the program's own).
set -eu
me=render-here.sh
out=${1:?usage: render-here.sh OUT [render options]}
shift
pieces=${PIECES:-16}
jobs=${JOBS:-4}
program=${LUMIVARRE:-lumivarre}
folder=$out.pieces

whole_number() {
    case $2 in '' | *[!0-9]*) ;; *) [ "$2" -ge 1 ] 2>/dev/null && return 0 ;; esac
    echo "$me: $1 must be a whole number from 1 up, not '$2'" >&2
    exit 2
}
whole_number PIECES "$pieces"
whole_number JOBS "$jobs"
command -v "$program" >/dev/null || { echo "$me: $program is not installed (set LUMIVARRE)" >&2; exit 1; }
# The last piece's command, checked: every option, and no more pieces than frames.
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --check \
    --render "$folder/part-$pieces.mkv" --segment "$pieces/$pieces" "$@" >/dev/null

mkdir -p "$folder"
# -q passes each word as it is (no shell between); --halt stops the other
# pieces once one failed, as the join would refuse them anyway.
parallel -q --halt now,fail=1 -j "$jobs" \
    "$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} \
    --render "$folder/part-{}.mkv" --segment "{}/$pieces" "$@" ::: $(seq "$pieces")
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --join "$out" "$folder"/part-*.mkv
