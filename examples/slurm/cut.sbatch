#!/usr/bin/env bash
#SBATCH --job-name=vantok
#SBATCH --requeue
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
# One task of the job array that submit (beside this file) makes in JOBDIR:
# it cuts the chunk file named by the task's index added to the array's
# first chunk (VANTOK_FIRST_CHUNK, 0 without it), JOBDIR/chunks/TASK, its
# names NUL-terminated and in order, with xargs -0 vantok, in the folder that
# the job was submitted from (sbatch --chdir), where the names are relative
# to.
#   sbatch --array=0-N cut.sbatch JOBDIR
# Each run of the task writes into a folder of its own, JOBDIR/runs/TASK.*:
# first vantok-list --json over the chunk (listing), what vantok would do
# with each file, then the lines vantok prints (lines). Only a run that ends
# is linked as the task's result, JOBDIR/results/TASK, in one rename: a run
# whose node was lost in the middle keeps its folder and never counts, and
# the requeued run that ends replaces nothing but the link. report, beside
# this file, reads the results.
# VANTOK names the command, vantok on the PATH by default, and VANTOK_LIST
# its dry run, vantok-list. A task whose node is lost is requeued and cuts
# its chunk again, whole: the pieces it had written are written again with
# the same bytes.
set -euo pipefail
jobdir=$1
task=$((${VANTOK_FIRST_CHUNK:-0} + ${SLURM_ARRAY_TASK_ID:?this is one task of a job array}))
chunk="$jobdir/chunks/$task"
run=$(mktemp -d "$jobdir/runs/$task.XXXXXX")
echo "task $task: run ${SLURM_RESTART_COUNT:-0} on $(hostname) in $run" >&2
# Of each record the head is kept, up to the file's line: the pieces take
# some 1.2 KB a file. A record of another form is kept whole, for report to
# refuse. vantok-list's status 1 says that a file would be refused, too, so
# a listing short of the chunk's names is told by report, which counts them.
status=(0 0)
"${VANTOK_LIST:-vantok-list}" --json --files0-from="$chunk" |
    perl -pe 's/^(\{"file":"(?:[^"\\]++|\\.)*+"(?:,"size":\d+)?,"outcome":"[a-z ]+","line":(?:"(?:[^"\\]++|\\.)*+"|null))[,}].*/$1}/' \
        >"$run/listing" || status=("${PIPESTATUS[@]}")
((status[0] <= 1 && status[1] == 0)) || exit 1
xargs -0 "${VANTOK:-vantok}" <"$chunk" >"$run/lines"
ln -s "../runs/${run##*/}" "$run.result"
mv -T "$run.result" "$jobdir/results/$task"
