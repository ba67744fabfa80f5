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
the GIL while it works: threads may call the module at once.
"""

from vantok._listing import Listing, Piece
from vantok._vantok import (
    READ_LIMIT,
    JoinError,
    __version__,
    base_name,
    cut,
    cut_bytes,
    join,
    join_bytes,
    list,
    list_bytes,
)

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
