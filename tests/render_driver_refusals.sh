#!/bin/sh
# The program refuses drivers that lack what the show needs: with Mesa told to
# drop an extension, start-up ends with the refusal's caption and text on
# stderr (where headless boxes go) and its exit code, and writes no picture.
# A headless run never ends a refusal with 0 (the live show ends some so): it
# keeps a non-zero code and turns 0 into 1.
# Usage: sh render_driver_refusals.sh BIN DATA SRCDIR
BIN=$1
DATA=$2
. "$3/tests/support/run_limited.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

# expect OVERRIDE CODE TEXT [MODE...]
expect() {
    override=$1 want=$2 text=$3
    shift 3
    [ $# -gt 0 ] || set -- --screenshot 1000 --output "$out/frame.png"
    MESA_EXTENSION_OVERRIDE=$override run_limited 120 "$BIN" --data "$DATA" --resolution 64x48 "$@" \
        >"$out/stdout" 2>"$out/stderr"
    code=$?
    set -- "$override" "$want" "$text"
    got=$(cat "$out/stderr")
    if [ "$code" -ne "$2" ]; then
        echo "FAIL $1: exit code $code, expected $2"; failed=1
    fi
    case "$got" in
        *"$3"*) ;;
        *) echo "FAIL $1: stderr lacks the box"; echo "--- expected:"; echo "$3"; echo "--- got:"; echo "$got"; failed=1 ;;
    esac
    if [ -e "$out/frame.png" ] || [ -e "$out/clip.mp4" ]; then
        echo "FAIL $1: a picture or video was written"; failed=1
    fi
    rm -f "$out/frame.png" "$out/clip.mp4"
}

expect -GL_ARB_vertex_buffer_object 255 "$(printf '%s\n%s' \
    "ERROR: Your graphics card doesn't support the needed extensions." \
    "(GL_ARB_vertex_buffer_object extension was not found)")"

# Mesa also lowers the context to 1.3 here, which the show does not look at.
shadow="$(printf '%s\n%s\n%s' \
    "Error!: Your graphics card doesn't support the needed extensions." \
    "No required OpenGL extensions available. " \
    "[GL_ARB_*]")"
expect -GL_ARB_shadow 1 "$shadow"
expect -GL_ARB_shadow 1 "$shadow" --render "$out/clip.mp4" --from 1000 --to 1100
expect -GL_ARB_shadow 1 "$shadow" --bench --from 1000 --to 1100

# --gl es3 on a driver that gives no OpenGL ES 3.0 context (Mesa told to
# offer ES 2.0 at most): one clear line naming what is missing, exit code 1.
MESA_GLES_VERSION_OVERRIDE=2.0 run_limited 120 "$BIN" --data "$DATA" --resolution 64x48 --gl es3 \
    --screenshot 1000 --output "$out/frame.png" >"$out/stdout" 2>"$out/stderr"
code=$?
[ "$code" -eq 1 ] || { echo "FAIL no ES 3.0: exit code $code, expected 1"; failed=1; }
grep -q "OpenGL ES 3.0 context (--gl es3)" "$out/stderr" ||
    { echo "FAIL no ES 3.0: stderr does not say so"; cat "$out/stderr"; failed=1; }
[ "$(wc -l <"$out/stderr")" -eq 1 ] || { echo "FAIL no ES 3.0: more than one line"; cat "$out/stderr"; failed=1; }
[ ! -e "$out/frame.png" ] || { echo "FAIL no ES 3.0: a picture was written"; failed=1; }

[ "$failed" -eq 0 ] && echo "every refusal as expected"
exit "$failed"
