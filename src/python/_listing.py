"""What vantok.list, vantok.list_bytes and vantok.cut_iter return: the runs'
values, one Listing or CutResult a file, filled by the extension from the
library's own values.
Nothing here decides what vantok does: the properties pick pieces by the
fate the library gave them, and to_dict writes the fields as vantok-list
--json writes them."""

from __future__ import annotations

import dataclasses
import os
from typing import Any


def _fields(value: Any) -> tuple[Any, ...]:
    return tuple(getattr(value, field.name) for field in dataclasses.fields(value))


def _json_text(text: str) -> str:
    """text as the command's JSON holds it: the name's bytes as UTF-8, with
    U+FFFD for what is not UTF-8 (text comes decoded as os.fsdecode does)."""
    return os.fsencode(text).decode("utf-8", "replace")


@dataclasses.dataclass(frozen=True)
class Piece:
    """One entry of a container's table and the piece it delimits.

    fate is "written", "created empty" (the cut fails on its entry),
    "not created" (its file cannot be created: the cut fails there) or
    "not reached". breaks holds the rules its entry breaks in the data as
    read. lands_on is the file it lands on, (device, folder, name, exists)
    as the system identifies it, or None when not reached or not
    identified. overwrites is the earlier file of the run whose piece
    writes the same file; uncertain, why creating it may fail although
    nothing says so ("" when sure)."""

    name: str
    start: int
    end: int
    fate: str
    breaks: tuple[str, ...]
    lands_on: tuple[int, int, str, bool] | None
    overwrites: str | None
    uncertain: str

    def __reduce__(self) -> tuple[type[Piece], tuple[Any, ...]]:
        return type(self), _fields(self)

    def _record(self) -> dict[str, Any]:
        record: dict[str, Any] = {"name": _json_text(self.name), "start": self.start,
                                  "end": self.end}
        if self.overwrites is not None:
            record["overwrites"] = _json_text(self.overwrites)
        if self.uncertain:
            record["uncertain"] = _json_text(self.uncertain)
        return record


@dataclasses.dataclass(frozen=True)
class Listing:
    """What vantok would do with one file of a run.

    file is the path as given; size what the size query gave and bytes_read
    how many bytes the read gave (None where the run failed before).
    outcome is "cut", "too short" or "fails"; line what vantok prints, or
    None. entries holds the table's end offsets, as many as the data holds
    whole, and pieces a Piece for each. unused counts the bytes in no piece,
    to the end of the whole file, for a file that is cut; None otherwise.
    errno is the system's error number where it refused the file (ENOENT
    for a missing one), None otherwise."""

    file: str
    size: int | None
    bytes_read: int | None
    outcome: str
    line: str | None
    entries: tuple[int, ...]
    pieces: tuple[Piece, ...]
    unused: int | None
    errno: int | None = None

    def __reduce__(self) -> tuple[type[Listing], tuple[Any, ...]]:
        return type(self), _fields(self)

    @property
    def written(self) -> tuple[Piece, ...]:
        """The pieces that vantok writes in full."""
        return tuple(piece for piece in self.pieces if piece.fate == "written")

    @property
    def failing(self) -> Piece | None:
        """The piece that vantok creates and leaves empty when it fails."""
        return next((piece for piece in self.pieces if piece.fate == "created empty"), None)

    @property
    def overwrites(self) -> tuple[str, ...]:
        """The names of the pieces that an earlier file of the run also writes."""
        return tuple(piece.name for piece in self.pieces if piece.overwrites is not None)

    def to_dict(self) -> dict[str, Any]:
        """The record that vantok-list --json prints for the file, as
        json.loads reads it."""
        record: dict[str, Any] = {"file": _json_text(self.file)}
        if self.size is not None:
            record["size"] = self.size
        record["outcome"] = self.outcome
        record["line"] = None if self.line is None else _json_text(self.line)
        record["pieces"] = [piece._record() for piece in self.written]
        failing = self.failing
        if failing is not None:
            record["failing"] = {**failing._record(), "breaks": list(failing.breaks)}
        if self.unused is not None:
            record["unused"] = self.unused
        if self.overwrites:
            record["overwrites"] = [_json_text(name) for name in self.overwrites]
        return record


@dataclasses.dataclass(frozen=True)
class CutResult:
    """What vantok did with one file of a cut.

    file is the path as given; outcome "cut", "too short" or "fails"; line
    what vantok printed for it, or None; pieces_written how many piece
    files it wrote in full, from piece 0 on; errno the system's error
    number where it refused the file (ENOENT for a missing one), None
    otherwise."""

    file: str
    outcome: str
    line: str | None
    pieces_written: int
    errno: int | None

    def __reduce__(self) -> tuple[type[CutResult], tuple[Any, ...]]:
        return type(self), _fields(self)
