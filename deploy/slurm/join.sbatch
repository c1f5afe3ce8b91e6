#!/bin/sh
# Joins the N pieces in FOLDER into OUT, with the sound of the whole range.
# submit.sh submits it to start only once every piece has succeeded.
#   sbatch join.sbatch OUT FOLDER
# Environment (passed on by sbatch): LUMIVARRE, LUMIVARRE_DATA as for render.sbatch.
#SBATCH --job-name=lumivarre-join
#SBATCH --cpus-per-task=1
set -eu
out=${1:?usage: sbatch join.sbatch OUT FOLDER}
folder=${2:?usage: sbatch join.sbatch OUT FOLDER}
echo "lumivarre join of $folder into $out on $(hostname), job ${SLURM_JOB_ID:-?}, from $(date '+%F %T')"
exec "${LUMIVARRE:-lumivarre}" ${LUMIVARRE_DATA:+--data "$LUMIVARRE_DATA"} --join "$out" "$folder"/part-*.mkv
