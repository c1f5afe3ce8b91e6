#!/bin/sh
# One piece of the show per task of a Slurm job array: task K renders piece
# K of N into FOLDER/part-K.mkv (FOLDER on a file system every node shares).
# submit.sh submits it with the join; alone, for pieces K, L, ... of N:
#   sbatch --array=K,L render.sbatch FOLDER N [render options]
# Environment (passed on by sbatch): LUMIVARRE (the program, `lumivarre`),
# LUMIVARRE_DATA (a data archive other than the program's own).
#SBATCH --job-name=lumivarre-piece
#SBATCH --cpus-per-task=4
set -eu
folder=${1:?usage: sbatch --array=1-N render.sbatch FOLDER N [render options]}
n=${2:?usage: sbatch --array=1-N render.sbatch FOLDER N [render options]}
shift 2
k=${SLURM_ARRAY_TASK_ID:?render.sbatch runs as a task of a job array (sbatch --array=...)}
exec "${LUMIVARRE:-lumivarre}" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} \
    --render "$folder/part-$k.mkv" --segment "$k/$n" "$@"
