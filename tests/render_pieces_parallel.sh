#!/bin/sh
# The README's recipe for GNU parallel on one machine, deploy/parallel/render-here.sh,
# small: the pieces of a render as parallel jobs, then --join; the video holds
# every frame and the sound. Usage: sh render_pieces_parallel.sh BIN DATA SRCDIR
set -u
BIN=$(realpath "$1")
DATA=$(realpath "$2")
SRC=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }
parallel --version 2>/dev/null | grep -q 'GNU parallel' || fail "GNU parallel is not installed (make deps installs it)"
command -v ffprobe >/dev/null 2>&1 || fail "ffprobe is not installed (make deps installs it)"

. "$SRC/tests/support/run_limited.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

PIECES=3 JOBS=2 LUMIVARRE="$BIN" LUMIVARRE_DATA="$DATA" run_limited 300 sh "$SRC/deploy/parallel/render-here.sh" show.mkv \
    --resolution 64x48 --fps 15 --to 2000 >log 2>&1 || { cat log; fail "render-here.sh failed"; }

frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 show.mkv)
[ "$frames" = 30 ] || fail "show.mkv holds $frames frames, not 30"
sound=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 show.mkv)
[ "$sound" = aac ] || fail "show.mkv has no sound track"
echo "3 pieces from GNU parallel joined: 30 frames with sound"
