#!/bin/sh
# Submits a render of the show to Slurm: N pieces as one job array into
# OUT.pieces/ (made here first: a task cannot write into a folder that does
# not exist), and the join into OUT, which runs only once every piece has
# succeeded (afterok on the whole array). Run it from a folder every node
# shares. Before anything is made or submitted it checks N, ONLY, the render
# options (lumivarre --check) and the CPUs a piece asks for against the
# partition's nodes; a refusal is one line and exit code 2.
#
# Usage: submit.sh OUT N [render options, e.g. --resolution 3840x2160 --fps 60]
# Environment: ONLY=K,L (or K-L) submits only those pieces, and the join
# again: the way to render again pieces that failed, with the same OUT, N and
# options. It may be given while the first array still runs: the new join
# waits for every job of the render still in the queue, and replaces the
# join still waiting there, so exactly one join makes the video.
# CPUS_PER_PIECE (4; fitted to the largest node of the partition when not
# given, refused when given and no node has that many). SBATCH_PARTITION, as
# for sbatch. LUMIVARRE and LUMIVARRE_DATA are passed on to the jobs (see
# render.sbatch). The job ids are kept in OUT.pieces/jobs.
set -eu
me=submit.sh
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: submit.sh OUT N [render options]}
n=${2:?usage: submit.sh OUT N [render options]}
shift 2
folder=$out.pieces
program=${LUMIVARRE:-lumivarre}
only=${ONLY:-}

refuse() {
    echo "$me: $*" >&2
    exit 2
}
is_whole() { case $1 in '' | *[!0-9]*) return 1 ;; *) [ "$1" -ge 1 ] 2>/dev/null ;; esac; }

is_whole "$n" || refuse "N must be a whole number from 1 up, not '$n'"
# ONLY as single pieces, one per word.
only_pieces=
for part in $(echo "$only" | tr ',' ' '); do
    lo=${part%%-*}
    hi=${part#*-}
    { is_whole "$lo" && is_whole "$hi" && [ "$lo" -le "$hi" ]; } || refuse "ONLY must name pieces as K,L or K-L, not '$only'"
    [ "$hi" -le "$n" ] || refuse "ONLY=$only names a piece above $n"
    only_pieces="$only_pieces $(seq "$lo" "$hi" | tr '\n' ' ')"
done
[ -z "$only" ] || [ -n "$only_pieces" ] || refuse "ONLY must name pieces as K,L or K-L, not '$only'"

command -v "$program" >/dev/null || { echo "$me: $program is not installed here (set LUMIVARRE)" >&2; exit 1; }
# The last piece's command, checked here: every option, and no more pieces than frames.
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --check \
    --render "$folder/part-$n.mkv" --segment "$n/$n" "$@" >/dev/null || exit 2

# A piece asks for CPUS_PER_PIECE CPUs; a request no node of the partition
# can meet would pend for ever.
cpus=${CPUS_PER_PIECE:-4}
is_whole "$cpus" || refuse "CPUS_PER_PIECE must be a whole number from 1 up, not '$cpus'"
partition=${SBATCH_PARTITION:-$(sinfo -h -o '%P' | sed -n 's/\*$//p' | head -n 1)}
[ -n "$partition" ] || refuse "Slurm names no default partition (sinfo); give one with SBATCH_PARTITION"
most=$(sinfo -h -N -p "$partition" -o '%c' 2>/dev/null | sort -n | tail -n 1)
is_whole "$most" || refuse "partition '$partition' has no nodes (sinfo -p $partition)"
if [ "$cpus" -gt "$most" ]; then
    [ -z "${CPUS_PER_PIECE:-}" ] || refuse "CPUS_PER_PIECE=$cpus, but the nodes of partition $partition have at most $most CPUs"
    echo "$me: the nodes of partition $partition have at most $most CPUs: each piece asks for $most" >&2
    cpus=$most
fi

# Jobs of earlier submissions still in the queue: a re-run's join waits for
# them, and their joins still waiting are replaced by the new one.
waits=
stale_joins=
if [ -f "$folder/jobs" ]; then
    while read -r kind id; do
        queued=$(squeue -h -r --jobs="$id" --states=PD,CF,R,S,ST,CG,RQ,RH,RF,RS,SO -o '%K %T' 2>/dev/null) || continue
        [ -n "$queued" ] || continue
        [ -n "$only" ] || refuse "job $id of an earlier submission into $folder is still $(echo "$queued" | awk '{ print $2 }' | sort -u | tr '\n' ' ')(squeue -j $id): wait for it, or cancel it (scancel $id)"
        if [ "$kind" = pieces ]; then
            for k in $only_pieces; do
                ! echo "$queued" | awk '{ print $1 }' | grep -qx "$k" ||
                    refuse "piece $k is still in the queue as job ${id}_$k: wait for it to end, or cancel it (scancel ${id}_$k), then submit it again"
            done
            waits="$waits:$id"
        elif echo "$queued" | grep -q PENDING; then
            stale_joins="$stale_joins $id"
        else
            waits="$waits:$id"
        fi
    done <"$folder/jobs"
fi

made=
[ -d "$folder" ] || made=yes
mkdir -p "$folder"
array=$(sbatch --parsable --cpus-per-task="$cpus" --array="${only:-1-$n}" "$here/render.sbatch" "$folder" "$n" "$@") ||
    { [ -z "$made" ] || rm -rf "$folder"; exit 1; }
array=${array%%;*}
join=$(sbatch --parsable --dependency="afterok:$array${waits:+,afterany$waits}" --kill-on-invalid-dep=yes \
    "$here/join.sbatch" "$out" "$folder") ||
    { scancel "$array"; echo "$me: the join could not be submitted; the pieces (job $array) are cancelled" >&2; exit 1; }
join=${join%%;*}
for id in $stale_joins; do scancel "$id"; done
printf 'pieces %s\njoin %s\n' "$array" "$join" >>"$folder/jobs"
echo "pieces: job array $array; join: job $join${stale_joins:+ (replaces job$stale_joins)}"
