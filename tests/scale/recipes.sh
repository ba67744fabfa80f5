# shellcheck shell=bash
# The read-me's recipes for cutting at scale, as functions, so that
# tests/scale/run and bench/run run them as written. Sourced.
#
# The read-me shows the helpers (by_folder to cut_there) as they stand here,
# and the command lines of cut_chunks, cut_shared and cut_by_copy (there
# cut_copied) with their arguments filled in; tests/scale/run checks every
# block of its sections against this file.

recipes_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# by_folder: NUL-terminated names in, the same names out grouped by the
# folder their pieces land in: the folder that the text of the name before
# its first dot names, up to its last slash, known by its device and inode
# (stat, links followed), so that big/, big//, an absolute spelling and a
# link to it are one group; a folder that cannot be stat'ed is known by its
# text. Each group keeps the input's order and ends with an empty name; the
# groups come in the order of their first names. A group is whole only once
# the input has ended, so nothing comes out before then; each name is
# numbered with its group and sorted by that number with sort -s, which
# keeps at most 64 MiB in memory and spills the rest to $TMPDIR.
by_folder() {
    perl -0ne 'chomp; ($d = $_) =~ s/\..*//s; $d =~ s{[^/]*\z}{};
        unless (exists $group{$d}) {
            my @s = stat($d eq "" ? "." : $d);
            my $id = @s ? "$s[0]:$s[1]" : "\0$d";
            $number{$id} = keys %number unless exists $number{$id};
            $group{$d} = $number{$id};
        }
        printf "%012d\t%s\0", $group{$d}, $_' |
        LC_ALL=C sort -z -s -k1,1 -S 64M |
        perl -0ne 'chomp; my ($g, $name) = split /\t/, $_, 2;
            print "\0" if defined $last && $g ne $last; $last = $g; print "$name\0";
            END { print "\0" if defined $last }'
}

# select_cut NAMES: of the NUL-terminated names in the file NAMES, those
# that vantok-list, one dry run over them all, says vantok cuts, in their
# order, NUL-terminated. Each name is taken from NAMES as it stands, paired
# with its record by position: the record's "file" holds U+FFFD for a byte
# that is not UTF-8, so it cannot give the name back. vantok-list's status 1
# (a file it would not cut) is what the selection is for; an empty name,
# which vantok-list leaves out, is left out here too.
select_cut() {
    { vantok-list --json --files0-from="$1" || [ $? -eq 1 ]; } | perl -MJSON::PP -e '
        open my $names, "<", shift or die "$!\n";
        local $/ = "\0";
        while (my $record = do { local $/ = "\n"; <STDIN> }) {
            my $name;
            do { $name = <$names> // die "more records than names\n" } while $name eq "\0";
            print $name if decode_json($record)->{outcome} eq "cut";
        }' "$1"
}

# pack_groups MIN: the output of by_folder on standard input, the same
# groups out packed into chunks of whole groups, in order, each chunk
# holding at least MIN names (the last one may hold fewer), in by_folder's
# form: each name followed by a NUL, each chunk by one more. A group is
# never split, so names that collide stay in one chunk and in order.
pack_groups() {
    perl -0 -e 'my $min = shift; my ($chunk, $count) = ("", 0); local $/ = "\0";
        while (my $name = <STDIN>) {
            chomp $name;
            if ($name ne "") { $chunk .= "$name\0"; $count++; next }
            if ($count >= $min) { print "$chunk\0"; ($chunk, $count) = ("", 0) }
        }
        print "$chunk\0" if $count;' "$1"
}

# chunk_files DIR: the output of pack_groups on standard input, each chunk
# written to a file of its own in DIR (DIR/1, DIR/2, ...), each name
# followed by a NUL; the name of each file written out, NUL-terminated, as
# soon as the file is whole, so that its chunk can be cut while the next
# ones are still being read.
chunk_files() {
    perl -0 -e '$| = 1; my $dir = shift; my ($count, $out) = (0);
        while (my $name = <STDIN>) {
            if ($name eq "\0") { close $out or die "$!\n"; undef $out; print "$dir/$count\0"; next }
            $out or open $out, ">", "$dir/" . ++$count or die "$dir/$count: $!\n";
            print $out $name;
        }' "$1"
}

# cut_here: what a job of the shared-storage recipe runs on its host, with
# the commands to cut with and to list with as $1 and $2: the chunk on
# standard input kept in a file, the dry run's listing of it (one JSON line
# a name), then the lines vantok prints cutting it, all on standard output;
# its status is that of the cut. The file is removed however the job ends,
# as cut_there removes its folder: the signals that end a job are ignored
# until the file has its watcher and its traps, so none can come between.
cut_here=$(cat <<'SCRIPT'
trap '' HUP INT TERM
f=$(mktemp) || exit 1
perl -e 'setpgrp; my $job = getppid; select undef, undef, undef, 0.1 while kill 0, $job;
    unlink shift' "$f" </dev/null >/dev/null 2>&1 &
trap 'trap "" HUP INT TERM; rm -f "$f"' EXIT
trap 'exit 1' HUP INT TERM
cat >"$f" || exit 1
"$2" --json --files0-from="$f"
xargs -0 "$1" <"$f"
SCRIPT
)

# cut_there: what a job of the copying recipe runs on its host, with the
# commands to cut with and to list with as $1 and $2: a fresh folder, the
# tar stream of tar-ssh unpacked there (the list of names, then the files
# under files/), the dry run's listing and then the files cut in the list's
# order, then a tar stream back of the folder files/ and in it the pieces
# that the names give by vantok's rule and that are there, then the listing
# with vantok's lines and its exit status, last, under meta/; the folder is
# removed however the job ends: by the job, deaf to the later signals with
# which GNU parallel's wrapper on the host ends a job (TERM three times,
# then KILL), and, should the KILL come first, by a watcher in a process
# group of its own, once the job's shell is gone.
cut_there=$(cat <<'SCRIPT'
trap '' HUP INT TERM
d=$(mktemp -d) || exit 1
perl -e 'setpgrp; my $job = getppid; select undef, undef, undef, 0.1 while kill 0, $job;
    exec "rm", "-rf", shift' "$d" </dev/null >/dev/null 2>&1 &
trap 'trap "" HUP INT TERM; cd / && rm -rf "$d"' EXIT
trap 'exit 1' HUP INT TERM
cd "$d" && mkdir meta files && tar -x -i && cd files || exit 1
{ "$2" --json --files0-from=../list; xargs -0 "$1" <../list; echo $? >../meta/status; } >../meta/report
cd .. && perl -0ne 'BEGIN { print "files\0" } chomp; (my $base = $_) =~ s/\..*//s;
    for (map { sprintf "files/%s.%03x", $base, $_ } 0 .. 23) { print "$_\0" if -f && !$seen{$_}++ }
    END { print "meta/report\0meta/status\0" }' list | tar -c --null --no-recursion -T -
SCRIPT
)

# new_run RUNS: the output of pack_groups on standard input kept as the
# chunks of a new run, in a folder of its own under RUNS, with their
# checksum; prints the run's folder. Each job's output goes there too.
new_run() {
    local run
    mkdir -p "$1" && run=$(mktemp -d "$1/$(date +%Y%m%dT%H%M%S)-XXXX") &&
        cat >"$run/chunks" && (cd "$run" && sha256sum chunks >chunks.sha256) && echo "$run"
}

# resume RUN CUT [ARG...]: runs CUT RUN ARG... again, the recipe that cut
# RUN, which then cuts the chunks that failed or never ran; refuses if the
# run's chunks are no longer those it began with.
resume() {
    if ! (cd "$1" && sha256sum --status -c chunks.sha256 2>/dev/null); then
        echo "resume: the chunks of $1 are not those the run began with; start a new run" >&2
        return 2
    fi
    "$2" "$1" "${@:3}"
}

# report RUN: what the run in folder RUN did, from the chunks it was given
# (RUN/chunks) and each chunk's output (RUN/K.out for chunk K: the dry
# run's JSON line for each of its names, in order, then the lines vantok
# printed): "vantok: N containers, C cut, F refused", then for each refused
# container, in the order of the names, {"file":NAME,"line":LINE} as the dry
# run writes them. A chunk that did not finish (by RUN/joblog, where there
# is one), or whose lines differ from those its dry run foresaw, gets a line
# of its own that says so. Status 0 if every container was cut, 1 if some
# were refused, 2 if a chunk did not finish or its lines differ.
report() {
    perl -MJSON::PP -e '
        my $run = shift; my $json = JSON::PP->new->utf8->allow_nonref;
        # Bytes that are not UTF-8 become U+FFFD, one each, as the listing shows them.
        sub text { my $s = shift; $s =~ s/\G(?:([\x00-\x7f]|[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]
            |[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}
            |[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2})|.)/defined $1 ? $1 : "\xef\xbf\xbd"/gsex; $s }
        sub bytes { my $s = shift; utf8::encode($s); $s }
        # A JSON string as the bytes of its text; null as undef.
        sub string { my $r = shift; $r eq "null" ? undef : $r =~ /\\/ ? bytes($json->decode($r)) : substr $r, 1, -1 }
        # The top-level values of one JSON object, as written.
        sub fields { my ($depth, $key, $last, %raw) = (0);
            while ($_[0] =~ /\G\s*(?:("(?:[^"\\]|\\.)*")|([\[{])|([\]}])|(:)|(,)|([^\s"\[\]{}:,]+))/gs) {
                if (defined $1) { if ($depth == 1 && defined $key) { $raw{substr $key, 1, -1} = $1; undef $key } else { $last = $1 } }
                elsif (defined $2) { $depth++; undef $key } elsif (defined $3) { $depth-- }
                elsif (defined $4) { $key = $depth == 1 ? $last : undef }
                elsif (defined $5) { undef $key; undef $last }
                else { $raw{substr $key, 1, -1} = $6 if $depth == 1 && defined $key; undef $key }
                last if exists $raw{file} && exists $raw{line} }
            %raw }
        my %done; my $logged = open my $log, "<", "$run/joblog";
        if ($logged) { <$log>; while (<$log>) { my @f = split /\t/; $done{$f[0]} = 1 if $f[6] eq "0" && $f[7] eq "0" } }
        open my $in, "<", "$run/chunks" or die "report: $run/chunks: $!\n";
        my ($total, $cut, $refused, $bad, $k, @names, @out) = (0, 0, 0, 0, 0);
        local $/ = "\0";
        while (1) {
            my $name = <$in>;
            if (defined $name && $name ne "\0") { chomp $name; push @names, $name; next }
            last unless @names;
            $k++; $total += @names;
            my $count = @names; my @chunk = splice @names;
            my $output;
            if (($logged && !$done{$k}) || !open(my $fh, "<", "$run/$k.out")) {
                push @out, "vantok: chunk $k ($count containers) did not finish\n"; $bad = 1; next;
            } else { local $/; $output = <$fh> // "" }
            my ($foreseen, @lines, @records) = ("");
            my $at = 0;
            while (@records < $count) {
                my $end = index $output, "\n", $at; last if $end < 0;
                push @records, substr $output, $at, $end - $at; $at = $end + 1;
            }
            substr($output, 0, $at) = "";
            for my $i (0 .. $#records) {
                my %raw = fields($records[$i]);
                my $file = eval { string($raw{file} // "null") };
                if (!defined $file || $file ne text($chunk[$i]) || !defined $raw{line}) { @records = (); last }
                my $line = string($raw{line});
                if (defined $line) { $refused++; $foreseen .= "$line\n"; push @lines, "{\"file\":$raw{file},\"line\":$raw{line}}\n" }
                else { $cut++ }
            }
            if (@records < $count) {
                push @out, "vantok: chunk $k ($count containers): the dry run did not list its names\n"; $bad = 1; next;
            }
            push @out, @lines;
            my $printed = text($output);
            if ($printed ne $foreseen) {
                my ($f, $p) = ($foreseen, $printed); utf8::decode($_) for $f, $p;
                push @out, "vantok: chunk $k: vantok printed other lines than its dry run foresaw: "
                    . JSON::PP->new->utf8->canonical->encode({ chunk => $k, foreseen => $f, printed => $p }) . "\n";
                $bad = 1;
            }
        }
        print "vantok: $total containers, $cut cut, $refused refused\n", @out;
        exit($bad ? 2 : $refused ? 1 : 0);' "$1"
}

# check_hosts COMMANDS HOST...: whether GNU parallel is here and each
# command of COMMANDS ("perl vantok vantok-list") is on the PATH of a
# non-interactive login on each HOST; says what is missing where. Status 1
# if anything is.
check_hosts() {
    local commands=$1 host missing status=0
    shift
    if ! parallel --will-cite --version 2>/dev/null | grep -q 'GNU parallel'; then
        echo "here: GNU parallel is missing (Debian, Ubuntu: apt-get install parallel)" >&2
        status=1
    fi
    for host; do
        # shellcheck disable=SC2016 # expanded on the host
        if ! missing=$(ssh -o ConnectTimeout=5 -o BatchMode=yes "$host" \
            'for c in '"$commands"'; do command -v "$c" >/dev/null || printf " %s" "$c"; done' </dev/null); then
            echo "$host: cannot log in without a password (ssh -o BatchMode=yes $host)" >&2
            status=1
        elif [[ -n $missing ]]; then
            echo "$host: not on the PATH of a non-interactive login:$missing" >&2
            status=1
        fi
    done
    return $status
}

# tar-ssh: the ssh for GNU parallel's --ssh that carries those streams.
tar_ssh="$recipes_root/examples/tar-ssh"

# The ssh settings of the recipes across machines: a host that does not
# answer within 5 s, or stops answering for 10 to 15 s, fails the job's
# ssh, and GNU parallel tries the job on another host (--retries).
ssh_watch=(ssh -o ConnectTimeout=5 -o ServerAliveInterval=5 -o ServerAliveCountMax=2)

# cut_chunks JOBS [COMMAND [LISTER]]: the output of pack_groups on standard
# input, each chunk listed by LISTER --json and cut by one xargs -0
# COMMAND, in order, JOBS chunks at once, in a folder of the run; then the
# report, with its status, and the run's folder removed. Its lines past the
# first two are the read-me's block on one machine, from its tee on, with
# the arguments in the place of the read-me's words.
# shellcheck disable=SC2016 # expanded by the job's sh
cut_chunks() {
    local run status=0
    run=$(mktemp -d)
    tee "$run/chunks" | chunk_files "$run" |
        xargs -0 -P "$1" -I{} sh -c '{ "$2" --json --files0-from="$1"; xargs -0 -a "$1" "$3"; } >"$1.out"' sh {} "${3:-vantok-list}" "${2:-vantok}"
    report "$run" || status=$?
    rm -r "$run"
    return $status
}

# cut_by_folder DIR JOBS [COMMAND [LISTER]]: the local recipe over DIR's containers.
cut_by_folder() {
    find "$1" -name '*.bin' -print0 | by_folder | pack_groups 500 | cut_chunks "$2" "${3:-vantok}" "${4:-vantok-list}"
}

# cut_selected: the read-me's local recipe over the containers that
# select_cut picks from every file under incoming, from the folder it is run
# in. Its lines past the first are the read-me's block, indented.
cut_selected() {
    local names chunks
    names=$(mktemp)
    find incoming -type f ! -name '*.[0-9a-f][0-9a-f][0-9a-f]' -print0 >"$names"
    chunks=$(mktemp -d)
    select_cut "$names" | by_folder | pack_groups 500 | chunk_files "$chunks" |
        xargs -0 -P "$(nproc)" -I{} xargs -0 -a {} vantok
    rm -r "$chunks" "$names"
}

# cut_one_folder DIR JOBS [COMMAND]: xargs -P over DIR's containers, as they come.
cut_one_folder() {
    find "$1" -name '*.bin' -print0 | xargs -0 -n 500 -P "$2" "${3:-vantok}"
}

# cut_groups COMMAND [PARALLEL-OPTION...]: the output of by_folder or of
# pack_groups on standard input, each group or chunk given to one job of
# xargs -0 COMMAND.
cut_groups() {
    local command=$1
    shift
    parallel --pipe --block 16M --recend '\0\0' --rrs -N 1 "$@" xargs -0 "$command"
}

# cut_shared RUN SSHLOGIN [COMMAND [LISTER]] [PARALLEL-OPTION...]: the
# shared-storage recipe over the chunks of the run in folder RUN (made by
# new_run), from the folder it is run in, which the hosts see at the same
# path; then its report. Run again on the same RUN (by resume), it cuts the
# chunks that failed or never ran.
cut_shared() {
    local login=$2 command=${3:-vantok} lister=${4:-vantok-list} options=("${@:5}")
    parallel --will-cite --pipe --block 16M --recend '\0\0' --rrs -N 1 \
        --ssh "${ssh_watch[*]}" \
        --sshlogin "$login" --wd "$PWD" --timeout 600 --retries 3 \
        --joblog "$1/joblog" --resume-failed --results "$1/{#}.out" "${options[@]}" \
        -q sh -c "$cut_here" sh "$command" "$lister" <"$1/chunks"
    report "$1"
}

# cut_by_copy RUN SSHLOGIN [COMMAND [LISTER]] [PARALLEL-OPTION...]: the
# copying recipe over the chunks of the run in folder RUN, names relative
# to the folder it is run in: each chunk goes to a host as one tar stream,
# over one ssh connection a job slot, is cut there in a folder of its own,
# and its pieces come back the same way; then the report. The master
# connections live in a private folder of their own, which goes at the end.
# One master connection a job slot and host, opened by the slot's first job
# there and kept for the whole run: the jobs of a host do not share one ssh
# process, and a host takes no more logins than there are slots. The shell
# in which GNU parallel runs a job's ssh expands the slot's number.
cut_by_copy() {
    local login=$2 command=${3:-vantok} lister=${4:-vantok-list} options=("${@:5}")
    local sockets socket
    sockets=$(mktemp -d)
    local ssh=("${ssh_watch[@]}"
        -o ControlMaster=auto -o "ControlPath=$sockets/%C-\$PARALLEL_JOBSLOT" -o ControlPersist=yes)
    parallel --will-cite --pipe --block 16M --recend '\0\0' --rrs -N 1 --ssh "$tar_ssh ${ssh[*]}" \
        --sshlogin "$login" --timeout 600 --retries 3 \
        --joblog "$1/joblog" --resume-failed --results "$1/{#}.out" "${options[@]}" \
        -q sh -c "$cut_there" sh "$command" "$lister" <"$1/chunks"
    for socket in "$sockets"/*; do ssh -o "ControlPath=$socket" -O exit master 2>/dev/null || true; done
    rm -rf "$sockets"
    report "$1"
}
