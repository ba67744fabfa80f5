"""vantok: cut container files into their 24 pieces, list what a cut would
do, and join pieces back, exactly as the commands vantok, vantok-list and
vantok-join do: on the system's files (list, cut, join) or in memory
(list_bytes, cut_bytes, join_bytes, the browser page's vantok.list,
vantok.cut and vantok.join).

list and list_bytes return a Listing for each file, its pieces as Piece
values; Listing.to_dict() is the record that vantok-list --json prints.
list_iter and cut_iter take one iterable of paths and yield a Listing or
a CutResult for each, as each batch of files is done, for runs over
millions of names. The in-memory calls take bytes-like data or a binary
file object (an open file, io.BytesIO).

Paths may be str, bytes or os.PathLike; a str is encoded as os.fsencode
does, so that a name that is not UTF-8 reaches the library as the same
bytes as on the command line. Lines and names come back as str, decoded as
os.fsdecode does. Each call makes its own host and console and releases
the GIL while it works: threads may call the module at once. The
functions are the package's own, so they pickle by reference, as os.stat
does, and go to process pools and Dask workers as they are.

Ctrl-C (or any signal whose handler raises) stops a list or cut called on
the main thread between two files; the exception raised carries the
results of the files done so far as its attribute results (for list_iter
and cut_iter, those done and not yet yielded).

python -m vantok (the script vantok-python) runs the commands' jobs:
cut FILE..., list [--json] FILE..., join [--force] BASE OUTPUT.
"""

from __future__ import annotations

import builtins
import io
import itertools
import os
from typing import TYPE_CHECKING, Any

from vantok import _vantok
from vantok._errors import JoinError
from vantok._listing import CutResult, Listing, Piece

if TYPE_CHECKING:
    # The names of the annotations, which the stub (__init__.pyi) defines.
    from collections.abc import Iterable, Iterator, Sequence

    from _typeshed import ReadableBuffer

    from vantok import _Data, _Path

READ_LIMIT: int = _vantok.READ_LIMIT
__version__: str = _vantok.__version__

# How many files a stream hands to the library at once, with the GIL
# released for each batch.
_BATCH = 256


def list(*paths: _Path) -> builtins.list[Listing]:
    """What vantok would do with each file, as one dry run that writes nothing:
    a Listing for each path, whose to_dict() is json.loads of the line that
    vantok-list --json prints for it. A later path that names an earlier
    one's piece is read as that piece would be."""
    return _vantok.list(*paths)


def cut(*paths: _Path) -> builtins.list[str]:
    """Runs vantok over the paths, in order, writing the same piece files:
    returns the lines it prints, each without its line end (a name's own
    line feed stays in its line). A file cut without failure prints none."""
    return _vantok.cut(*paths)


def list_iter(paths: Iterable[_Path]) -> Iterator[Listing]:
    """list() over the paths of an iterable, as one dry run, yielding each
    Listing as it is made: the iterable is read whole at the call (the dry
    run must know which later file reads an earlier one's piece), the
    listings a batch at a time."""
    _refuse_one_path(paths, "vantok.list_iter")
    return _listings(_vantok.ListingStream(paths, "vantok.list_iter"))


def _listings(stream: _vantok.ListingStream) -> Iterator[Listing]:
    while batch := stream.take(_BATCH):
        yield from batch


def cut_iter(paths: Iterable[_Path]) -> Iterator[CutResult]:
    """cut() over the paths of an iterable, read as it goes, yielding a
    CutResult for each file as each batch of files is cut."""
    _refuse_one_path(paths, "vantok.cut_iter")
    return _cuts(iter(paths))


def _cuts(paths: Iterator[_Path]) -> Iterator[CutResult]:
    stream = _vantok.CutStream()
    while batch := builtins.list(itertools.islice(paths, _BATCH)):
        yield from stream.cut(batch)


def _refuse_one_path(paths: object, function: str) -> None:
    # A str or bytes is iterable too, but as one path.
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError(f"{function} takes an iterable of paths, not one path:"
                        f" {function}([path])")


def join(base: _Path, output: _Path, force: bool | int = False) -> None:
    """Rebuilds the container from the piece files BASE.000 to BASE.017 and
    writes it to OUTPUT as vantok-join does: whole or not at all, an existing
    OUTPUT replaced only with a true force (force=1 too). Raises JoinError, an OSError. OUTPUT
    '-' writes the container to sys.stdout.buffer, refused (JoinError) when
    sys.stdout is a terminal."""
    _vantok.join(base, output, force)


def list_bytes(name: _Path, data: _Data, size: int | None = None) -> Listing:
    """list() of one file NAME holding data, no file touched: the page's
    vantok.list. For a file larger than READ_LIMIT, data may be its first
    READ_LIMIT bytes and size its size. data may be a binary file object
    instead, read from where it stands: READ_LIMIT bytes at most, and
    without size, its size from there to its end."""
    return _vantok.list_bytes(name, *_contents(data, size))


def cut_bytes(name: _Path, data: _Data,
              size: int | None = None) -> tuple[str | None, builtins.list[tuple[str, bytes]]]:
    """What vantok NAME does with a file holding data, no file touched: the
    line it prints (None when it prints none) and the files it writes, in
    the order it opens them, as (name, bytes); a piece the cut fails on is
    there, empty. The page's vantok.cut; data and size as for list_bytes."""
    return _vantok.cut_bytes(name, *_contents(data, size))


def _contents(data: Any, size: int | None) -> tuple[Any, int | None]:
    """data and size as the extension takes them: a file object's first
    READ_LIMIT bytes and, unless given, its size from where it stood."""
    if not hasattr(data, "read"):
        return data, size
    head = _read_up_to(data, READ_LIMIT)
    if size is None:
        rest = 0
        if getattr(data, "seekable", lambda: False)():
            here = data.tell()
            rest = data.seek(0, io.SEEK_END) - here
            data.seek(here)
        else:
            while chunk := data.read(io.DEFAULT_BUFFER_SIZE):
                rest += len(chunk)
        size = len(head) + rest
    return head, size


def _read_up_to(data: Any, count: int) -> bytes:
    """count bytes of data, fewer at its end; a raw file may give part of
    them at a time."""
    parts: builtins.list[bytes] = []
    left = count
    while left > 0:
        part = data.read(left)
        if not part:
            break
        if not isinstance(part, (bytes, bytearray)):
            raise TypeError(f"data.read() must give bytes, not {type(part).__name__}")
        parts.append(bytes(part))
        left -= len(part)
    return b"".join(parts)


def join_bytes(pieces: Sequence[ReadableBuffer], base: _Path) -> bytes:
    """The container that vantok-join BASE OUTPUT writes from the 24 pieces
    (bytes-like, piece k being BASE's piece file k), no file touched, or
    JoinError naming BASE's pieces as vantok-join does. The page's
    vantok.join; it passes base_name of the container's name as base."""
    return _vantok.join_bytes(pieces, base)


def base_name(name: _Path) -> str:
    """The base of the piece files that vantok writes for name: its text
    before the first '.', wherever that stands ('d.x/a.bin' gives 'd')."""
    return _vantok.base_name(name)


__all__ = [
    "READ_LIMIT",
    "CutResult",
    "JoinError",
    "Listing",
    "Piece",
    "__version__",
    "base_name",
    "cut",
    "cut_bytes",
    "cut_iter",
    "join",
    "join_bytes",
    "list",
    "list_bytes",
    "list_iter",
]
