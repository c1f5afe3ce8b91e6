#!/bin/sh
# Renders the show in PIECES pieces with GNU parallel on this machine, JOBS at
# a time, into OUT.pieces/ beside OUT, then joins them into OUT.
# Needs GNU parallel, lumivarre and ffmpeg.
#
# Usage: render-here.sh OUT [render options, e.g. --resolution 3840x2160 --fps 60]
# Environment: PIECES (16), JOBS (4), LUMIVARRE (the program, `lumivarre`),
# LUMIVARRE_DATA (a data archive other than the program's own).
set -eu
out=${1:?usage: render-here.sh OUT [render options]}
shift
pieces=${PIECES:-16}
jobs=${JOBS:-4}
program=${LUMIVARRE:-lumivarre}
folder=$out.pieces

mkdir -p "$folder"
# -q passes each word as it is (no shell between); --halt stops the other
# pieces once one failed, as the join would refuse them anyway.
parallel -q --halt now,fail=1 -j "$jobs" \
    "$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} \
    --render "$folder/part-{}.mkv" --segment "{}/$pieces" "$@" ::: $(seq "$pieces")
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --join "$out" "$folder"/part-*.mkv
