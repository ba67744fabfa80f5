# shellcheck shell=bash
# Two ssh hosts on this machine for GNU parallel's --sshlogin: an sshd on
# 127.0.0.2 and one on 127.0.0.3, each with its own host key, configuration
# and port, and a client key and ssh configuration made for the run.
# Everything lives in one folder; nothing listens beyond loopback. Sourced by
# tests/scale/run and bench/run.
#   hosts_start DIR [COUNT]
#                       starts both, or COUNT hosts h001, h002, ... on
#                       127.0.0.10 on; sets hosts (their names, "host-a" and
#                       "host-b"), hosts_ssh (an ssh command line that reaches
#                       them) and hosts_bin (a folder whose ssh is that
#                       command: put it first in PATH, and the recipes' own
#                       "ssh -o ..." reach the hosts as written); returns 2,
#                       saying why, where sshd cannot run here
#   hosts_kill NAME     kills that host's sshd and every session under it;
#                       sets hosts_killed to the number of processes under it
#   hosts_freeze NAME   stops (SIGSTOP) that host's sshd and every session
#                       under it, as a machine that hangs or a network that
#                       goes silent; sets hosts_frozen to their number
#   hosts_thaw NAME     lets a frozen host go on (SIGCONT)
#   hosts_revive NAME   starts a killed host's sshd again, on its port, its
#                       folders as the host left them, as a machine that
#                       comes back after a crash
#   hosts_settled NAME SECONDS
#                       waits until whatever ran on NAME when it froze has
#                       ended and its sshd has no session left; 1 if that
#                       takes longer
#   hosts_stop          stops whatever hosts_start started, frozen or not,
#                       and whatever its sessions left running (call it from
#                       a trap)
#
# The client's configuration holds what reaching these hosts takes (names,
# keys, ports) and no time-outs or connection sharing: the recipes bring
# their own, so that the tests run them as the read-me gives them. Each host
# has its own temporary folder, $hosts_dir/NAME/tmp, where mktemp makes its
# work folders.
#
# On Debian, sshd running as root wants the privilege separation folder
# /run/sshd, which its service creates at boot. Where it is missing, each
# sshd runs in a mount namespace of its own with a fresh tmpfs on /run that
# holds it, so that the machine's /run is left as it is.

hosts=(host-a host-b)
declare -A hosts_address=([host-a]=127.0.0.2 [host-b]=127.0.0.3) hosts_pid=() hosts_port=()
# What ran on a host when it froze, by name: process ids, one a line.
declare -A hosts_stopped=()
hosts_ssh=
hosts_bin=
# shellcheck disable=SC2034 # for the callers
hosts_killed=0 hosts_frozen=0
hosts_dir=

# hosts_launch NAME PORT: starts NAME's sshd on PORT; 0 once it listens.
hosts_launch() {
    local name=$1 port=$2 dir="$hosts_dir/$1"
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress ${hosts_address[$name]}:$port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $hosts_dir/client_key.pub
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
PrintMotd no
PrintLastLog no
AllowTcpForwarding no
AllowAgentForwarding no
X11Forwarding no
PermitTunnel no
MaxStartups 200
MaxSessions 200
# The session's shell is then not the first: bash reads ~/.bashrc for
# commands from sshd only at the first level, and the hosts run what they
# are given, whatever the machine's dotfiles. Temporary files, such as GNU
# parallel's job scripts and the work folders of the copying recipe, stay in
# the host's own folder.
SetEnv SHLVL=1 TMPDIR=$dir/tmp
CONFIG
    local sshd=(/usr/sbin/sshd -D -e -f "$dir/sshd_config")
    if [[ -d /run/sshd ]]; then
        "${sshd[@]}" 2>"$dir/log" &
    else
        # shellcheck disable=SC2016
        unshare --mount --propagation private sh -c \
            'mount -t tmpfs -o mode=755,size=1m vantok-run /run && mkdir -m 755 /run/sshd && exec "$@"' \
            sh "${sshd[@]}" 2>"$dir/log" &
    fi
    hosts_pid[$name]=$!
    for _ in $(seq 200); do
        grep -q '^Server listening' "$dir/log" && return 0
        kill -0 "${hosts_pid[$name]}" 2>/dev/null || break
        sleep 0.05
    done
    kill "${hosts_pid[$name]}" 2>/dev/null || true
    wait "${hosts_pid[$name]}" 2>/dev/null || true
    unset "hosts_pid[$name]"
    return 1
}

hosts_start() {
    hosts_dir=$1
    if [[ -n ${2:-} ]]; then
        local i
        hosts=()
        hosts_address=()
        for ((i = 1; i <= $2; i++)); do
            hosts+=("$(printf h%03d "$i")")
            hosts_address[${hosts[-1]}]=127.0.$(((i + 9) / 256)).$(((i + 9) % 256))
        done
    fi
    command -v /usr/sbin/sshd >/dev/null || { echo "no /usr/sbin/sshd" >&2; return 2; }
    if [[ ! -d /run/sshd ]] && ! unshare --mount --propagation private \
        sh -c 'mount -t tmpfs -o size=1m vantok-run /run' 2>/dev/null; then
        echo "sshd needs /run/sshd, which is missing, and no mount namespace can be made here to hold one" >&2
        return 2
    fi
    mkdir -p "$hosts_dir"
    ssh-keygen -q -t ed25519 -N '' -C vantok-client -f "$hosts_dir/client_key"
    : >"$hosts_dir/known_hosts"
    {
        echo "Host ${hosts[*]}"
        echo "    User root"
        echo "    IdentityFile $hosts_dir/client_key"
        echo "    IdentitiesOnly yes"
        echo "    UserKnownHostsFile $hosts_dir/known_hosts"
        echo "    GlobalKnownHostsFile /dev/null"
        echo "    StrictHostKeyChecking yes"
        echo "    CheckHostIP no"
        echo "    UpdateHostKeys no"
        echo "    BatchMode yes"
        echo "    LogLevel ERROR"
    } >"$hosts_dir/ssh_config"
    local name port
    for name in "${hosts[@]}"; do
        mkdir -p "$hosts_dir/$name/tmp"
        ssh-keygen -q -t ed25519 -N '' -C "$name" -f "$hosts_dir/$name/host_key"
        echo "$name $(cut -d' ' -f1,2 "$hosts_dir/$name/host_key.pub")" >>"$hosts_dir/known_hosts"
        # A port that is taken makes sshd fail at once: try another.
        for _ in $(seq 20); do
            port=$((20000 + RANDOM % 40000))
            hosts_launch "$name" "$port" && break
            port=
        done
        if [[ -z $port ]]; then
            echo "$name: sshd did not start:" >&2
            cat "$hosts_dir/$name/log" >&2
            return 1
        fi
        hosts_port[$name]=$port
        {
            echo "Host $name"
            echo "    HostName ${hosts_address[$name]}"
            echo "    Port $port"
            echo "    HostKeyAlias $name"
        } >>"$hosts_dir/ssh_config"
    done
    hosts_ssh="ssh -F $hosts_dir/ssh_config"
    hosts_bin="$hosts_dir/bin"
    mkdir -p "$hosts_bin"
    printf '#!/bin/sh\nexec %s -F %q "$@"\n' "$(command -v ssh)" "$hosts_dir/ssh_config" >"$hosts_bin/ssh"
    chmod +x "$hosts_bin/ssh"
    for name in "${hosts[@]}"; do
        $hosts_ssh "$name" true || { echo "$name: cannot log in" >&2; return 1; }
    done
}

# hosts_tree PID: PID and all its descendants, one a line.
hosts_tree() {
    local -A children=()
    local pid ppid
    while read -r pid ppid; do children[$ppid]+=" $pid"; done < <(ps -e -o pid=,ppid=)
    local queue=("$1")
    while ((${#queue[@]})); do
        pid=${queue[0]}
        queue=("${queue[@]:1}")
        echo "$pid"
        # shellcheck disable=SC2206
        queue+=(${children[$pid]:-})
    done
}

# hosts_halt PID: stops PID and its descendants, again until the tree stops
# growing, so that no session forks past it; prints the tree.
hosts_halt() {
    local tree before=
    while tree=$(hosts_tree "$1") && [[ $tree != "$before" ]]; do
        # shellcheck disable=SC2086
        kill -STOP $tree 2>/dev/null || true
        before=$tree
    done
    echo "$tree"
}

hosts_kill() {
    local name=$1 pid=${hosts_pid[$1]:-}
    [[ -n $pid ]] || return 0
    # Stop the whole tree first, then kill it at once, as a machine that
    # dies; with it whatever was left of it when it froze, which may have
    # lost its sshd since (a session's child outlives the session).
    local tree
    tree=$(hosts_halt "$pid")
    # shellcheck disable=SC2034
    hosts_killed=$(($(wc -l <<<"$tree") - 1))
    # shellcheck disable=SC2086
    kill -KILL $tree ${hosts_stopped[$name]:-} 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset "hosts_pid[$name]" "hosts_stopped[$name]"
}

hosts_freeze() {
    local name=$1 pid=${hosts_pid[$1]:-}
    [[ -n $pid ]] || return 0
    hosts_stopped[$name]=$(hosts_halt "$pid")
    # shellcheck disable=SC2034
    hosts_frozen=$(($(wc -l <<<"${hosts_stopped[$name]}") - 1))
}

hosts_thaw() {
    local name=$1 pid=${hosts_pid[$1]:-}
    [[ -n $pid ]] || return 0
    # shellcheck disable=SC2046,SC2086
    kill -CONT ${hosts_stopped[$name]:-} $(hosts_tree "$pid") 2>/dev/null || true
}

hosts_revive() {
    [[ -z ${hosts_pid[$1]:-} ]] || return 0
    hosts_launch "$1" "${hosts_port[$1]}"
}

hosts_settled() {
    local name=$1 pid=${hosts_pid[$1]:-} left
    [[ -n $pid ]] || return 0
    for _ in $(seq $(($2 * 10))); do
        # Those still alive (not zombies), the sshd itself aside.
        # shellcheck disable=SC2086
        left=$(ps -o pid=,stat= -p "$(echo $pid ${hosts_stopped[$name]:-} | tr ' ' ,)" |
            awk -v sshd="$pid" '$1 != sshd && $2 !~ /^Z/')
        [[ -z $left && $(hosts_tree "$pid") == "$pid" ]] && return 0
        sleep 0.1
    done
    return 1
}

hosts_stop() {
    local name
    for name in "${!hosts_pid[@]}"; do hosts_kill "$name"; done
}
