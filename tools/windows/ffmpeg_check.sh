#!/bin/sh
# Smoke check of the cross-built ffmpeg.exe and ffprobe.exe (tools/windows/ffmpeg.sh)
# under Wine, with the arguments the program gives them: 48 raw RGBA frames
# on stdin and a second of raw sound from a file or from a named pipe, into
# .mkv and .mp4; a probe of the result with ffprobe.exe; pieces joined with
# the concat demuxer. The Linux ffprobe judges what was written.
#   tools/windows/ffmpeg_check.sh [FFMPEG_EXE]  (default: ffmpeg.sh builds or finds it)
# Runs inside tools/windows/wine_session.sh; exits non-zero on any failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LUMIVARRE_IN_WINE_SESSION:-}" ]; then
  # Built before the session starts, so no X server waits on a compile.
  exe=${1:-$(sh "$here/ffmpeg.sh" | tail -n 1)}
  [ -f "$exe" ] || { echo "$0: no ffmpeg.exe at '$exe'" >&2; exit 1; }
  command -v ffprobe >/dev/null || { echo "$0: the Linux ffprobe is missing (Debian's ffmpeg package)" >&2; exit 1; }
  LUMIVARRE_IN_WINE_SESSION=1 exec "$here/wine_session.sh" sh "$0" "$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
fi
ffmpeg=$1
ffprobe_exe=$(dirname "$ffmpeg")/ffprobe.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/lumivarre-ffmpeg-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# 48 frames of 64x48 RGBA that change from frame to frame, and one second of
# a stereo tone, raw and as WAV.
python3 - <<'EOF'
import math, struct, wave
with open("frames.rgba", "wb") as f:
    for n in range(48):
        f.write(bytes((x * 4 + n) & 255 if c == 0 else (y * 5) & 255 if c == 1 else (n * 5) & 255 if c == 2 else 255
                      for y in range(48) for x in range(64) for c in range(4)))
pcm = b"".join(struct.pack("<hh", s, -s) for s in (int(8000 * math.sin(i * 2 * math.pi * 440 / 48000)) for i in range(48000)))
open("sound.s16", "wb").write(pcm)
with wave.open("sound.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000); w.writeframes(pcm)
EOF

# The video writer's command line for OUT with the sound from SOUND.
writer_args() {  # out, sound
  args="-hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -video_size 64x48 -framerate 24/1"
  args="$args -thread_queue_size 64 -i pipe:0 -f s16le -ar 48000 -ac 2 -probesize 32 -analyzeduration 100000"
  args="$args -thread_queue_size 1024 -i $2 -map 0:v -map 1:a -c:v libx264 -preset veryfast -crf 18"
  args="$args -pix_fmt yuv420p -c:a aac -b:a 192k"
  case $1 in *.mp4|*.mov) args="$args -movflags +faststart" ;; esac
  printf '%s\n' "$args -metadata comment=lumivarre-check $1"
}

# What the Linux ffprobe finds in $1: frames of the video, codecs, AAC
# packets (48 for a second of sound: 1024 samples each, one of them priming), comment.
describe() {
  v=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames \
    -of default=noprint_wrappers=1:nokey=1 "$1" | tr '\n' ' ')
  a=$(ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,nb_read_packets \
    -of default=noprint_wrappers=1:nokey=1 "$1" | tr '\n' ' ')
  c=$(ffprobe -v error -show_entries format_tags=comment -of default=noprint_wrappers=1:nokey=1 "$1")
  echo "video: ${v% } audio: ${a% } comment: $c"
}
expect() {  # what, file, expected description
  got=$(describe "$2" 2>&1 || true)
  if [ "$got" = "$3" ]; then pass "$1"; else fail "$1: got '$got', expected '$3'"; fi
}

made="video: h264 48 audio: aac 48000 2 48 comment: lumivarre-check"
# Sound from a regular file, into Matroska.
# shellcheck disable=SC2046
if timeout 120 wine "$ffmpeg" $(writer_args out.mkv sound.s16) <frames.rgba; then
  expect "mkv with sound from a file" out.mkv "$made"
else
  fail "ffmpeg.exe writing out.mkv"
fi

# Sound through \\.\pipe\NAME, opened by ffmpeg's file protocol, as the
# Windows program passes it; MP4 with its index moved to the front.
x86_64-w64-mingw32-gcc-posix -O2 -s -o pipe_feed.exe "$here/../../tests/windows/pipe_feed.c"
pipe_name=lumivarre-check-$$
if timeout 120 wine ./pipe_feed.exe "$pipe_name" sound.s16 \
    "\"$(winepath -w "$ffmpeg")\" $(writer_args out.mp4 "\\\\.\\pipe\\$pipe_name")" <frames.rgba; then
  expect "mp4 with sound from a named pipe" out.mp4 "$made"
  # faststart: the index (moov) comes before the media data (mdat).
  if python3 -c 'import sys; d = open("out.mp4", "rb").read(); sys.exit(not 0 < d.find(b"moov") < d.find(b"mdat"))'; then
    pass "mp4 index at the front"
  else
    fail "mp4 index is not before the media data"
  fi
else
  fail "ffmpeg.exe writing out.mp4 with sound from a named pipe"
fi

# ffprobe.exe as the program asks it about a piece: the same answer as the
# Linux ffprobe's.
set -- -v error -select_streams v:0 -count_packets -show_entries \
  stream=codec_name,nb_read_packets:format_tags=comment -of default=noprint_wrappers=1 out.mkv
got=$(timeout 60 wine "$ffprobe_exe" "$@" | tr -d '\r' | tr '\n' ' ')
want=$(ffprobe "$@" | tr '\n' ' ')
case $want in
  *nb_read_packets=48*lumivarre-check*)
    if [ "$got" = "$want" ]; then pass "ffprobe.exe reads a piece"; else fail "ffprobe.exe gave '$got', the Linux one '$want'"; fi ;;
  *) fail "the Linux ffprobe gave '$want'" ;;
esac

# Joining two pieces: concat demuxer, the video copied, the sound from a WAV
# (the pieces' tags stay behind, as with the Linux ffmpeg).
printf "file 'out.mkv'\nfile 'out.mkv'\n" >pieces.txt
if timeout 120 wine "$ffmpeg" -hide_banner -loglevel error -y -f concat -safe 0 -i pieces.txt -i sound.wav \
    -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k joined.mkv; then
  expect "two pieces joined" joined.mkv "video: h264 96 audio: aac 48000 2 48 comment: "
else
  fail "ffmpeg.exe joining pieces"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
