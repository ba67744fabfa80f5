# The types of the package vantok; installed as vantok/__init__.pyi.
import builtins
import os
from dataclasses import dataclass
from typing import Any, BinaryIO, Iterable, Iterator, Literal, Sequence

from _typeshed import ReadableBuffer


_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Fate = Literal["written", "created empty", "not created", "not reached"]
_Outcome = Literal["cut", "too short", "fails"]
# The in-memory calls' data: bytes-like, or a binary file object.
_Data = ReadableBuffer | BinaryIO

__version__: str
READ_LIMIT: int

# A JoinError with an error number is also an instance of the OSError
# subclass that Python makes for it (FileNotFoundError for ENOENT).
class JoinError(OSError):
    errno: int | None  # type: ignore[assignment]
    strerror: str | None  # type: ignore[assignment]
    filename: str | None
    def __new__(
        cls, text: str, errno: int | None = None, strerror: str | None = None,
        filename: str | None = None
    ) -> JoinError: ...
    def __init__(
        self, text: str, errno: int | None = None, strerror: str | None = None,
        filename: str | None = None
    ) -> None: ...

# What a signal's handler raised (KeyboardInterrupt for Ctrl-C) when it
# stopped list or cut between two files carries results: what the call
# would have returned for the files done.

@dataclass(frozen=True)
class Piece:
    name: str
    start: int
    end: int
    fate: _Fate
    breaks: tuple[str, ...]
    lands_on: tuple[int, int, str, bool] | None
    overwrites: str | None
    uncertain: str

@dataclass(frozen=True)
class Listing:
    file: str
    size: int | None
    bytes_read: int | None
    outcome: _Outcome
    line: str | None
    entries: tuple[int, ...]
    pieces: tuple[Piece, ...]
    unused: int | None
    errno: int | None = None
    @property
    def written(self) -> tuple[Piece, ...]: ...
    @property
    def failing(self) -> Piece | None: ...
    @property
    def overwrites(self) -> tuple[str, ...]: ...
    # The record as vantok-list --json prints it.
    def to_dict(self) -> dict[str, Any]: ...

@dataclass(frozen=True)
class CutResult:
    file: str
    outcome: _Outcome
    line: str | None
    pieces_written: int
    errno: int | None

def list(*paths: _Path) -> builtins.list[Listing]: ...
def cut(*paths: _Path) -> builtins.list[str]: ...
def list_iter(paths: Iterable[_Path]) -> Iterator[Listing]: ...
def cut_iter(paths: Iterable[_Path]) -> Iterator[CutResult]: ...
def join(base: _Path, output: _Path, force: bool | int = False) -> None: ...
def list_bytes(name: _Path, data: _Data, size: int | None = None) -> Listing: ...
def cut_bytes(
    name: _Path, data: _Data, size: int | None = None
) -> tuple[str | None, builtins.list[tuple[str, bytes]]]: ...
def join_bytes(pieces: Sequence[ReadableBuffer], base: _Path) -> bytes: ...
def base_name(name: _Path) -> str: ...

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
