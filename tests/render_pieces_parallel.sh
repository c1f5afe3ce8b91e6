#!/bin/sh
# The README's recipe for GNU parallel on one machine, small: the pieces of a
# render as parallel jobs, then --join; the video holds every frame and the
# sound. Usage: sh render_pieces_parallel.sh BIN DATA SRCDIR
set -u
BIN=$1
DATA=$2

fail() { echo "FAIL: $*"; exit 1; }
parallel --version 2>/dev/null | grep -q 'GNU parallel' || fail "GNU parallel is not installed (make deps installs it)"
command -v ffprobe >/dev/null 2>&1 || fail "ffprobe is not installed (make deps installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir pieces

parallel -j 2 "$BIN" --data "$DATA" --render pieces/part-{}.mkv --segment {}/3 \
    --resolution 64x48 --fps 15 --to 2000 ::: 1 2 3 >log 2>&1 || { cat log; fail "a piece failed"; }
"$BIN" --data "$DATA" --join show.mkv pieces/part-*.mkv >>log 2>&1 || { cat log; fail "--join failed"; }

frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 show.mkv)
[ "$frames" = 30 ] || fail "show.mkv holds $frames frames, not 30"
sound=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 show.mkv)
[ "$sound" = aac ] || fail "show.mkv has no sound track"
echo "3 pieces from GNU parallel joined: 30 frames with sound"
