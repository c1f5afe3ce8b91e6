#!/bin/sh
# The program refuses drivers that lack what the show needs: with Mesa told to
# drop an extension, start-up ends with the refusal's caption and text on
# stderr (where headless boxes go) and its exit code, and writes no picture.
# Usage: sh render_driver_refusals.sh BIN DATA SRCDIR
BIN=$1
DATA=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

# expect OVERRIDE CODE TEXT
expect() {
    MESA_EXTENSION_OVERRIDE=$1 "$BIN" --data "$DATA" --screenshot 1000 --output "$out/frame.png" \
        >"$out/stdout" 2>"$out/stderr"
    code=$?
    got=$(cat "$out/stderr")
    if [ "$code" -ne "$2" ]; then
        echo "FAIL $1: exit code $code, expected $2"; failed=1
    fi
    case "$got" in
        *"$3"*) ;;
        *) echo "FAIL $1: stderr lacks the box"; echo "--- expected:"; echo "$3"; echo "--- got:"; echo "$got"; failed=1 ;;
    esac
    if [ -e "$out/frame.png" ]; then
        echo "FAIL $1: a picture was written"; failed=1
    fi
    rm -f "$out/frame.png"
}

expect -GL_ARB_vertex_buffer_object 255 "$(printf '%s\n%s' \
    "ERROR: Your graphics card doesn't support the needed extensions." \
    "(GL_ARB_vertex_buffer_object extension was not found)")"

# Mesa also lowers the context to 1.3 here, which the show does not look at.
expect -GL_ARB_shadow 0 "$(printf '%s\n%s\n%s' \
    "Error!: Your graphics card doesn't support the needed extensions." \
    "No required OpenGL extensions available. " \
    "[GL_ARB_*]")"

[ "$failed" -eq 0 ] && echo "both refusals as expected"
exit "$failed"
