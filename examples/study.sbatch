#!/bin/bash
# A replication study as a Slurm job array: eight runs of one corpus, task i
# with the random source's starting state i (-S i), all writing their result
# sets into the directory of the pattern file. Submit from the directory
# that holds studie/ (the capture names below are relative to it):
#
#     mkdir -p studie && cp examples/rollen.pat studie/
#     SYMPROP=$PWD/build/symprop sbatch examples/study.sbatch
#
# Arguments, all optional: the pattern file (default studie/rollen.pat),
# then symprop options, which come after the script's own and so override
# them:
#
#     sbatch examples/study.sbatch studie/rollen.pat -m 5000 -h 32
#
# Each task's standard output and standard error go to one capture,
# studie/uitvoer-<job>-<task>.txt (%A the array's job id, %a the task's
# index); sbatch --output=... on the command line puts them elsewhere.
#
# At the time limit Slurm sends SIGTERM and, KillWait seconds later
# (30 by default), SIGKILL. --signal=B:TERM@120 asks for the SIGTERM about
# two minutes before the limit instead (Slurm looks at it only every half
# minute or so), so that symprop has the time to finish the presentation
# under way, evaluate, save its set and exit with 143. The B: sends it to
# the batch step, which is symprop itself through exec: there is no shell
# left in between that the signal could end first.
#
#SBATCH --job-name=symprop-studie
#SBATCH --array=1-8
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=1G
#SBATCH --time=01:00:00
#SBATCH --signal=B:TERM@120
#SBATCH --output=studie/uitvoer-%A-%a.txt
set -eu
patterns=${1:-studie/rollen.pat}
if [ $# -gt 0 ]; then shift; fi
exec "${SYMPROP:-symprop}" -p "$patterns" -m 2000 -s 10 -S "$SLURM_ARRAY_TASK_ID" "$@"
