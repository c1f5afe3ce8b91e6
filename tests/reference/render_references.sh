#!/bin/sh
# Renders every moment listed in tests/reference/*.list to tests/reference/<name>.png,
# all moments of a list from one run of the program.
# Usage: render_references.sh BIN DATA [NAME_PREFIX]
set -eu
bin=$1
data=$2
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
flags=$(cat "$here/flags")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
for list in "$here"/*.list; do
    [ -e "$list" ] || continue
    moments=""
    pairs=""
    while read -r name ms rest; do
        case "$name" in ''|'#'*) continue ;; esac
        case "$name" in "$only"*) ;; *) continue ;; esac
        ms=$(echo "$ms" | sed 's/^0*\(.\)/\1/')
        case ",$moments," in *",$ms,"*) ;; *) moments="$moments${moments:+,}$ms" ;; esac
        pairs="$pairs $name:$ms"
    done < "$list"
    [ -n "$moments" ] || continue
    rm -rf "$work/out" && mkdir "$work/out"
    # One moment is written to a file, several into a folder named by moment.
    case "$moments" in
        *,*) output="$work/out" ;;
        *) output="$work/out/$(printf %06d "$moments").png" ;;
    esac
    # shellcheck disable=SC2086
    "$bin" --data "$data" --screenshot "$moments" --output "$output" $flags
    for pair in $pairs; do
        name=${pair%%:*}
        ms=${pair#*:}
        cp "$work/out/$(printf %06d "$ms").png" "$here/$name.png"
        echo "$name.png ($ms ms)"
        count=$((count + 1))
    done
done
echo "$count reference pictures written to $here"
