#!/usr/bin/env bash
# A one-node Slurm cluster kept whole in one scratch folder: munge's key and
# socket, slurm.conf, the state, spool, logs and pids. For tests and trials
# on one machine, as root and without systemd.
#
#   slurm-cluster.sh start DIR   start munged, slurmctld and slurmd; wait for the node
#   slurm-cluster.sh stop DIR    cancel what is queued, stop the daemons by their pids
#
# After start, DIR/env holds the SLURM_CONF every client needs. The cluster
# listens on the first free pair of ports from 6817 and 6818 up (so that
# clusters of other scratch folders can run beside it). start exits 77, with
# the reason on stderr, where no cluster can be started here (Slurm or munge
# not installed, not root, no free ports).
set -euo pipefail

usage() {
  echo "usage: slurm-cluster.sh start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$2

skip() {
  echo "slurm-cluster: cannot start a cluster here: $*" >&2
  exit 77
}

# Whether a TCP port is listened on, from /proc (no ss or netstat needed).
port_busy() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v port="$hex" 'NR > 1 { split($2, a, ":"); if (a[2] == port && $4 == "0A") found = 1 }
    END { exit found ? 0 : 1 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Stops the daemon whose pid is in file, waiting up to 10 s, then by SIGKILL.
stop_pid() {
  local file=$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

stop() {
  if [ -s "$dir/slurmctld.started" ] && [ -f "$dir/slurm.conf" ]; then
    export SLURM_CONF=$dir/slurm.conf
    # Jobs are ended through Slurm first, so that no job step outlives its daemons.
    scancel --full --quiet --signal=KILL "--user=$(id -un)" 2>/dev/null || true
    for _ in $(seq 100); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  stop_pid "$dir/slurmd.started"
  stop_pid "$dir/slurmctld.started"
  stop_pid "$dir/munged.started"
}

start() {
  [ "$(id -u)" -eq 0 ] || skip "slurmd must run as root, and this is uid $(id -u)"
  for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo scancel runuser; do
    command -v "$tool" >/dev/null 2>&1 ||
      skip "'$tool' is not installed (scripts/setup.sh installs slurmctld slurmd slurm-client munge)"
  done
  id munge >/dev/null 2>&1 || skip "there is no user 'munge' (the munge package makes it)"
  ctld_port=
  for port in $(seq 6817 2 6857); do
    if ! port_busy "$port" && ! port_busy $((port + 1)); then
      ctld_port=$port
      break
    fi
  done
  [ -n "$ctld_port" ] || skip "ports 6817 to 6858 are in use, by other Slurm clusters or programs"

  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # A step that fails half-way leaves no daemon behind.
  trap 'echo "slurm-cluster: starting failed" >&2; stop' ERR
  rm -rf "$dir/munge" "$dir/state" "$dir/spool"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  # munged runs as munge: it must reach its folder, and refuses a key others can read.
  chmod 755 "$dir"
  chown munge: "$dir/munge"
  chmod 755 "$dir/munge" # clients reach the socket in it
  runuser -u munge -- mungekey -c -k "$dir/munge/munge.key"
  chmod 600 "$dir/munge/munge.key"
  runuser -u munge -- munged --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed"
  # munged forks away; its pid file is its own.
  for _ in $(seq 50); do
    [ -s "$dir/munge/munged.pid" ] && [ -S "$dir/munge/munge.socket" ] && break
    sleep 0.1
  done
  cp "$dir/munge/munged.pid" "$dir/munged.started"

  cat >"$dir/slurm.conf" <<EOF
ClusterName=tintaro
SlurmctldHost=localhost
SlurmUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$((ctld_port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
# linuxproc: the cgroup plugin, the default, drains the node without systemd.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
# CR_Core: without it the array's tasks run one at a time.
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/log/jobcomp.txt
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
MinJobAge=600
NodeName=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$dir/slurm.conf
  echo "export SLURM_CONF=$dir/slurm.conf" >"$dir/env"

  slurmctld -D -f "$SLURM_CONF" >"$dir/log/slurmctld.stdout" 2>&1 &
  echo $! >"$dir/slurmctld.started"
  slurmd -D -N localhost -f "$SLURM_CONF" >"$dir/log/slurmd.stdout" 2>&1 &
  echo $! >"$dir/slurmd.started"

  # Up when the node is idle; a daemon that ended at once is shown by its log.
  for _ in $(seq 300); do
    state=$(sinfo -h -n localhost -o %t 2>/dev/null || true)
    [ "$state" = idle ] && return 0
    for daemon in slurmctld slurmd; do
      if ! kill -0 "$(cat "$dir/$daemon.started")" 2>/dev/null; then
        echo "slurm-cluster: $daemon ended; its log:" >&2
        tail -n 20 "$dir/log/$daemon.log" "$dir/log/$daemon.stdout" >&2 2>/dev/null || true
        stop
        exit 1
      fi
    done
    sleep 0.1
  done
  echo "slurm-cluster: the node is not idle after 30 s (state '${state:-none}')" >&2
  tail -n 20 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" >&2 2>/dev/null || true
  stop
  exit 1
}

case $action in
start) start ;;
stop) stop ;;
*) usage ;;
esac
