#!/bin/sh
# Submits a render of the show to Slurm: N pieces as one job array into
# OUT.pieces/ (made here first: a task cannot write into a folder that does
# not exist), and the join into OUT, which runs only once every piece has
# succeeded (afterok on the whole array) and is cancelled at once when one
# fails, instead of waiting for ever. Run it from a folder every node shares.
#
# Usage: submit.sh OUT N [render options, e.g. --resolution 3840x2160 --fps 60]
# Environment: ONLY=K,L submits only pieces K, L, ... (and the join again):
# the way to render again pieces that failed, with the same OUT, N and options.
# LUMIVARRE and LUMIVARRE_DATA are passed on to the jobs (see render.sbatch).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: submit.sh OUT N [render options]}
n=${2:?usage: submit.sh OUT N [render options]}
shift 2
folder=$out.pieces

mkdir -p "$folder"
array=$(sbatch --parsable --array="${ONLY:-1-$n}" "$here/render.sbatch" "$folder" "$n" "$@")
array=${array%%;*}
join=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes "$here/join.sbatch" "$out" "$folder")
join=${join%%;*}
echo "pieces: job array $array; join: job $join"
