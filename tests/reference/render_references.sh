#!/bin/sh
# Renders every moment listed in tests/reference/*.list to tests/reference/<name>.png.
# Usage: render_references.sh BIN DATA [NAME_PREFIX]
set -eu
bin=$1
data=$2
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
flags=$(cat "$here/flags")
count=0
for list in "$here"/*.list; do
    [ -e "$list" ] || continue
    while read -r name ms rest; do
        case "$name" in ''|'#'*) continue ;; esac
        case "$name" in "$only"*) ;; *) continue ;; esac
        # shellcheck disable=SC2086
        "$bin" --data "$data" --screenshot "$ms" --output "$here/$name.png" $flags
        echo "$name.png ($ms ms)"
        count=$((count + 1))
    done < "$list"
done
echo "$count reference pictures written to $here"
