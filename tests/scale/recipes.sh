# shellcheck shell=bash
# The read-me's recipes for cutting at scale, as functions, so that
# tests/scale/run and bench/run run them as written. Sourced.

# by_folder: NUL-terminated names in, the same names out grouped by the
# folder their pieces land in: the text of the name before its first dot, up
# to its last slash. Each group keeps the input's order and ends with an
# empty name; the groups come in the order of their first names.
by_folder() {
    perl -0ne 'chomp; ($d = $_) =~ s/\..*//s; $d =~ s{[^/]*\z}{};
        push @order, $d unless exists $group{$d}; $group{$d} .= "$_\0";
        END { print "$group{$_}\0" for @order }'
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

# cut_groups COMMAND [PARALLEL-OPTION...]: the output of by_folder on
# standard input, each group given to one job of xargs -0 -n 500 COMMAND.
cut_groups() {
    local command=$1
    shift
    parallel --pipe --block 16M --recend '\0\0' --rrs -N 1 "$@" xargs -0 -n 500 "$command"
}

# cut_by_folder DIR JOBS [COMMAND]: the local recipe over DIR's containers.
cut_by_folder() {
    find "$1" -name '*.bin' -print0 | by_folder | cut_groups "${3:-vantok}" -j "$2"
}

# cut_one_folder DIR JOBS [COMMAND]: xargs -P over DIR's containers, as they come.
cut_one_folder() {
    find "$1" -name '*.bin' -print0 | xargs -0 -n 500 -P "$2" "${3:-vantok}"
}

# The --return options that bring back the 24 pieces of each argument: the
# argument's text before its first dot (not parallel's {.}, which drops only
# the last extension), then the suffix.
piece_returns=()
for k in $(seq 0 23); do piece_returns+=(--return "{=s/\\..*//s=}.$(printf %03x "$k")"); done

# cut_by_copy SSHLOGIN WORKDIR [COMMAND] [PARALLEL-OPTION...]: NUL-terminated
# names on standard input, each copied to a host, cut there in WORKDIR, its
# pieces copied back beside it and the copies removed. rsync since 3.2.4
# protects names from the remote shell itself, which GNU parallel also does:
# RSYNC_OLD_ARGS=1 leaves that to parallel, so names with spaces survive.
cut_by_copy() {
    local login=$1 workdir=$2 command=${3:-vantok}
    shift 3
    RSYNC_OLD_ARGS=1 parallel -0 --sshlogin "$login" --workdir "$workdir" \
        --transferfile {} "${piece_returns[@]}" --cleanup "$@" "$command" {}
}
