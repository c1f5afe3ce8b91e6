#!/bin/sh
# The whole show, frame by frame: renders it headless at 64x48 and compares the
# decoded pixels of every 10th frame with frames.md5 beside this script, then
# renders every reference moment (tests/reference/*.list) and requires its
# pixels to equal the stored picture exactly. Pixels are hashed after decoding
# (ffmpeg's framemd5 of rgb24), so how a PNG is compressed does not matter.
# Takes minutes; `make fullshow` runs it, `make test` does not.
#
# Usage: full_show.sh check  BIN DATA   every 10th frame and every reference
#        full_show.sh frames BIN DATA   only the frames
#        full_show.sh references BIN DATA   only the references
#        full_show.sh record BIN DATA   render and rewrite frames.md5 (only
#                                       after a change of picture that is meant)
#        full_show.sh hash DIR          print the list for rendered frames in DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
refdir="$here/../reference"
list="$here/frames.md5"
FLAGS="--resolution 64x48 --aspect 4:3 --fps 60 --fsaa 2 --mute"
STEP=10
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

usage() {
    sed -n '9,14p' "$0" | sed 's/^# //' >&2
    exit 2
}

# The decoded-pixel hash of every STEP-th frame_NNNNNN.png in $1, one
# `frame md5` line each, frame numbers in six digits.
hash_frames() {
    ffmpeg -nostdin -v error -framerate 60 -start_number 0 -i "$1/frame_%06d.png" \
        -vf "select=not(mod(n\\,$STEP))" -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - |
        awk -F', *' '!/^#/ { printf "%06d %s\n", $2, $6 }'
}

pixels_md5() {
    ffmpeg -nostdin -v error -i "$1" -pix_fmt rgb24 -f framemd5 - | awk -F', *' '!/^#/ { print $6 }'
}

render_show() {
    # shellcheck disable=SC2086
    if ! nice "$1" --data "$2" --render "$3/" $FLAGS >"$3.log" 2>&1; then
        echo "FAIL: the render did not finish:"; tail -5 "$3.log"
        return 1
    fi
}

check_frames() {
    render_show "$1" "$2" "$work/frames" || return 1
    hash_frames "$work/frames" >"$work/got.md5"
    if [ ! -s "$list" ]; then
        echo "FAIL: $list is missing or empty"; return 1
    fi
    if cmp -s "$list" "$work/got.md5"; then
        echo "frames: all $(wc -l <"$list") match"
        return 0
    fi
    echo "FAIL: frames differ from $list (frame, ms of music):"
    diff "$list" "$work/got.md5" | awk '/^[<>]/ { print $2 }' | sort -u | head -20 |
        awk '{ printf "  %s  %d ms\n", $1, int($1 * 1000 / 60 + 0.5) }'
    echo "  ($(diff "$list" "$work/got.md5" | grep -c '^>') frames of $(wc -l <"$list") differ or are extra)"
    return 1
}

check_references() {
    flags=$(cat "$refdir/flags")
    bad=0
    count=0
    for l in "$refdir"/*.list; do
        while read -r name ms rest; do
            case "$name" in ''|'#'*) continue ;; esac
            # shellcheck disable=SC2086
            if ! nice "$1" --data "$2" --screenshot "$ms" --output "$work/$name.png" $flags </dev/null >"$work/$name.log" 2>&1; then
                echo "FAIL: $name at $ms ms: the screenshot failed"; bad=1; continue
            fi
            count=$((count + 1))
            if [ "$(pixels_md5 "$work/$name.png")" != "$(pixels_md5 "$refdir/$name.png")" ]; then
                echo "FAIL: $name at $ms ms differs from tests/reference/$name.png"; bad=1
            fi
        done <"$l"
    done
    [ "$bad" = 0 ] && echo "references: all $count match exactly"
    return "$bad"
}

mode=${1:-}
case "$mode" in
    hash) [ $# -eq 2 ] || usage; hash_frames "$2"; exit ;;
    check|frames|references|record) [ $# -eq 3 ] || usage ;;
    *) usage ;;
esac
bin=$2
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

case "$mode" in
    record)
        render_show "$bin" "$data" "$work/frames" || exit 1
        hash_frames "$work/frames" >"$list"
        echo "wrote $list ($(wc -l <"$list") frames)"
        ;;
    frames) check_frames "$bin" "$data" ;;
    references) check_references "$bin" "$data" ;;
    check)
        status=0
        check_frames "$bin" "$data" || status=1
        check_references "$bin" "$data" || status=1
        exit "$status"
        ;;
esac
