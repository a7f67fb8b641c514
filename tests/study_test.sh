#!/usr/bin/env bash
# A study as researchers run one, end to end with the real tools.
#
#   study_test.sh slurm    SYMPROP ANALYSE SOURCE_DIR
#   study_test.sh parallel SYMPROP ANALYSE SOURCE_DIR
#
# slurm: starts a private single-node Slurm in a scratch directory (its own
# munge key, slurm.conf, munged, slurmctld and slurmd, every file, socket
# and port its own, on loopback only; the daemons are stopped by their
# process ids at the end, whatever the outcome), submits examples/study.sbatch as an array of eight
# seeded runs into one directory, cancels one task with SIGTERM during
# training and checks what the README promises: eight complete result sets,
# each log's starting state its task's seed, the cancelled run shorter and
# its capture holding the interrupt notice, each run that was not stopped
# repeated byte for byte by its logged seed, and the runs table listing all
# eight with their seeds; then the cancelled task resubmitted, and the runs
# table and the cluster scores counting its seed once, with the notice
# naming the set left out.
#
# parallel: the README's sweep with GNU parallel over two settings times
# three seeds, checked the same way, with its --joblog.
#
# Where the tools or the rights are missing the test says why and exits 77,
# which CTest reports as skipped.
set -euo pipefail

mode=$1
symprop=$2
analyse=$3
source_dir=$4

skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The settings of every run: long enough (a few seconds) that a cancel lands
# in training, with -q 0 so that every run that is not stopped trains to -m.
max_epochs=6000
settings=(-m "$max_epochs" -q 0 -h 32 -s 100)

scratch=$(mktemp -d /tmp/symprop-study.XXXXXX)
pids=()
jobs_submitted=()
cleanup() {
    local status=$?
    # Jobs of the private Slurm still running end before its daemons do.
    if [ ${#jobs_submitted[@]} -gt 0 ]; then
        scancel --full "${jobs_submitted[@]}" 2>/dev/null || true
        sleep 1
    fi
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for log in "$scratch"/*.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
        done
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# The seed in the third line of a log, "# begintoestand %lu".
logged_seed() {
    sed -n '3s/^# begintoestand \([0-9]*\)$/\1/p' "$1"
}
logged_epochs() {
    sed -n '2s/^# \([0-9]*\) epochs$/\1/p' "$1"
}

# Reruns the run of log $1 with its logged seed and `settings`, with -m $2,
# in a directory of its own, and compares its .wt and .vec with the set's.
check_rerun() {
    local log=$1 epochs=$2 seed base rerun
    seed=$(logged_seed "$log")
    base=${log%.log}
    rerun=$scratch/wieder-$(basename "$base")
    mkdir "$rerun"
    cp "$source_dir/examples/rollen.pat" "$rerun/"
    "$symprop" -p "$rerun/rollen.pat" "${settings[@]}" "${@:3}" -m "$epochs" -S "$seed" -z ||
        fail "rerun of $log"
    cmp -s "$base.wt" "$rerun/rolle000.wt" || fail "rerun of seed $seed: weights differ from $base.wt"
    cmp -s "$base.vec" "$rerun/rolle000.vec" || fail "rerun of seed $seed: vectors differ from $base.vec"
}

# Waits until Slurm lists job $1 no more (five minutes at most), or fails
# with $2.
wait_for_job() {
    for _ in $(seq 1200); do
        [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return
        sleep 0.25
    done
    fail "$2"
}

# The rows of a runs table (header left out), sorted.
table_rows() {
    tail -n +2 "$1" | sort
}

# Starts the private Slurm; SLURM_CONF names its configuration afterwards.
start_private_slurm() {
    [ "$(id -u)" -eq 0 ] || skip "the Slurm daemons of this test must run as root"
    local tool
    for tool in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo /usr/bin/python3; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install slurm-wlm munge)"
    done

    # munge: a key made for the test, its socket in the scratch directory
    # (which munged wants open to all for search, as /run/munge is).
    chmod 755 "$scratch"
    dd if=/dev/urandom of="$scratch/munge.key" bs=1024 count=1 status=none
    chmod 400 "$scratch/munge.key"
    munged -F --key-file="$scratch/munge.key" --socket="$scratch/munge.socket" \
        --pid-file="$scratch/munged.pid" --log-file="$scratch/munged.log" \
        --seed-file="$scratch/munged.seed" >"$scratch/munged-out.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        [ -S "$scratch/munge.socket" ] && break
        sleep 0.1
    done
    [ -S "$scratch/munge.socket" ] || fail "munged did not start"

    # Two free loopback ports, taken from the kernel and let go again.
    local ports
    ports=$(/usr/bin/python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in held])')
    local controller_port=${ports% *} node_port=${ports#* }
    # The node as slurmd finds it: its CPUs and memory. Controller and node
    # are called localhost, and with NoInAddrAny and NoCtldInAddrAny both
    # daemons listen on the address that name has, loopback, alone.
    local node
    node=$(slurmd -C | head -n 1)
    case $node in NodeName=*) ;; *) skip "slurmd -C does not describe this machine: $node" ;; esac
    node="NodeName=localhost ${node#NodeName=* }"
    mkdir "$scratch/state" "$scratch/spool"
    cat >"$scratch/slurm.conf" <<EOF
ClusterName=sympropstudie
SlurmctldHost=localhost
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$scratch/munge.socket
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
KillWait=30
$node State=UNKNOWN
PartitionName=studie Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$scratch/slurm.conf
    slurmctld -D -i -f "$SLURM_CONF" >"$scratch/slurmctld-out.log" 2>&1 &
    pids+=($!)
    slurmd -D -N localhost -f "$SLURM_CONF" >"$scratch/slurmd-out.log" 2>&1 &
    pids+=($!)
    local state=""
    for _ in $(seq 100); do
        state=$(sinfo -h -o %t 2>/dev/null || true)
        [ "$state" = idle ] && break
        sleep 0.2
    done
    [ "$state" = idle ] || fail "the Slurm node did not come up (state '$state')"
    echo "private Slurm up on loopback: controller on port $controller_port, node on $node_port"
}

run_slurm_study() {
    start_private_slurm

    # The study of the README: the corpus in studie/, submitted from the
    # directory above it.
    mkdir "$scratch/studie"
    cp "$source_dir/examples/rollen.pat" "$scratch/studie/"
    local job
    job=$(cd "$scratch" && SYMPROP=$symprop sbatch --parsable \
        "$source_dir/examples/study.sbatch" studie/rollen.pat "${settings[@]}")
    jobs_submitted+=("$job")
    echo "submitted array job $job"

    # Task 3 is cancelled once its capture shows it well into training.
    local cancelled=3 capture
    for _ in $(seq 2400); do
        capture=$(ls "$scratch"/studie/uitvoer-rolle-"$job"-$cancelled.txt 2>/dev/null || true)
        if [ -n "$capture" ] && grep -Eq '^ +[1-9][0-9]{2,} ' "$capture"; then break; fi
        sleep 0.05
    done
    [ -n "$capture" ] || fail "task $cancelled never started"
    scancel --full --signal=TERM "${job}_$cancelled"
    wait_for_job "$job" "the array did not finish"

    local sets=0 log seed epochs task capture_of_task
    for log in "$scratch"/studie/rolle*.log; do
        sets=$((sets + 1))
        base=${log%.log}
        [ -s "$base.wt" ] && [ -s "$base.vec" ] || fail "$base: incomplete set"
        grep -q '^  Aantal groter dan ' "$log" || fail "$log: incomplete log"
        seed=$(logged_seed "$log")
        epochs=$(logged_epochs "$log")
        # The task whose capture names this log: its index is its seed.
        capture_of_task=$(grep -l "^Resultaten bewaard in studie/$(basename "$log")\$" \
            "$scratch"/studie/uitvoer-rolle-"$job"-*.txt)
        task=${capture_of_task##*-}
        task=${task%.txt}
        [ "$seed" = "$task" ] || fail "$log: starting state $seed, task $task"
        if [ "$task" = "$cancelled" ]; then
            [ "$epochs" -lt "$max_epochs" ] || fail "the cancelled run trained all $epochs epochs"
            grep -qx 'Onderbroken door signaal 15; de resultaten zijn bewaard.' "$capture_of_task" ||
                fail "no interrupt notice in $capture_of_task"
            scontrol show job "${job}_$cancelled" | grep -q ' ExitCode=143:0' ||
                fail "the cancelled task's exit code: $(scontrol show job "${job}_$cancelled" | grep -o 'ExitCode=[^ ]*')"
            # No rerun: the signal stopped it inside an epoch, whose
            # presentations so far are in its set but not counted in its log,
            # so no -m repeats it.
            echo "task $cancelled stopped after $epochs epochs"
        else
            [ "$epochs" = "$max_epochs" ] || fail "$log: $epochs epochs"
            check_rerun "$log" "$max_epochs"
        fi
    done
    [ "$sets" -eq 8 ] || fail "$sets result sets instead of 8"

    local captures=()
    for capture in "$scratch"/studie/uitvoer-rolle-"$job"-*.txt; do
        captures+=(-i "$capture")
    done
    (cd "$scratch" && "$analyse" -R -o studie/studie studie/rolle*.log "${captures[@]}") ||
        fail "the runs table"
    local table=$scratch/studie/studie-runs.tsv
    [ "$(table_rows "$table" | wc -l)" -eq 8 ] || fail "the runs table has not 8 rows"
    [ "$(table_rows "$table" | cut -f 2 | sort -n | tr '\n' ' ')" = "1 2 3 4 5 6 7 8 " ] ||
        fail "the runs table's seeds: $(cut -f 2 "$table" | tr '\n' ' ')"
    [ "$(awk -F '\t' '$2 == 3 { print $15 }' "$table")" = "signaal 15" ] ||
        fail "the cancelled run's end in the table"
    [ "$(awk -F '\t' '$15 == "maximum"' "$table" | wc -l)" -eq 7 ] || fail "the other runs' ends"
    echo "Slurm study: 8 sets, seeds 1 to 8, task $cancelled cancelled, reruns identical"

    # The cancelled task submitted again, as the README resubmits failed
    # tasks: a second set of its seed, which trains to the end. The runs
    # table and the cluster scores count the seed once, the finished set,
    # and name the stopped one.
    local stopped_set
    stopped_set=$(awk -F '\t' '$2 == 3 { print $1 }' "$table")
    local again
    again=$(cd "$scratch" && SYMPROP=$symprop sbatch --parsable --array=$cancelled \
        "$source_dir/examples/study.sbatch" studie/rollen.pat "${settings[@]}")
    jobs_submitted+=("$again")
    wait_for_job "$again" "the resubmitted task did not finish"
    local resubmitted
    resubmitted=$(sed -n 's/^Resultaten bewaard in \(.*\)\.log$/\1/p' \
        "$scratch"/studie/uitvoer-rolle-"$again"-$cancelled.txt)
    [ -n "$resubmitted" ] || fail "the resubmitted task saved no set"
    [ "$(logged_epochs "$scratch/$resubmitted.log")" = "$max_epochs" ] ||
        fail "the resubmitted task did not train to -m"
    local notice="$stopped_set weggelaten: dezelfde run (begintoestand 3) als $resubmitted"
    captures=()
    for capture in "$scratch"/studie/uitvoer-rolle-*.txt; do
        captures+=(-i "$capture")
    done
    (cd "$scratch" && "$analyse" -R -f -o studie/studie studie/rolle*.log "${captures[@]}" \
        2>"$scratch/notice-R.txt") || fail "the runs table after the resubmission"
    [ "$(head -n 1 "$scratch/notice-R.txt")" = "$notice" ] ||
        fail "-R's notice: $(head -n 1 "$scratch/notice-R.txt")"
    [ "$(table_rows "$table" | wc -l)" -eq 8 ] || fail "the rewritten table has not 8 rows"
    [ "$(awk -F '\t' '$2 == 3 { print $1 " " $15 }' "$table")" = "$resubmitted maximum" ] ||
        fail "seed 3 in the rewritten table: $(awk -F '\t' '$2 == 3' "$table")"
    local vectors=()
    for log in "$scratch"/studie/rolle*.log; do
        vectors+=(-l "studie/$(basename "${log%.log}").vec")
    done
    (cd "$scratch" && "$analyse" -c -K "$source_dir/examples/rollen.cat" -P 9 "${vectors[@]}" \
        -o studie/scores >"$scratch/scores.txt" 2>"$scratch/notice-c.txt") ||
        fail "the cluster scores after the resubmission"
    [ "$(head -n 1 "$scratch/notice-c.txt")" = "$notice" ] ||
        fail "-c's notice: $(head -n 1 "$scratch/notice-c.txt")"
    local scored
    scored=$(tail -n +2 "$scratch/studie/scores-scores.tsv" | cut -f 1,2 | grep -v -e '^gemiddelde' -e '^standaardafwijking')
    [ "$(echo "$scored" | wc -l)" -eq 8 ] || fail "-c -K scored $(echo "$scored" | wc -l) runs"
    [ "$(echo "$scored" | awk '$2 == 3' | cut -f 1)" = "$resubmitted" ] ||
        fail "-c -K scored seed 3 as $(echo "$scored" | awk '$2 == 3')"
    echo "resubmitted task $cancelled: seed 3 counted once, $resubmitted, without $stopped_set"

    # The grid of examples/sweep.sbatch, short runs: each of its 24 cells once.
    mkdir "$scratch/sweep"
    cp "$source_dir/examples/rollen.pat" "$scratch/sweep/"
    job=$(cd "$scratch" && SYMPROP=$symprop sbatch --parsable \
        "$source_dir/examples/sweep.sbatch" sweep/rollen.pat -m 20)
    jobs_submitted+=("$job")
    wait_for_job "$job" "the sweep did not finish"
    (cd "$scratch" && "$analyse" -R -o sweep/sweep sweep/rolle*.log) || fail "the sweep's table"
    local grid="" h e
    for h in 8 16 32; do
        for e in 0.25 0.5; do
            for seed in 1 2 3 4; do grid+="$h/$e/$seed "; done
        done
    done
    [ "$(table_rows "$scratch/sweep/sweep-runs.tsv" | awk -F '\t' '{ print $4 "/" $6 "/" $2 }' |
        sort -t / -k 1n -k 2n -k 3n | tr '\n' ' ')" = "$grid" ] ||
        fail "the sweep's grid: $(cut -f 2,4,6 "$scratch/sweep/sweep-runs.tsv" | tr '\n' ' ')"
    echo "Slurm sweep: the 24 cells of the grid"
}

run_parallel_sweep() {
    command -v parallel >/dev/null || skip "GNU parallel is not installed (apt-get install parallel)"
    mkdir "$scratch/sweep"
    cp "$source_dir/examples/rollen.pat" "$scratch/sweep/"
    # The README's sweep: two hidden-unit counts times three seeds across the
    # cores, each run's output captured under its settings.
    (cd "$scratch" && parallel --joblog sweep/joblog.txt --termseq TERM,120000,KILL,25 \
        "$symprop -p sweep/rollen.pat ${settings[*]} -h {1} -S {2} > sweep/uitvoer-h{1}-S{2}.txt 2>&1" \
        ::: 8 16 ::: 1 2 3) || fail "parallel reported a failed run"
    [ "$(tail -n +2 "$scratch/sweep/joblog.txt" | awk -F '\t' '$7 == 0' | wc -l)" -eq 6 ] ||
        fail "the joblog does not show six runs that succeeded"

    local log sets=0 hidden seed
    for log in "$scratch"/sweep/rolle*.log; do
        sets=$((sets + 1))
        hidden=$(sed -n '1s/.* -h \([0-9]*\) .*/\1/p' "$log")
        check_rerun "$log" "$max_epochs" -h "$hidden"
    done
    [ "$sets" -eq 6 ] || fail "$sets result sets instead of 6"
    (cd "$scratch" && "$analyse" -R -o sweep/sweep sweep/rolle*.log \
        $(printf -- '-i %s ' sweep/uitvoer-*.txt)) || fail "the runs table"
    # Every pair of hidden units and seed once, every run to -m.
    [ "$(table_rows "$scratch/sweep/sweep-runs.tsv" | awk -F '\t' '{ print $4 "/" $2 "/" $15 }' |
        sort | tr '\n' ' ')" = "16/1/maximum 16/2/maximum 16/3/maximum 8/1/maximum 8/2/maximum 8/3/maximum " ] ||
        fail "the sweep's table: $(cut -f 2,4,15 "$scratch/sweep/sweep-runs.tsv" | tr '\n' ' ')"
    # pandas reads the table with the README's settings: a row per run, the
    # numbers as numbers, the empty cells of -w and -l as empty texts.
    if /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
        /usr/bin/python3 - "$scratch/sweep/sweep-runs.tsv" <<'EOF' || fail "pandas reading the table"
import csv, sys
import pandas
table = pandas.read_csv(sys.argv[1], sep="\t", keep_default_na=False, quoting=csv.QUOTE_NONE)
assert len(table) == 6, len(table)
assert sorted(zip(table.h, table.seed)) == [(8, 1), (8, 2), (8, 3), (16, 1), (16, 2), (16, 3)]
assert table.totaal.dtype.kind == "f" and table.epochs.dtype.kind == "i"
assert list(table.w) == [""] * 6
EOF
    else
        echo "pandas is not installed (apt-get install python3-pandas): its reading of the table is not checked"
    fi
    echo "parallel sweep: 6 sets, the joblog complete, reruns identical"
}

case $mode in
    slurm) run_slurm_study ;;
    parallel) run_parallel_sweep ;;
    *) fail "unknown mode $mode" ;;
esac
