# shellcheck shell=bash
# Two ssh hosts on this machine for GNU parallel's --sshlogin: an sshd on
# 127.0.0.2 and one on 127.0.0.3, each with its own host key, configuration
# and port, and a client key and ssh configuration made for the run.
# Everything lives in one folder; nothing listens beyond loopback. Sourced by
# tests/scale/run and bench/run.
#   hosts_start DIR     starts both; sets hosts_ssh (the ssh command line for
#                       parallel's --ssh) and hosts (their names, "host-a" and
#                       "host-b"); returns 2, saying why, where sshd cannot
#                       run here
#   hosts_kill NAME     kills that host's sshd and every session under it;
#                       sets hosts_killed to the number of processes under it
#   hosts_stop          stops whatever hosts_start started (call it from a trap)
#
# On Debian, sshd running as root wants the privilege separation folder
# /run/sshd, which its service creates at boot. Where it is missing, each
# sshd runs in a mount namespace of its own with a fresh tmpfs on /run that
# holds it, so that the machine's /run is left as it is.

hosts=(host-a host-b)
declare -A hosts_address=([host-a]=127.0.0.2 [host-b]=127.0.0.3) hosts_pid=()
hosts_ssh=
# shellcheck disable=SC2034 # for the callers
hosts_killed=0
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
# parallel's job scripts, stay in the hosts' folder.
SetEnv SHLVL=1 TMPDIR=$hosts_dir/tmp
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
    command -v /usr/sbin/sshd >/dev/null || { echo "no /usr/sbin/sshd" >&2; return 2; }
    if [[ ! -d /run/sshd ]] && ! unshare --mount --propagation private \
        sh -c 'mount -t tmpfs -o size=1m vantok-run /run' 2>/dev/null; then
        echo "sshd needs /run/sshd, which is missing, and no mount namespace can be made here to hold one" >&2
        return 2
    fi
    mkdir -p "$hosts_dir/tmp"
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
        echo "    ControlMaster no"
        echo "    ControlPath none"
        echo "    ConnectTimeout 10"
        echo "    ServerAliveInterval 5"
        echo "    ServerAliveCountMax 2"
        echo "    LogLevel ERROR"
    } >"$hosts_dir/ssh_config"
    local name port
    for name in "${hosts[@]}"; do
        mkdir -p "$hosts_dir/$name"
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
        {
            echo "Host $name"
            echo "    HostName ${hosts_address[$name]}"
            echo "    Port $port"
            echo "    HostKeyAlias $name"
        } >>"$hosts_dir/ssh_config"
    done
    hosts_ssh="ssh -F $hosts_dir/ssh_config"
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

hosts_kill() {
    local name=$1 pid=${hosts_pid[$1]:-} before=
    [[ -n $pid ]] || return 0
    # Stop the whole tree first, until it stops growing, so that no session
    # forks or outlives it; then kill it at once, as a machine that dies.
    local tree
    while tree=$(hosts_tree "$pid") && [[ $tree != "$before" ]]; do
        # shellcheck disable=SC2086
        kill -STOP $tree 2>/dev/null || true
        before=$tree
    done
    # shellcheck disable=SC2034
    hosts_killed=$(($(wc -l <<<"$tree") - 1))
    # shellcheck disable=SC2086
    kill -KILL $tree 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset "hosts_pid[$name]"
}

hosts_stop() {
    local name
    for name in "${!hosts_pid[@]}"; do hosts_kill "$name"; done
}
