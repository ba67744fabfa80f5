"""The tests' own view of the container format (24 little-endian 16-bit end
offsets at the front), the containers and hostile folders the tests cut,
and a folder's contents by checksum."""

import errno
import hashlib
import os
import stat
import struct
from pathlib import Path

TABLE = 48
PIECES = 24


def container(ends, length, fill=0):
    """A container of length bytes whose table holds ends; the rest counts."""
    table = struct.pack("<24H", *ends)
    body = bytes((fill + i * 7) % 256 for i in range(max(length - TABLE, 0)))
    return (table + body)[:length]


def rising(step, first=TABLE + 10):
    return [first + step * k for k in range(PIECES)]


def from_pieces(pieces):
    """The container whose pieces are these (piece 0 holds the table)."""
    ends, end = [], 0
    for piece in pieces:
        end += len(piece)
        ends.append(end)
    data = b"".join(pieces)
    return struct.pack("<24H", *ends) + data[TABLE:]


def slices(data):
    """The 24 pieces a sound container's table delimits."""
    ends = struct.unpack("<24H", data[:TABLE])
    return [data[(ends[k - 1] if k else 0):ends[k]] for k in range(PIECES)]


def piece_name(base, k):
    return base + b".%03x" % k


GOOD = container(rising(10), rising(10)[-1])
TAIL = container(rising(10), rising(10)[-1] + 100, fill=3)
SHORT = b"\x07" * TABLE
# Piece 10 ends far past the data: vantok writes pieces 0 to 9, then fails.
PAST = container(rising(10)[:10] + [60000] * 14, 400, fill=9)
# Pieces 22 and 23 end at the same offset: the last piece is empty.
EMPTY_LAST = container(rising(10)[:23] + [rising(10)[22]], rising(10)[22] + 1, fill=1)
# More than vantok reads of a file.
LARGE = container([58] + rising(2000, 10_058)[:23], 100_000, fill=11)
# An entry lower than the one before it.
FALLING = container(rising(10)[:5] + [60] + rising(10)[6:], rising(10)[-1], fill=2)
# Piece 3 is itself a container: cutting the piece cuts it again.
NESTED = from_pieces([b"\x00" * 60, b"one", b"", GOOD] + [bytes([k]) * k for k in range(4, 24)])

# What a name in a corpus finds, beside the bytes of a regular file.
DIR, FIFO = "dir", "fifo"


def link(target):
    return ("link", target)


def make(folder, files):
    """Makes files (name -> bytes, DIR, FIFO or link(target)) under folder."""
    for name, what in files.items():
        path = os.path.join(os.fsencode(folder), os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if what == DIR:
            os.mkdir(path)
        elif what == FIFO:
            os.mkfifo(path)
        elif isinstance(what, tuple):
            os.symlink(os.fsencode(what[1]), path)
        else:
            with open(path, "wb") as out:
                out.write(what)


def snapshot(folder):
    """Every name under folder (as bytes) with what it is: a regular
    file's checksum, a link's target, or its kind."""
    top = os.fsencode(folder)
    found = {}
    for parent, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, top)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                found[relative] = ("link", os.readlink(path))
            elif stat.S_ISREG(mode):
                with open(path, "rb") as data:
                    found[relative] = hashlib.sha256(data.read()).hexdigest()
            elif stat.S_ISDIR(mode):
                found[relative] = "dir"
            else:
                found[relative] = "special %o" % stat.S_IFMT(mode)
    return found


def files_of(folder, leave_out=()):
    """The regular files under folder, name (bytes) -> contents."""
    top = os.fsencode(folder)
    found = {}
    for parent, _, files in os.walk(top):
        for name in files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, top)
            if relative not in leave_out and os.path.isfile(path) and not os.path.islink(path):
                found[relative] = Path(os.fsdecode(path)).read_bytes()
    return found


# The runs of vantok that the disk tests make: files made in an empty
# folder, then the arguments, all in one run. Names are bytes.
CUT_CASES = {
    "sound": (
        {b"a.bin": GOOD, b"tail.bin": TAIL, b"large.bin": LARGE, b"empty-last.bin": EMPTY_LAST},
        [b"a.bin", b"tail.bin", b"large.bin", b"empty-last.bin"],
    ),
    "failing": (
        {b"short.bin": SHORT, b"tiny.bin": b"x", b"empty.bin": b"", b"past.bin": PAST,
         b"falling.bin": FALLING, b"folder.bin": DIR, b"49.bin": b"\x00" * 49},
        [b"short.bin", b"tiny.bin", b"empty.bin", b"past.bin", b"falling.bin", b"missing.bin",
         b"folder.bin", b"", b"49.bin"],
    ),
    "hostile names": (
        {b"with space.bin": GOOD, b"new\nline.bin": TAIL, b"-dash.bin": GOOD,
         b"several.dots.in.name.bin": TAIL, b"d.x/y.bin": GOOD, b"tab\t\x1b.bin": TAIL,
         "café.bin".encode(): GOOD, b"\xff\xfe.bin": GOOD, b"dir\xff/a.bin": GOOD,
         b"x.bin": TAIL, b"x" * 251 + b".bin": GOOD},
        [b"with space.bin", b"new\nline.bin", b"-dash.bin", b"several.dots.in.name.bin",
         b"d.x/y.bin", b"tab\t\x1b.bin", "café.bin".encode(), b"\xff\xfe.bin", b"dir\xff/a.bin",
         b"./x.bin", b"gone\n.bin", b"x" * 251 + b".bin", b"y" * 300 + b".bin"],
    ),
    # Later arguments that earlier ones write: the pieces of a.bin, one of
    # which is a container, a link and a hard link's name for a piece, two
    # names with one base, and one name twice.
    "collisions": (
        {b"a.bin": NESTED, b"b.bin": link("a.001"), b"same.bin": GOOD, b"same.dat": TAIL,
         b"g.000": GOOD},
        [b"a.bin", b"b.bin", b"a.003", b"./a.003", b"a.003", b"same.bin", b"same.dat", b"g.000",
         b"g.000"],
    ),
    # Pieces that cannot be written: a folder, a FIFO and a dangling link
    # into a missing folder where the pieces go; none of them may change.
    "unwritable pieces": (
        {b"c.bin": GOOD, b"c.005": DIR, b"f.bin": TAIL, b"f.002": FIFO, b"l.bin": GOOD,
         b"l.004": link("nowhere/x")},
        [b"c.bin", b"f.bin", b"l.bin"],
    ),
}


def pieces_of(base, data):
    """The piece files of a sound container, name -> bytes."""
    return {piece_name(base, k): piece for k, piece in enumerate(slices(data))}


SOUND = pieces_of(b"a", GOOD)
EDITED = {**SOUND, b"a.003": b"edited"}

# The joins that the disk tests make: files, BASE, OUTPUT, force, and the
# errno of the refusal (None: refused for what the pieces hold, or for a
# name; "ok": joined).
JOIN_CASES = {
    "sound": (SOUND, b"a", b"out.bin", False, "ok"),
    "edited": (EDITED, b"a", b"out.bin", False, "ok"),
    "empty last piece": ({**SOUND, b"a.017": b""}, b"a", b"out.bin", False, "ok"),
    "missing piece": ({k: v for k, v in SOUND.items() if k != b"a.007"}, b"a", b"out.bin",
                      False, errno.ENOENT),
    "piece 0 short": ({**SOUND, b"a.000": b"short"}, b"a", b"out.bin", False, None),
    "too large": ({**SOUND, b"a.00c": b"z" * 70_000}, b"a", b"out.bin", False, None),
    "piece a folder": ({**SOUND, b"a.004": DIR}, b"a", b"out.bin", False, errno.EISDIR),
    "piece a FIFO": ({**SOUND, b"a.004": FIFO}, b"a", b"out.bin", False, None),
    "output exists": ({**SOUND, b"out.bin": b"old"}, b"a", b"out.bin", False, errno.EEXIST),
    "output replaced": ({**SOUND, b"out.bin": b"old"}, b"a", b"out.bin", True, "ok"),
    "output a folder": ({**SOUND, b"out.bin": DIR}, b"a", b"out.bin", True, errno.EISDIR),
    "output a dangling link": ({**SOUND, b"out.bin": link("gone")}, b"a", b"out.bin", True,
                               errno.ENOENT),
    "output a link to a file": ({**SOUND, b"t.bin": b"old", b"out.bin": link("t.bin")}, b"a",
                                b"out.bin", True, "ok"),
    "output in a missing folder": (SOUND, b"a", b"none/out.bin", False, errno.ENOENT),
    "output a piece": (EDITED, b"a", b"a.000", True, "ok"),
    "base not UTF-8": (pieces_of(b"\xff", GOOD), b"\xff", b"out.bin", False, None),
    "output not UTF-8": (SOUND, b"a", b"o\xff.bin", False, None),
    "base with a line feed": (pieces_of(b"new\nline", GOOD), b"new\nline", b"out.bin", False,
                              "ok"),
    "base with a leading dash": (pieces_of(b"-x", TAIL[:rising(10)[-1]]), b"-x", b"-out.bin",
                                 False, "ok"),
    "base in a dotted folder": (pieces_of(b"d.x/a", GOOD), b"d.x/a", b"d.x/out.bin", False,
                                "ok"),
}
