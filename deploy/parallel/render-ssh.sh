#!/bin/sh
# Renders the show in PIECES pieces with GNU parallel over ssh: each piece
# renders in the folder REMOTE_DIR on one of the hosts and comes back (rsync)
# into OUT.pieces/ here; then they are joined into OUT here. The piece count
# and the options are checked here first (lumivarre --check). Nothing is
# deleted, here or there: the pieces stay in REMOTE_DIR on the hosts until
# you remove them (which must not be done where REMOTE_DIR is this folder).
# Needs GNU parallel, lumivarre, ffmpeg and rsync here, and on every host
# ssh without a password, lumivarre (with its data), ffmpeg and rsync.
#
# Usage: render-ssh.sh HOSTS OUT [render options]
#   HOSTS: GNU parallel's --sshlogin list, e.g. 2/render1,2/render2 (2 pieces at a time on each)
# Environment: PIECES (16), REMOTE_DIR (lumivarre-render, relative to the
# hosts' home folders), LUMIVARRE (the program, `lumivarre`), LUMIVARRE_DATA
# (a data archive other than the program's own, a path valid here and there),
# PARALLEL_SSH (the ssh command GNU parallel uses, `ssh`).
set -eu
me=render-ssh.sh
hosts=${1:?usage: render-ssh.sh HOSTS OUT [render options]}
out=${2:?usage: render-ssh.sh HOSTS OUT [render options]}
shift 2
pieces=${PIECES:-16}
remote=${REMOTE_DIR:-lumivarre-render}
program=${LUMIVARRE:-lumivarre}
folder=$out.pieces

case $pieces in '' | *[!0-9]*) ok=no ;; *) [ "$pieces" -ge 1 ] 2>/dev/null && ok=yes || ok=no ;; esac
[ "$ok" = yes ] || { echo "$me: PIECES must be a whole number from 1 up, not '$pieces'" >&2; exit 2; }
# The program here checks the options (and that there are no more pieces
# than frames) before any host is asked to render.
command -v "$program" >/dev/null || { echo "$me: $program is not installed here (set LUMIVARRE)" >&2; exit 1; }
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --check \
    --render "$folder/part-$pieces.mkv" --segment "$pieces/$pieces" "$@" >/dev/null

# Every host must be able to render and to send its piece back; without
# rsync, GNU parallel stops at the first --return.
command -v rsync >/dev/null || { echo "render-ssh.sh: rsync is not installed here" >&2; exit 1; }
parallel --nonall --tag -S "$hosts" \
    "for tool in rsync ffmpeg $program; do command -v \$tool >/dev/null || { echo \"\$tool is not on PATH\"; exit 1; }; done" \
    || { echo "render-ssh.sh: a host lacks a tool (above)" >&2; exit 1; }

mkdir -p "$folder"
# --workdir makes and enters REMOTE_DIR on the host; --return copies the
# piece back into this folder. No --cleanup: where REMOTE_DIR is this very
# folder (a shared home), it would delete the piece that just came back.
# -q passes each word as it is; --halt stops the other pieces once one failed.
(cd "$folder" && parallel -q --halt now,fail=1 -S "$hosts" --workdir "$remote" --return "part-{}.mkv" \
    "$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} \
    --render "part-{}.mkv" --segment "{}/$pieces" "$@" ::: $(seq "$pieces"))
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --join "$out" "$folder"/part-*.mkv
