#!/bin/sh
# deploy/slurm/submit.sh on a one-node Slurm: munged, slurmctld and slurmd
# configured in a temporary folder, on 127.0.0.1 and ports of their own.
# First what submit.sh must refuse before it makes or submits anything. Then
# three pieces: piece 3 is frozen (SIGSTOP) and piece 2 killed part-way, and
# piece 2 is submitted again as the README says (ONLY=2) while piece 3 still
# runs: the new join must wait for piece 3 even once the new piece 2 is done,
# the first join must never run, and the one join holds every frame at its
# time and the whole range's sound. The killed piece's log says what it was,
# and --join by hand refuses its file by name. Every daemon started here is
# stopped on the way out.
# Usage: sh slurm.sh BIN DATA   (as root; slurmctld, slurmd, munge installed)
set -u
here=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath "$1")
DATA=$(realpath "$2")
. "$here/lib.sh"
# Pieces must still be drawing when they are frozen or killed: a longer range
# than the other recipes' tests (3 pieces of 120 frames, still no whole
# number of milliseconds each).
RANGE_OPTIONS="--from 60000 --to 72000 --fps 30 --resolution 192x108 --crf 0"
RANGE_FRAMES=360
PIECE_FRAMES=$((RANGE_FRAMES / 3))
for tool in munged slurmctld slurmd sbatch scontrol; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (packages munge, slurmctld, slurmd)"
done
[ "$(id -u)" = 0 ] || fail "slurmd runs jobs as their user and must start as root"

tmp=$(mktemp -d /tmp/lumivarre-slurm.XXXXXX)
chmod 755 "$tmp"
pids=
stop() {
    # Jobs still running live in step daemons of their own, which outlive
    # slurmd: cancelled first, while the controller still answers.
    if [ -n "${SLURM_CONF:-}" ] && squeue -h -o %i >/dev/null 2>&1; then
        scancel --user="$(id -un)" 2>/dev/null
        wait_for "test -z \"\$(squeue -h -o %A)\"" 20
    fi
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    for pid in $pids; do wait "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP
show_logs() { tail -n 30 "$tmp"/*.log "$tmp"/work/*.out 2>/dev/null; }

# munge: a key of our own, its socket in the folder.
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/work"
chmod 700 "$tmp/munge"
dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$tmp/munge/munge.key"
munged --foreground --force --socket="$tmp/munge/socket" --key-file="$tmp/munge/munge.key" \
    --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/munged.log" --seed-file="$tmp/munge/seed" \
    2>>"$tmp/munged.log" &
pids="$pids $!"
wait_for "test -S '$tmp/munge/socket'" 10 || { show_logs; fail "munged did not start"; }

ctld_port=$(free_port)
slurmd_port=$(free_port)
cat >"$tmp/slurm.conf" <<EOF
ClusterName=lumivarre-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ReturnToService=2
SlurmdParameters=config_overrides
MinJobAge=600
KillWait=2
NodeName=lumivarre-node NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=12 State=UNKNOWN
PartitionName=test Nodes=lumivarre-node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" >>"$tmp/slurmctld.log" 2>&1 &
pids="$pids $!"
slurmd -D -N lumivarre-node -f "$SLURM_CONF" >>"$tmp/slurmd.log" 2>&1 &
pids="$pids $!"
wait_for "sinfo -h -N -o %T | grep -qx idle" 60 || { show_logs; fail "the Slurm node did not come up"; }

# A job's state, from the controller (no accounting here).
state() { scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort -u | tr '\n' ' '; }
# Waits until job $1 (all tasks) has ended; prints its states.
wait_job() {
    wait_for "! state $1 | grep -Eq 'PENDING|RUNNING|CONFIGURING|COMPLETING'" "$2" || { show_logs; fail "job $1 is still $(state "$1") after $2 s"; }
    state "$1"
}

cd "$tmp/work" || exit 1
export LUMIVARRE="$BIN" LUMIVARRE_DATA="$DATA"
submit="$here/../../deploy/slurm/submit.sh"

# Refused before anything is made or submitted: one line, exit code 2, no
# folder, no job.
refused() {
    expect=$1
    shift
    # shellcheck disable=SC2086
    env "$@" >out 2>err && fail "submit.sh took: $*"
    [ "$(wc -l <err)" = 1 ] || { cat err; fail "submit.sh said more than one line for: $*"; }
    grep -q -- "$expect" err || { cat err; fail "submit.sh did not say '$expect' for: $*"; }
    [ ! -e bad.mkv.pieces ] || fail "submit.sh made a folder for: $*"
    [ -z "$(squeue -h -o %i)" ] || fail "submit.sh submitted a job for: $*"
    echo "slurm: refused $(cat err)"
}
# shellcheck disable=SC2086
{
    refused "N must be a whole number" sh "$submit" bad.mkv 0 $RANGE_OPTIONS
    refused "N must be a whole number" sh "$submit" bad.mkv -1 $RANGE_OPTIONS
    refused "N must be a whole number" sh "$submit" bad.mkv three $RANGE_OPTIONS
    refused "$RANGE_FRAMES frames cannot make 500 pieces" sh "$submit" bad.mkv 500 $RANGE_OPTIONS
    refused "was not expected: --bogus" sh "$submit" bad.mkv 3 $RANGE_OPTIONS --bogus
    refused "ONLY must name pieces" ONLY=2x sh "$submit" bad.mkv 3 $RANGE_OPTIONS
    refused "at most 12 CPUs" CPUS_PER_PIECE=64 sh "$submit" bad.mkv 3 $RANGE_OPTIONS
}

render_unsplit "$tmp/whole.mkv"
# shellcheck disable=SC2086
ids=$(sh "$submit" show.mkv 3 $RANGE_OPTIONS --progress) || { show_logs; fail "submit.sh failed"; }
array=$(echo "$ids" | sed -n 's/.*job array \([0-9]*\);.*/\1/p')
join=$(echo "$ids" | sed -n 's/.*join: job \([0-9]*\).*/\1/p')
[ -n "$array" ] && [ -n "$join" ] || fail "submit.sh did not name its jobs: $ids"

# A piece has drawn a frame once its progress bar, in its Slurm output, counts
# one; the bar's last count is the piece's last frame, printed only once its
# file is finished.
progress() { tr '\r' '\n' 2>/dev/null <"slurm-${array}_$1.out" | grep -Eo "[0-9]+/$PIECE_FRAMES frames" | tail -n 1; }
# Freezes each piece (SIGSTOP to the program and its ffmpeg, found on this
# node by their file) the moment its bar counts a frame: straight from here,
# since a signal through the controller can take longer than a piece lasts.
# Then makes sure each was frozen part-way.
freeze() {
    left=" $* "
    tries=1800
    while [ -n "$(echo "$left" | tr -d ' ')" ]; do
        for k in $left; do
            progress "$k" | grep -q '^[1-9]' || continue
            pkill -STOP -f "show.mkv.pieces/part-$k.mkv"
            left=$(echo "$left" | sed "s/ $k / /")
        done
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { show_logs; fail "pieces$left never drew a frame"; }
        sleep 0.1
    done
    sleep 1
    for k in "$@"; do
        case "$(progress "$k")" in
        "$PIECE_FRAMES/$PIECE_FRAMES frames") fail "piece $k finished before it could be frozen: make the range longer" ;;
        esac
    done
}
# Piece 3 frozen while it renders, piece 2 frozen and then killed with all it
# started.
freeze 3 2
scancel --full --signal=KILL "${array}_2"
wait_for "! state ${array}_2 | grep -Eq 'RUNNING|COMPLETING'" 60 || fail "piece 2 did not end"
task2=$(state "${array}_2")
case "$task2" in *COMPLETED*) fail "piece 2 finished before it could be killed: make its range longer" ;; esac
head -n 1 "slurm-${array}_2.out" | grep -q "^lumivarre piece 2 of 3 on .*part-2.mkv" ||
    { cat "slurm-${array}_2.out"; fail "the killed piece's log does not say which piece it was"; }
cp show.mkv.pieces/part-2.mkv killed-2.mkv

# The README's way: the same command with ONLY=2, while piece 3 still runs.
# shellcheck disable=SC2086
ids=$(ONLY=2 sh "$submit" show.mkv 3 $RANGE_OPTIONS --progress) || { show_logs; fail "submit.sh ONLY=2 failed"; }
array2=$(echo "$ids" | sed -n 's/.*job array \([0-9]*\);.*/\1/p')
join2=$(echo "$ids" | sed -n 's/.*join: job \([0-9]*\).*/\1/p')
states=$(wait_job "$array2" 180)
[ "$states" = "COMPLETED " ] || { show_logs; fail "piece 2 rendered again ended $states"; }
# Piece 3 is still frozen: the join must not have run.
sleep 3
[ "$(state "$join2")" = "PENDING " ] || { show_logs; fail "the join ran while piece 3 was still rendering: $(state "$join2")"; }
# Resumed the way it was frozen: the controller's SIGCONT does not reach an
# ffmpeg stopped from outside Slurm.
pkill -CONT -f "show.mkv.pieces/part-3.mkv"
states=$(wait_job "$join2" 300)
[ "$states" = "COMPLETED " ] || { show_logs; cat ./*.out; fail "the join after piece 2 was rendered again ended $states"; }
[ "$(state "$join")" = "CANCELLED " ] || fail "the first join ended $(state "$join"), not CANCELLED (replaced)"
check_joined show.mkv "$tmp/whole.mkv"

# --join names the killed piece.
"$BIN" --data "$DATA" --join by-hand.mkv show.mkv.pieces/part-1.mkv killed-2.mkv show.mkv.pieces/part-3.mkv 2>refusal &&
    fail "--join took the killed piece"
grep -q "killed-2.mkv" refusal || { cat refusal; fail "--join did not name the killed piece"; }
echo "slurm: piece 2 killed ($task2), --join says: $(cat refusal)"
echo "slurm: 3 pieces as a job array, one killed and rendered again while another ran, one join, exact"
