# The types of the package vantok; installed as vantok/__init__.pyi.
import builtins
import os
from typing import Any, Sequence

from _typeshed import ReadableBuffer

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

__version__: str
READ_LIMIT: int

class JoinError(Exception):
    errno: int | None

# A record as vantok-list --json prints it.
def list(*paths: _Path) -> builtins.list[dict[str, Any]]: ...
def cut(*paths: _Path) -> builtins.list[str]: ...
def join(base: _Path, output: _Path, force: bool = False) -> None: ...
def list_bytes(name: _Path, data: ReadableBuffer, size: int | None = None) -> dict[str, Any]: ...
def cut_bytes(
    name: _Path, data: ReadableBuffer, size: int | None = None
) -> tuple[str | None, builtins.list[tuple[str, bytes]]]: ...
def join_bytes(pieces: Sequence[ReadableBuffer], base: _Path) -> bytes: ...
def base_name(name: _Path) -> str: ...

__all__ = [
    "READ_LIMIT",
    "JoinError",
    "__version__",
    "base_name",
    "cut",
    "cut_bytes",
    "join",
    "join_bytes",
    "list",
    "list_bytes",
]
