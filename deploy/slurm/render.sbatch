#!/bin/sh
# One piece of the show per task of a Slurm job array: task K renders piece
# K of N into FOLDER/part-K.mkv (FOLDER on a file system every node shares).
# submit.sh submits it with the join; alone, for pieces K, L, ... of N:
#   sbatch --array=K,L render.sbatch FOLDER N [render options]
# Its output (slurm-JOB_K.out) begins with the piece, its frames and the
# node, so even the log of a piece killed at once says what it was.
# Environment (passed on by sbatch): LUMIVARRE (the program, `lumivarre`),
# LUMIVARRE_DATA (a data archive other than the program's own).
#SBATCH --job-name=lumivarre-piece
#SBATCH --cpus-per-task=4
set -eu
folder=${1:?usage: sbatch --array=1-N render.sbatch FOLDER N [render options]}
n=${2:?usage: sbatch --array=1-N render.sbatch FOLDER N [render options]}
shift 2
k=${SLURM_ARRAY_TASK_ID:?render.sbatch runs as a task of a job array (sbatch --array=...)}
program=${LUMIVARRE:-lumivarre}
echo "lumivarre piece $k of $n on $(hostname), job ${SLURM_ARRAY_JOB_ID:-?}_$k, into $folder/part-$k.mkv, from $(date '+%F %T')"
# Says the piece's frames (and stops here if this node's program refuses the options).
"$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --check --render "$folder/part-$k.mkv" --segment "$k/$n" "$@"
exec "$program" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --render "$folder/part-$k.mkv" --segment "$k/$n" "$@"
