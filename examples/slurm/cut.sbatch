#!/usr/bin/env bash
#SBATCH --job-name=vantok
#SBATCH --requeue
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
# One task of the job array that submit (beside this file) makes: it cuts the
# chunk file named by the task's index, CHUNKS/$SLURM_ARRAY_TASK_ID, its names
# NUL-terminated and in order, with xargs -0 vantok, in the folder that the
# job was submitted from (sbatch --chdir), where the names are relative to.
#   sbatch --array=0-N cut.sbatch CHUNKS
# VANTOK names the command, vantok on the PATH by default. A task whose node
# is lost is requeued and cuts its chunk again, whole: the pieces it had
# written are written again with the same bytes.
set -euo pipefail
chunk="$1/${SLURM_ARRAY_TASK_ID:?this is one task of a job array}"
exec xargs -0 "${VANTOK:-vantok}" <"$chunk"
