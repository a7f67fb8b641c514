#!/bin/bash
# A sweep over a small grid of settings as a Slurm job array: hidden units
# 8, 16 and 32 times learning constants 0.25 and 0.5 times four starting
# states, 24 runs, one task each, all writing their result sets into the
# directory of the pattern file:
#
#     mkdir -p build/sweep-slurm && cp examples/rollen.pat build/sweep-slurm/
#     SYMPROP=$PWD/build/symprop sbatch examples/sweep.sbatch build/sweep-slurm/rollen.pat
#
# The task's index i (0 to 23) picks its cell of the grid: the starting
# state is i % 4 + 1, the learning constant etas[i / 4 % 2], the hidden units
# hidden[i / 8]. Change the lists and --array together: the array runs from
# 0 to (hidden units x etas x seeds) - 1. Further arguments, as in
# study.sbatch: the pattern file, then symprop options that override the
# script's own.
#
# Captures (uitvoer-<stem>-<job>-<task>.txt beside the pattern file), the
# time limit and its SIGTERM as in study.sbatch.
#
#SBATCH --job-name=symprop-sweep
#SBATCH --array=0-23
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=1G
#SBATCH --time=01:00:00
#SBATCH --signal=B:TERM@120
set -eu
hidden=(8 16 32)
etas=(0.25 0.5)
seeds=4
i=$SLURM_ARRAY_TASK_ID
seed=$((i % seeds + 1))
eta=${etas[i / seeds % ${#etas[@]}]}
h=${hidden[i / (seeds * ${#etas[@]})]}
patterns=${1:-sweep/rollen.pat}
if [ $# -gt 0 ]; then shift; fi
# The capture, created as study.sbatch creates it.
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
exec "${SYMPROP:-symprop}" -p "$patterns" -h "$h" -e "$eta" -m 2000 -s 10 -S "$seed" "$@"
