# shellcheck shell=bash
# A one-node Slurm cluster on this machine: munged, slurmctld and slurmd, each
# run in the foreground as a child of the caller's shell, with the munge key,
# slurm.conf, the controller's state, the node's spool, the job completion
# log and every log in one folder. slurmctld and slurmd listen on 127.0.0.1
# only, on ports of their own; munged only on a socket in that folder.
# The daemons write nothing outside it but what their jobs write; its parent,
# the caller's temporary folder, is made searchable by all (711), as munged
# wants of every folder above its socket. Sourced by tests/slurm/run and
# bench/slurm.
#   cluster_start DIR [LINE...]  starts the three, the LINEs added to
#                                slurm.conf; exports SLURM_CONF; returns 2,
#                                saying why, where they cannot run here
#   cluster_restart_slurmd       stops slurmd and starts it again
#   cluster_stop                 cancels the jobs left, stops the daemons and
#                                whatever their jobs left running, by their
#                                process ids (call it from a trap)
# The node is "localhost" (cluster_node) with cluster_cpus CPUs (2, or 1 on a
# machine with one core), in the default partition "test". The job completion
# log, JobCompType=jobcomp/filetxt, is cluster_jobcomp; a requeued task waits
# some 6 s before it starts again (AuthInfo's cred_expire, 120 s by default).
#
# The daemons and slurmstepd carry VANTOK_TEST_CLUSTER=DIR in their
# environment, and the jobs' processes SLURM_JOB_ID and this SLURM_CONF: that
# is how cluster_stop finds what is left of a job whose slurmd is gone.

cluster_node=localhost
cluster_cpus=$(($(nproc) >= 2 ? 2 : 1))
cluster_dir=
cluster_conf=
cluster_jobcomp=
declare -A cluster_pid=()

# cluster_wait SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# 1 if it has not after SECONDS.
cluster_wait() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

cluster_alive() { kill -0 "${cluster_pid[$1]}" 2>/dev/null; }

# cluster_launch NAME LOG COMMAND...: COMMAND in the background, marked.
cluster_launch() {
    local name=$1 log=$2
    shift 2
    VANTOK_TEST_CLUSTER="$cluster_dir" "$@" >"$log" 2>&1 </dev/null &
    cluster_pid[$name]=$!
}

# cluster_halt NAME: SIGTERM to NAME, SIGKILL if it is still there 15 s later.
cluster_halt() {
    local pid=${cluster_pid[$1]:-}
    [[ -n $pid ]] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    cluster_wait 15 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset "cluster_pid[$1]"
}

# cluster_ports: two TCP ports from 10000 to 29999 that no socket on this
# machine uses.
cluster_ports() {
    perl -e 'my %used;
        for my $table ("/proc/net/tcp", "/proc/net/tcp6") {
            open my $in, "<", $table or next;
            <$in>;
            while (<$in>) { my $local = (split)[1]; $used{hex((split /:/, $local)[-1])} = 1 }
        }
        my @ports;
        while (@ports < 2) {
            my $port = 10000 + int rand 20000;
            push @ports, $port unless $used{$port}++;
        }
        print "@ports\n";'
}

# cluster_leftovers: the ids of the processes that carry the cluster's mark,
# or that run a job of the cluster.
cluster_leftovers() {
    perl -e 'my ($dir, $conf, %skip) = (shift, shift, map { $_ => 1 } @ARGV);
        opendir my $proc, "/proc" or exit;
        for my $pid (grep { /^\d+$/ && !$skip{$_} } readdir $proc) {
            open my $in, "<", "/proc/$pid/environ" or next;
            local $/;
            my %env = map { split /=/, $_, 2 } split /\0/, <$in> // "";
            print "$pid\n" if ($env{VANTOK_TEST_CLUSTER} // "") eq $dir
                || ($conf ne "" && exists $env{SLURM_JOB_ID} && ($env{SLURM_CONF} // "") eq $conf);
        }' "$cluster_dir" "$cluster_conf" "$$" "$BASHPID"
}

# cluster_write_conf CTLD_PORT NODE_PORT LINE...
cluster_write_conf() {
    local dir=$cluster_dir
    cat >"$cluster_conf" <<CONF
ClusterName=vantoktest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket,cred_expire=5
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobcomp.log
ReturnToService=2
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
KillWait=5
MailProg=/bin/true
NodeName=$cluster_node NodeAddr=127.0.0.1 CPUs=$cluster_cpus State=UNKNOWN
PartitionName=test Nodes=$cluster_node Default=YES MaxTime=INFINITE State=UP
CONF
    shift 2
    (($# == 0)) || printf '%s\n' "$@" >>"$cluster_conf"
}

cluster_up() { scontrol ping 2>/dev/null | grep -q 'is UP'; }
cluster_node_idle() { [[ $(sinfo -h -n "$cluster_node" -o %T 2>/dev/null) == idle ]]; }

# cluster_why NAME LOG: the last error line of a daemon that did not come up.
cluster_why() {
    local line
    line=$(grep -i -E 'error|fatal' "$2" 2>/dev/null | grep -v -E 'pmix|MPI|state file|NOTE:' | tail -1)
    echo "$1 does not run here: ${line:-$(tail -1 "$2" 2>/dev/null)} (see $2)"
}

cluster_start() {
    cluster_dir=$1
    shift
    local command missing=()
    for command in mungekey munged slurmctld slurmd sbatch scontrol squeue sinfo scancel; do
        command -v "$command" >/dev/null || missing+=("$command")
    done
    if ((${#missing[@]})); then
        echo "no Slurm here: ${missing[*]} not found (Debian's slurm-wlm and munge)"
        return 2
    fi
    if (($(id -u) != 0)); then
        echo "the daemons of a one-node cluster run as root, and this is not root"
        return 2
    fi
    mkdir -p "$cluster_dir"/{munge,state,spool,log}
    : >"$cluster_dir/plugstack.conf"
    chmod 711 "$(dirname "$cluster_dir")" "$cluster_dir" "$cluster_dir/munge"
    local m="$cluster_dir/munge"
    mungekey --create --keyfile="$m/munge.key"
    cluster_launch munged "$cluster_dir/log/munged.stderr" munged --foreground \
        --key-file="$m/munge.key" --socket="$m/socket" --pid-file="$m/munged.pid" \
        --log-file="$cluster_dir/log/munged.log" --seed-file="$m/munged.seed"
    if ! cluster_wait 10 test -S "$m/socket" || ! cluster_alive munged; then
        cluster_why munged "$cluster_dir/log/munged.stderr"
        return 2
    fi

    cluster_conf="$cluster_dir/slurm.conf"
    # shellcheck disable=SC2034 # for the callers
    cluster_jobcomp="$cluster_dir/jobcomp.log"
    export SLURM_CONF=$cluster_conf
    # A port taken between the choice and the bind gives the daemon an error
    # and the next try new ports.
    local ports why=
    for _ in 1 2 3; do
        read -r -a ports < <(cluster_ports)
        cluster_write_conf "${ports[@]}" "$@"
        rm -rf "${cluster_dir:?}"/state/* "${cluster_dir:?}"/spool/*
        cluster_launch slurmctld "$cluster_dir/log/slurmctld.stderr" slurmctld -D
        if ! cluster_wait 30 cluster_up || ! cluster_alive slurmctld; then
            why=$(cluster_why slurmctld "$cluster_dir/log/slurmctld.stderr")
            cluster_halt slurmctld
            continue
        fi
        cluster_launch slurmd "$cluster_dir/log/slurmd.stderr" slurmd -D -N "$cluster_node"
        if cluster_wait 30 cluster_node_idle && cluster_alive slurmd; then
            return 0
        fi
        why=$(cluster_why slurmd "$cluster_dir/log/slurmd.stderr")
        cluster_halt slurmd
        cluster_halt slurmctld
    done
    echo "$why"
    return 2
}

# cluster_restart_slurmd: stops slurmd and starts it again, as a node's
# restart does; it registers with slurmctld as it starts.
cluster_restart_slurmd() {
    cluster_halt slurmd
    cluster_launch slurmd "$cluster_dir/log/slurmd.stderr" slurmd -D -N "$cluster_node"
}

cluster_stop() {
    [[ -n $cluster_dir ]] || return 0
    if [[ -n ${cluster_pid[slurmctld]:-} ]] && cluster_alive slurmctld && cluster_up; then
        SLURM_CONF=$cluster_conf scancel --quiet --user="$(id -un)" 2>/dev/null || true
        # shellcheck disable=SC2016 # expanded by eval, each time
        cluster_wait 30 eval '[[ -z $(SLURM_CONF=$cluster_conf squeue -h 2>/dev/null) ]]' || true
    fi
    cluster_halt slurmd
    cluster_halt slurmctld
    local pids
    pids=$(cluster_leftovers | grep -v -x -F "${cluster_pid[munged]:-0}" || true)
    if [[ -n $pids ]]; then
        # shellcheck disable=SC2086 # one id a word
        kill -KILL $pids 2>/dev/null || true
        # shellcheck disable=SC2016 # expanded by eval, each time
        cluster_wait 10 eval '[[ -z $(cluster_leftovers | grep -v -x -F "${cluster_pid[munged]:-0}") ]]' || true
    fi
    cluster_halt munged
    cluster_dir=
}
