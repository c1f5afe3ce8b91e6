#!/bin/sh
# The README's recipe for GNU parallel on one machine, deploy/parallel/render-here.sh,
# small: bad input refused before anything is made, then the pieces of a
# render as parallel jobs and --join; the video holds every frame and the sound. Usage: sh render_pieces_parallel.sh BIN DATA SRCDIR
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

# A piece count that is no whole number from 1 up, or more pieces than
# frames, or an option the program does not know: one line, exit code 2, no
# folder made.
for bad in "PIECES=0" "PIECES=-2" "PIECES=three" "PIECES=31" "JOBS=0" "PIECES=3 --bogus"; do
    extra=
    case $bad in *--bogus) extra=--bogus ;; esac
    # shellcheck disable=SC2086
    run_limited 60 env ${bad% --bogus} LUMIVARRE="$BIN" LUMIVARRE_DATA="$DATA" sh "$SRC/deploy/parallel/render-here.sh" bad.mkv \
        --resolution 64x48 --fps 15 --to 2000 ${extra:+"$extra"} >out 2>err
    rc=$?
    [ "$rc" = 2 ] || { cat err; fail "render-here.sh with $bad ended $rc, not 2"; }
    [ "$(wc -l <err)" = 1 ] || { cat err; fail "render-here.sh with $bad said more than one line"; }
    [ ! -e bad.mkv.pieces ] || fail "render-here.sh with $bad made a folder"
done

PIECES=3 JOBS=2 LUMIVARRE="$BIN" LUMIVARRE_DATA="$DATA" run_limited 300 sh "$SRC/deploy/parallel/render-here.sh" show.mkv \
    --resolution 64x48 --fps 15 --to 2000 >log 2>&1 || { cat log; fail "render-here.sh failed"; }

frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 show.mkv)
[ "$frames" = 30 ] || fail "show.mkv holds $frames frames, not 30"
sound=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 show.mkv)
[ "$sound" = aac ] || fail "show.mkv has no sound track"
echo "3 pieces from GNU parallel joined: 30 frames with sound"
