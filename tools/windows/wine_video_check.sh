#!/bin/sh
# Video output of the Windows program under Wine, checked against the Linux
# program's output with the Linux ffmpeg: a short --render to .mkv with sound
# into a folder whose name has a space and a non-ASCII letter (every frame,
# the sound as long as the range, the decoded frames and sound those of the
# Linux render), a folder of PNG frames (byte for byte the Linux frames),
# --jobs 2 with its join, and the refusal when there is no ffmpeg.exe.
#   tools/windows/wine_video_check.sh BUILD_WINDOWS FFMPEG_EXE [LINUX_BUILD]
# FFMPEG_EXE is a Windows ffmpeg (tools/windows/ffmpeg.sh); ffprobe.exe beside
# it is needed for the join. LINUX_BUILD (default: build/ beside this
# checkout) holds the Linux program and data.pak. Runs inside
# tools/windows/wine_session.sh; exits non-zero on any failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LUMIVARRE_IN_WINE_SESSION:-}" ]; then
  LUMIVARRE_IN_WINE_SESSION=1 exec "$here/wine_session.sh" sh "$0" "$@"
fi
[ $# -ge 2 ] || { echo "usage: $0 BUILD_WINDOWS FFMPEG_EXE [LINUX_BUILD]" >&2; exit 2; }
build=$(cd "$1" && pwd)
ffmpeg_dir=$(cd "$(dirname "$2")" && pwd)
linux=$(cd "${3:-$here/../../build}" && pwd)
for f in "$build/lumivarre.exe" "$ffmpeg_dir/$(basename "$2")" "$linux/lumivarre" "$linux/data.pak"; do
  [ -f "$f" ] || { echo "$0: $f is missing" >&2; exit 1; }
done
passed=0 failed=0
pass() { passed=$((passed + 1)); printf "ok: %s\n" "$1"; }
fail() { failed=$((failed + 1)); printf "FAILED: %s\n" "$1"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumivarre-video.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program with ffmpeg beside it, writing into a folder a user might have.
prog="$work/Lumivarre program"
out="$work/vidéo out"
ref="$work/linux"
mkdir -p "$prog" "$out" "$ref" "$work/bare"
# The program with the DLLs built beside it (glibc's math), as the zip has them.
for f in "$build/lumivarre.exe" "$build"/*.dll; do
  if [ -f "$f" ]; then cp "$f" "$prog/"; cp "$f" "$work/bare/"; fi
done
cp "$ffmpeg_dir/$(basename "$2")" "$prog/ffmpeg.exe"
[ -f "$ffmpeg_dir/ffprobe.exe" ] && cp "$ffmpeg_dir/ffprobe.exe" "$prog/"
w() { winepath -w "$1" 2>/dev/null; }
data=$(w "$linux/data.pak")
range="--from 31000 --to 33000 --fps 30 --resolution 320x240"
frames=60

win() { # PROGRAM_DIR ARGS...: the Windows program; its messages into $work/said
  dir=$1; shift
  wine "$dir/lumivarre.exe" --data "$data" "$@" >"$work/said" 2>&1
}
lin() { SDL_VIDEODRIVER=offscreen "$linux/lumivarre" --data "$linux/data.pak" "$@" >>"$work/linux.log" 2>&1; }
# Each tells what it found, never stopping the script: a broken file is a failure to report.
count() { ffprobe -v error -select_streams "$2" -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" 2>/dev/null || echo none; }
sound_samples() { ffmpeg -v error -i "$1" -map 0:a -f s16le -ac 2 - 2>/dev/null | wc -c | awk '{ print $1 / 4 }'; }
said() { tr -d '\r' <"$work/said" | tail -n 3; }

# The Linux references, from the same archive and options.
# shellcheck disable=SC2086
lin --render "$ref/out.mkv" $range
# shellcheck disable=SC2086
lin --render "$ref/frames/" $range
# shellcheck disable=SC2086
lin --render "$ref/jobs.mkv" $range --jobs 2

# (b) PNG frames (first: the video's check below uses them)
# shellcheck disable=SC2086
if win "$prog" --render "$(w "$out/frames")" $range; then
  (cd "$ref/frames" && md5sum ./*) >"$work/lin.frames"
  (cd "$out/frames" && md5sum ./*) >"$work/win.frames"
  if cmp -s "$work/win.frames" "$work/lin.frames"; then
    pass "frames: the Linux render's, byte for byte ($(wc -l <"$work/win.frames") files)"
  else
    fail "frames: $(diff "$work/lin.frames" "$work/win.frames" | grep -c '^>') of $(wc -l <"$work/lin.frames") files differ from the Linux render's"
  fi
else
  fail "frames: --render failed: $(said)"
fi

# Stream v or a of two videos, decoded by the Linux ffmpeg, the same? FILE1 FILE2 STREAM
# (the checksums only: a video muxed with sound starts its frames a tick later)
stream() { ffmpeg -v error -i "$1" -map "0:$2" -f framemd5 - 2>/dev/null | grep -v '^#' | awk -F', *' '{ print $NF }' || true; }
same_stream() { stream "$1" "$3" >"$work/1.md5"; stream "$2" "$3" >"$work/2.md5"; [ -s "$work/1.md5" ] && cmp -s "$work/1.md5" "$work/2.md5"; }
psnr() { ffmpeg -hide_banner -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 | grep -o 'average:[^ ]*' | tail -n 1; }

# (a) a video with sound
# shellcheck disable=SC2086
if win "$prog" --render "$(w "$out/out.mkv")" $range; then
  got=$(count "$out/out.mkv" v:0)
  [ "$got" = "$frames" ] && pass "video: $frames frames" || fail "video: $got frames, not $frames"
  # The sound runs to the last frame: 2 s at 48000 Hz, up to AAC's last blocks.
  samples=$(sound_samples "$out/out.mkv")
  if [ "$samples" -ge 96000 ] && [ "$samples" -lt 98048 ]; then pass "video: 2 s of sound ($samples samples)"
  else fail "video: $samples samples of sound, not 2 s"; fi
  same_stream "$out/out.mkv" "$ref/out.mkv" a && pass "video: the sound decodes to the Linux render's" ||
    fail "video: the sound differs from the Linux render's"
  if same_stream "$out/out.mkv" "$ref/out.mkv" v; then pass "video: the frames decode to the Linux render's"
  else
    fail "video: the frames differ from the Linux render's ($(psnr "$out/out.mkv" "$ref/out.mkv") dB)"
    # Whether the pipe carried what the program drew: the Linux ffmpeg, given
    # the Windows program's PNG frames as the program gives them (raw RGBA on
    # stdin, the same encoder settings), makes the same video.
    ffmpeg -v error -framerate 30 -i "$out/frames/frame_%06d.png" -f rawvideo -pix_fmt rgba - 2>/dev/null |
      ffmpeg -v error -f rawvideo -pix_fmt rgba -video_size 320x240 -framerate 30/1 -i - -c:v libx264 \
        -preset veryfast -crf 18 -pix_fmt yuv420p -y "$work/again.mkv" 2>/dev/null || true
    same_stream "$out/out.mkv" "$work/again.mkv" v &&
      pass "video: the frames are those the Windows program drew (encoded again on Linux, the same video)" ||
      fail "video: the frames are not those the Windows program drew"
  fi
else
  fail "video: --render failed: $(said)"
fi

# (c) two pieces side by side, joined
# shellcheck disable=SC2086
if win "$prog" --render "$(w "$out/jobs.mkv")" $range --jobs 2; then
  got=$(count "$out/jobs.mkv" v:0)
  [ "$got" = "$frames" ] && pass "--jobs 2: $frames frames joined" || fail "--jobs 2: $got frames, not $frames"
  same_stream "$out/jobs.mkv" "$ref/jobs.mkv" a && pass "--jobs 2: the sound decodes to the Linux render's" ||
    fail "--jobs 2: the sound differs from the Linux render's"
  same_stream "$out/jobs.mkv" "$ref/jobs.mkv" v && pass "--jobs 2: the frames decode to the Linux render's" ||
    fail "--jobs 2: the frames differ from the Linux render's ($(psnr "$out/jobs.mkv" "$ref/jobs.mkv") dB)"
  if ls "$out" | grep -q pieces; then fail "--jobs 2: the pieces' folder was left behind"; fi
else
  fail "--jobs 2 failed: $(said)"
fi

# (d) no ffmpeg.exe on PATH or beside the program
status=0
# shellcheck disable=SC2086
win "$work/bare" --render "$(w "$out/none.mkv")" $range || status=$?
if [ "$status" = 1 ] && grep -q "ffmpeg was not found on PATH or beside this program" "$work/said" && [ ! -e "$out/none.mkv" ]; then
  pass "no ffmpeg.exe: refused before any work, exit code 1"
else
  fail "no ffmpeg.exe: exit code $status, said: $(said)"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
