# shellcheck shell=bash
# The read-me's recipes for cutting at scale, as functions, so that
# tests/scale/run and bench/run run them as written. Sourced.
#
# The read-me shows the helpers (by_folder to cut_there) as they stand here,
# and the command lines of the functions below them with their arguments
# filled in; tests/scale/run checks that the helpers match.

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

# cut_there: what a job of the copying recipe runs on its host, with the
# command to cut with as $1: a fresh folder, the tar stream of tar-ssh
# unpacked there (the list of names, then the files under files/), the files
# cut in the list's order, then a tar stream back of the folder files/ and
# in it the pieces that the names give by vantok's rule and that are there,
# then vantok's report and its exit status, last, under meta/; the folder
# is removed however the job ends.
cut_there=$(cat <<'SCRIPT'
d=$(mktemp -d) || exit 1
trap 'cd / && rm -rf "$d"' EXIT
trap 'exit 1' HUP INT TERM
cd "$d" && mkdir meta files && tar -x -i && cd files || exit 1
xargs -0 "$1" <../list >../meta/report
echo $? >../meta/status
cd .. && perl -0ne 'BEGIN { print "files\0" } chomp; (my $base = $_) =~ s/\..*//s;
    for (map { sprintf "files/%s.%03x", $base, $_ } 0 .. 23) { print "$_\0" if -f && !$seen{$_}++ }
    END { print "meta/report\0meta/status\0" }' list | tar -c --null --no-recursion -T -
SCRIPT
)

# tar-ssh: the ssh for GNU parallel's --ssh that carries those streams.
tar_ssh="$recipes_root/examples/tar-ssh"

# The ssh settings of the recipes across machines: a host that does not
# answer within 5 s, or stops answering for 10 to 15 s, fails the job's
# ssh, and GNU parallel tries the job on another host (--retries).
ssh_watch=(ssh -o ConnectTimeout=5 -o ServerAliveInterval=5 -o ServerAliveCountMax=2)

# cut_chunks JOBS [COMMAND]: the output of pack_groups on standard input,
# each chunk cut by one xargs -0 COMMAND, in order, JOBS chunks at once.
cut_chunks() {
    local chunks status=0
    chunks=$(mktemp -d)
    chunk_files "$chunks" | xargs -0 -P "$1" -I{} xargs -0 -a {} "${2:-vantok}" || status=$?
    rm -r "$chunks"
    return $status
}

# cut_by_folder DIR JOBS [COMMAND]: the local recipe over DIR's containers.
cut_by_folder() {
    find "$1" -name '*.bin' -print0 | by_folder | pack_groups 500 | cut_chunks "$2" "${3:-vantok}"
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

# cut_shared SSHLOGIN JOBLOG [COMMAND] [PARALLEL-OPTION...]: the
# shared-storage recipe over the chunks on standard input, from the folder
# it is run in, which the hosts see at the same path. Run again with the
# same chunks and joblog, it cuts the chunks that failed or never ran.
cut_shared() {
    local login=$1 joblog=$2 command=${3:-vantok}
    shift $(($# < 3 ? $# : 3))
    cut_groups "$command" --ssh "${ssh_watch[*]}" --sshlogin "$login" --wd "$PWD" \
        --timeout 600 --retries 3 --joblog "$joblog" --resume-failed "$@"
}

# cut_by_copy SSHLOGIN SOCKETS JOBLOG [COMMAND] [PARALLEL-OPTION...]: the
# copying recipe over the chunks on standard input, names relative to the
# folder it is run in: each chunk goes to a host as one tar stream, over one
# ssh connection a host, its master's socket in the folder SOCKETS, is cut
# there in a folder of its own, and its pieces come back the same way.
cut_by_copy() {
    local login=$1 sockets=$2 joblog=$3 command=${4:-vantok} host
    shift $(($# < 4 ? $# : 4))
    local ssh=("${ssh_watch[@]}" -o ControlMaster=auto -o "ControlPath=$sockets/%C" -o ControlPersist=10)
    # One master connection a host, opened before the jobs race to open one each.
    for host in $(tr , '\n' <<<"$login" | sed 's,.*/,,'); do "${ssh[@]}" "$host" true </dev/null || true; done
    parallel --pipe --block 16M --recend '\0\0' --rrs -N 1 --ssh "$tar_ssh ${ssh[*]}" \
        --sshlogin "$login" --timeout 600 --retries 3 \
        --joblog "$joblog" --resume-failed "$@" -q sh -c "$cut_there" sh "$command"
}
