#!/bin/bash
# A replication study as a Slurm job array: eight runs of one corpus, task i
# with the random source's starting state i (-S i), all writing their result
# sets and their captures into the directory of the pattern file:
#
#     mkdir -p build/studie-slurm && cp examples/rollen.pat build/studie-slurm/
#     SYMPROP=$PWD/build/symprop sbatch examples/study.sbatch build/studie-slurm/rollen.pat
#
# Arguments, all optional: the pattern file (default studie/rollen.pat),
# then symprop options, which come after the script's own and so override
# them. Runs long enough to cancel, or to meet the time limit, train with
# -q 0 (no early end) up to the largest -m:
#
#     sbatch --time=00:10:00 examples/study.sbatch build/studie-slurm/rollen.pat -q 0 -m 2147483647
#
# Captures: each task's standard output and standard error go to
# <folder>/uitvoer-<stem>-<job>-<task>.txt beside the pattern file (<stem>
# the result sets' five letters, rolle for rollen.pat; <job> the array's job
# id; <task> the task's index). The script creates it, never replacing one:
# when the name is taken (a second Slurm whose job ids start again) it takes
# ...-<task>-2.txt, -3 and so on. Slurm's own file (--output, by default
# slurm-<job>_<task>.out in the directory sbatch was started in, which
# always exists) gets only what comes before symprop starts and Slurm's own
# lines, such as "*** JOB ... CANCELLED ***".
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
set -eu
patterns=${1:-studie/rollen.pat}
if [ $# -gt 0 ]; then shift; fi
# The capture's name, as symprop names its result sets: the pattern file's
# name without its directory, a dot as "_", its first five characters
# filled up with "0".
folder=$(dirname -- "$patterns")
stem=$(basename -- "$patterns" | tr . _)
stem=$(printf '%s00000' "$stem" | cut -c 1-5)
capture=$folder/uitvoer-$stem-${SLURM_ARRAY_JOB_ID}-${SLURM_ARRAY_TASK_ID}
[ -d "$folder" ] || { echo "no folder $folder for the capture" >&2; exit 1; }
set -o noclobber  # ">" then creates the file, or fails when it exists
n=1
name=$capture.txt
until { : >"$name"; } 2>/dev/null; do
    n=$((n + 1))
    name=$capture-$n.txt
    [ "$n" -le 1000 ] || { echo "no capture can be created in $folder" >&2; exit 1; }
done
exec >>"$name" 2>&1
exec "${SYMPROP:-symprop}" -p "$patterns" -m 2000 -s 10 -S "$SLURM_ARRAY_TASK_ID" "$@"
