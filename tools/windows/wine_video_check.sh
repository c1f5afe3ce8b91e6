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
cp "$build/lumivarre.exe" "$prog/"
cp "$ffmpeg_dir/$(basename "$2")" "$prog/ffmpeg.exe"
[ -f "$ffmpeg_dir/ffprobe.exe" ] && cp "$ffmpeg_dir/ffprobe.exe" "$prog/"
cp "$build/lumivarre.exe" "$work/bare/"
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
decoded() { ffmpeg -v error -i "$1" -map 0 -f framemd5 - 2>&1 | grep -v '^#' || true; }
count() { ffprobe -v error -select_streams "$2" -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" 2>/dev/null || echo none; }
sound_samples() { ffmpeg -v error -i "$1" -map 0:a -f s16le -ac 2 - 2>/dev/null | wc -c | awk '{ print $1 / 4 }'; }
said() { tr -d '\r' <"$work/said" | tail -n 3; }

# The Linux references, from the same archive and options.
# shellcheck disable=SC2086
lin --render "$ref/out.mkv" $range
# shellcheck disable=SC2086
lin --render "$ref/frames/" --from 31000 --to 31500 --fps 30 --resolution 320x240
# shellcheck disable=SC2086
lin --render "$ref/jobs.mkv" $range --jobs 2

# (a) a video with sound
# shellcheck disable=SC2086
if win "$prog" --render "$(w "$out/out.mkv")" $range; then
  got=$(count "$out/out.mkv" v:0)
  [ "$got" = "$frames" ] && pass "video: $frames frames" || fail "video: $got frames, not $frames"
  # The sound runs to the last frame: 2 s at 48000 Hz, give or take the
  # encoder's last block.
  samples=$(sound_samples "$out/out.mkv")
  if [ "$samples" -ge 96000 ] && [ "$samples" -lt 97024 ]; then pass "video: sound of the range ($samples samples)"
  else fail "video: $samples samples of sound, not 2 s"; fi
  decoded "$out/out.mkv" >"$work/win.md5"
  decoded "$ref/out.mkv" >"$work/lin.md5"
  if cmp -s "$work/win.md5" "$work/lin.md5"; then pass "video: decoded frames and sound those of the Linux render"
  else
    vwin=$(ffprobe -v error -show_entries format_tags=encoder -of csv=p=0 "$out/out.mkv" 2>/dev/null || true)
    vlin=$(ffprobe -v error -show_entries format_tags=encoder -of csv=p=0 "$ref/out.mkv" 2>/dev/null || true)
    fail "video: decoded output differs from the Linux render (Windows $vwin, Linux $vlin)"
  fi
else
  fail "video: --render failed: $(said)"
fi

# (b) PNG frames
if win "$prog" --render "$(w "$out/frames")" --from 31000 --to 31500 --fps 30 --resolution 320x240; then
  if (cd "$ref/frames" && md5sum ./*) >"$work/lin.frames" && (cd "$out/frames" && md5sum ./*) >"$work/win.frames" &&
    cmp -s "$work/win.frames" "$work/lin.frames"; then
    pass "frames: the Linux render's, byte for byte ($(wc -l <"$work/win.frames") files)"
  else
    fail "frames differ from the Linux render's: $(diff "$work/lin.frames" "$work/win.frames" | head -n 4 | tr '\n' ' ')"
  fi
else
  fail "frames: --render failed: $(said)"
fi

# (c) two pieces side by side, joined
# shellcheck disable=SC2086
if win "$prog" --render "$(w "$out/jobs.mkv")" $range --jobs 2; then
  decoded "$out/jobs.mkv" >"$work/win.md5"
  decoded "$ref/jobs.mkv" >"$work/lin.md5"
  if cmp -s "$work/win.md5" "$work/lin.md5"; then pass "--jobs 2: joined, decoded as the Linux --jobs 2 render"
  else fail "--jobs 2: decoded output differs from the Linux --jobs 2 render"; fi
  ls "$out" | grep -q pieces && fail "--jobs 2: the pieces' folder was left behind" || true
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
