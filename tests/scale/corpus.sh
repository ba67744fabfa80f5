# shellcheck shell=bash
# shellcheck disable=SC2154 # vantok and work are the caller's
# Corpora for the tests of cutting at scale, and the check that a recipe left
# exactly the files of one serial run of vantok. Sourced by tests/scale/run
# and tests/slurm/run, which set vantok (the command under test) and work
# (their temporary folder) and define fail MESSAGE (counts a failure).

# containers FILE...: a valid container of random bytes at each FILE (its
# folder made if need be), each with its own table, so that a piece from
# the wrong container shows.
containers() {
    perl -MFile::Basename=dirname -MFile::Path=make_path -e 'for my $file (@ARGV) {
        make_path(dirname $file);
        my $size = 100 + int rand 3000;
        my @ends = sort { $a <=> $b } map { 48 + int rand($size - 47) } 1 .. 24;
        my $data = join "", map { chr int rand 256 } 1 .. $size;
        substr($data, 0, 48) = pack "v24", @ends;
        open my $out, ">", $file or die "$file: $!";
        print $out $data;
        close $out or die "$file: $!";
    }' -- "$@"
}

# Names that a recipe gets wrong if it splits on white space, takes a leading
# dash for an option, cuts the base at the last dot instead of the first, or
# sends pieces of one base to two processes: same.bin and same.dat write the
# same pieces, e.bin rewrites e.003 before e.003 is cut, and the pieces of
# d.x/y.bin land beside d.bin, as d.000 to d.017.
# shellcheck disable=SC2034 # for the callers
tricky=(plain.bin several.dots.in.a.name.bin 'with space.bin' -leading-dash.bin
    $'new\nline.bin' same.bin same.dat e.bin e.003 d.bin d.x/y.bin
    'sub dir/a.bin' 'sub dir/b.c.d.bin' 'sub dir/-x.bin' 'sub dir/deeper/z.bin'
    $'new\nline dir/r.bin')

# corpus DIR FOLDERS PER_FOLDER NAME...: the NAMEs and, in FOLDERS folders
# f001 on, PER_FOLDER containers each; DIR.list names them all,
# NUL-terminated, the NAMEs first and in their order.
corpus() {
    local dir=$1 folders=$2 each=$3
    shift 3
    mkdir -p "$dir"
    local names=("$@") folder
    for folder in $(seq -f f%03g "$folders"); do
        mapfile -t -O "${#names[@]}" names < <(seq -f "$folder/c%03g.bin" "$each")
    done
    (
        cd "$dir" || exit
        containers "${names[@]}"
    )
    printf "%s\0" "${names[@]}" >"$dir.list"
}

# snapshot DIR: every file under DIR with its checksum, in a fixed order.
snapshot() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# expect_serial NAME DIR: DIR, after a recipe, must hold exactly what the
# pristine copy DIR.orig holds after one serial run over DIR's list.
expect_serial() {
    local name=$1 dir=$2 reference="$2.serial"
    rm -rf "$reference"
    cp -a "$dir.orig" "$reference"
    (cd "$reference" && xargs -0 "$vantok" <"$dir.list" >/dev/null)
    if ! diff <(snapshot "$reference") <(snapshot "$dir") >"$work/diff"; then
        fail "$name: the files differ from a serial run's:"
        head -20 "$work/diff"
    else
        echo "ok: $name ($(tr -cd '\0' <"$dir.list" | wc -c) containers, $(snapshot "$dir" | wc -l) files as a serial run leaves them)"
    fi
}

# prepare NAME FOLDERS PER_FOLDER NAME...: a corpus in $work/NAME and its
# pristine copy $work/NAME.orig.
prepare() {
    local dir="$work/$1"
    shift
    corpus "$dir" "$@"
    cp -a "$dir" "$dir.orig"
}
