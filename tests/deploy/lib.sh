# Shared by the tests of the render recipes in deploy/: the small render they
# all make, and the checks of a joined video against the same range rendered
# in one go. Sourced by sh; BIN and DATA are absolute paths set by the caller.
# Pieces of this range last no whole number of milliseconds (3 pieces of 40
# frames at 30 fps), which a join must still place exactly.

# A few seconds of a busy passage, small. --crf 0 (lossless H.264) makes the
# decoded frames of a joined video those of the unsplit render exactly.
RANGE_OPTIONS="--from 60000 --to 64000 --fps 30 --resolution 192x108 --crf 0"
RANGE_FRAMES=120

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A port nobody listens on now, on 127.0.0.1.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $2 seconds for the command $1 (a shell string) to succeed.
wait_for() {
    tries=$(($2 * 10))
    while ! eval "$1" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

video_frames() {
    ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}
# Every frame's timestamp, in order: a join must put each where the unsplit render has it.
frame_times() { ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 "$1" | sort -n | md5sum; }
decoded_pictures() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6 | md5sum; }
decoded_sound() { ffmpeg -v error -i "$1" -map 0:a -f md5 -; }
sound_samples() { ffmpeg -v error -i "$1" -map 0:a -f s16le -ac 1 - | wc -c | awk '{ print $1 / 2 }'; }

# The range rendered in one go, once per test: what a joined video must equal.
render_unsplit() {
    # shellcheck disable=SC2086
    "$BIN" --data "$DATA" --render "$1" $RANGE_OPTIONS >"$1.log" 2>&1 || { cat "$1.log"; fail "the unsplit render failed"; }
}

# A joined video holds every frame of the range, the same pictures as the
# unsplit render and its sound, sample for sample.
check_joined() {
    joined=$1
    whole=$2
    [ -s "$joined" ] || fail "$joined was not written"
    frames=$(video_frames "$joined")
    [ "$frames" = "$RANGE_FRAMES" ] || fail "$joined holds $frames frames, not $RANGE_FRAMES"
    [ "$(frame_times "$joined")" = "$(frame_times "$whole")" ] ||
        fail "$joined: the frames' timestamps differ from the unsplit render's"
    [ "$(decoded_pictures "$joined")" = "$(decoded_pictures "$whole")" ] ||
        fail "$joined: the decoded frames differ from the unsplit render's"
    samples=$(sound_samples "$joined")
    [ "$samples" -ge $((RANGE_FRAMES * 48000 / 30)) ] || fail "$joined holds $samples samples of sound, not the whole range"
    [ "$(decoded_sound "$joined")" = "$(decoded_sound "$whole")" ] ||
        fail "$joined: the sound differs from the unsplit render's"
    echo "$joined: $frames frames at the unsplit render's times, its pictures and its $samples samples of sound"
}
