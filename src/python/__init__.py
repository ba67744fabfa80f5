"""vantok: cut container files into their 24 pieces, list what a cut would
do, and join pieces back, exactly as the commands vantok, vantok-list and
vantok-join do: on the system's files (list, cut, join) or in memory
(list_bytes, cut_bytes, join_bytes, the browser page's vantok.list,
vantok.cut and vantok.join).

list and list_bytes return a Listing for each file, its pieces as Piece
values; Listing.to_dict() is the record that vantok-list --json prints.

Paths may be str, bytes or os.PathLike; a str is encoded as os.fsencode
does, so that a name that is not UTF-8 reaches the library as the same
bytes as on the command line. Lines and names come back as str, decoded as
os.fsdecode does. Each call makes its own host and console and releases
the GIL while it works: threads may call the module at once. The
functions are the package's own, so they pickle by reference, as os.stat
does, and go to process pools and Dask workers as they are.

Ctrl-C (or any signal whose handler raises) stops a list or cut called on
the main thread between two files; the exception raised carries the
results of the files done so far as its attribute results.
"""

from __future__ import annotations

import builtins
from typing import TYPE_CHECKING

from vantok import _vantok
from vantok._errors import JoinError
from vantok._listing import Listing, Piece

if TYPE_CHECKING:
    # The names of the annotations, which the stub (__init__.pyi) defines.
    from collections.abc import Sequence

    from _typeshed import ReadableBuffer

    from vantok import _Path

READ_LIMIT: int = _vantok.READ_LIMIT
__version__: str = _vantok.__version__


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


def join(base: _Path, output: _Path, force: bool = False) -> None:
    """Rebuilds the container from the piece files BASE.000 to BASE.017 and
    writes it to OUTPUT as vantok-join does: whole or not at all, an existing
    OUTPUT replaced only with force=True. Raises JoinError, an OSError. OUTPUT
    '-' writes the container to sys.stdout.buffer, refused (JoinError) when
    sys.stdout is a terminal."""
    _vantok.join(base, output, force)


def list_bytes(name: _Path, data: ReadableBuffer, size: int | None = None) -> Listing:
    """list() of one file NAME holding data, no file touched: the page's
    vantok.list. For a file larger than READ_LIMIT, data may be its first
    READ_LIMIT bytes and size its size."""
    return _vantok.list_bytes(name, data, size)


def cut_bytes(name: _Path, data: ReadableBuffer,
              size: int | None = None) -> tuple[str | None, builtins.list[tuple[str, bytes]]]:
    """What vantok NAME does with a file holding data, no file touched: the
    line it prints (None when it prints none) and the files it writes, in
    the order it opens them, as (name, bytes); a piece the cut fails on is
    there, empty. The page's vantok.cut; size as for list_bytes."""
    return _vantok.cut_bytes(name, data, size)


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
    "JoinError",
    "Listing",
    "Piece",
    "__version__",
    "base_name",
    "cut",
    "cut_bytes",
    "join",
    "join_bytes",
    "list",
    "list_bytes",
]
