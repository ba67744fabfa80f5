"""The Listing and Piece values that vantok.list and vantok.list_bytes
return: what each field holds for the containers the tests cut, on disk
and in memory; the earlier files whose pieces a link or a second name makes
a piece overwrite; names that are not UTF-8 in the records; and the values
as values (equal, hashable, immutable, picklable, readable)."""

import errno
import dataclasses
import inspect
import os
import pickle
import struct

import pytest

import vantok
from conftest import assert_records
from corpus import DIR, EMPTY_LAST, FALLING, GOOD, LARGE, PAST, SHORT, TABLE, TAIL, make

WRITTEN, EMPTY, NOT_CREATED, NOT_REACHED = "written", "created empty", "not created", "not reached"
STARTS_PAST, BEFORE_START, ENDS_PAST = ("starts at or past the end", "ends before it starts",
                                        "ends past the end")

# A container a.bin: the outcome, its pieces' fates, the rules of each piece
# that breaks any, and the bytes in no piece.
FATES = {
    "sound": (GOOD, "cut", [WRITTEN] * 24, {}, 0),
    "bytes after the last piece": (TAIL, "cut", [WRITTEN] * 24, {}, 100),
    "every piece empty": (b"\x00" * 49, "cut", [WRITTEN] * 24, {}, 49),
    "empty last piece": (EMPTY_LAST, "cut", [WRITTEN] * 24, {}, 1),
    # Counted to the end of the whole file, past the bytes vantok reads.
    "larger than vantok reads": (LARGE, "cut", [WRITTEN] * 24, {},
                                 len(LARGE) - struct.unpack("<24H", LARGE[:TABLE])[-1]),
    "table past the end": (PAST, "fails", [WRITTEN] * 10 + [EMPTY] + [NOT_REACHED] * 13,
                           {10: (ENDS_PAST,)} | {k: (STARTS_PAST, ENDS_PAST)
                                                 for k in range(11, 24)}, None),
    "falling entry": (FALLING, "fails", [WRITTEN] * 5 + [EMPTY] + [NOT_REACHED] * 18,
                      {5: (BEFORE_START,)}, None),
}


@pytest.mark.parametrize("case", FATES)
def test_each_piece_has_its_fate_and_the_rules_it_breaks(case, tmp_path, monkeypatch):
    data, outcome, fates, breaks, unused = FATES[case]
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.bin").write_bytes(data)
    on_disk, = vantok.list("a.bin")
    in_memory = vantok.list_bytes("a.bin", data[:vantok.READ_LIMIT], len(data))
    entries = struct.unpack("<24H", data[:TABLE])
    for listing in (on_disk, in_memory):
        assert (listing.outcome, listing.unused) == (outcome, unused)
        assert (listing.line is None) == (outcome == "cut")
        assert (listing.size, listing.bytes_read) == (len(data), min(len(data), vantok.READ_LIMIT))
        assert listing.entries == entries
        pieces = listing.pieces
        assert [piece.name for piece in pieces] == ["a.%03x" % k for k in range(24)]
        assert [(piece.start, piece.end) for piece in pieces] == list(
            zip((0,) + entries[:-1], entries))
        assert [piece.fate for piece in pieces] == fates
        assert {k: piece.breaks for k, piece in enumerate(pieces) if piece.breaks} == breaks
        assert [piece.lands_on is None for piece in pieces] == [f == NOT_REACHED for f in fates]
        assert listing.written == pieces[:fates.count(WRITTEN)]
        assert listing.failing == (pieces[fates.index(EMPTY)] if EMPTY in fates else None)
        assert listing.overwrites == ()


def test_a_file_that_fails_before_its_pieces_has_none(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "short.bin").write_bytes(SHORT)
    assert vantok.list("short.bin", "missing.bin") == [
        vantok.Listing(file="short.bin", size=len(SHORT), bytes_read=None, outcome="too short",
                       line="length too short!", entries=(), pieces=(), unused=None),
        vantok.Listing(file="missing.bin", size=None, bytes_read=None, outcome="fails",
                       line="catch missing.bin: No such file or directory", entries=(),
                       pieces=(), unused=None, errno=errno.ENOENT),
    ]


def test_a_piece_that_cannot_be_created_is_not_the_failing_one(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    make(tmp_path, {"c.bin": GOOD, "c.005": DIR})
    listing, = vantok.list("c.bin")
    assert listing.outcome == "fails"
    assert [piece.fate for piece in listing.pieces] == (
        [WRITTEN] * 5 + [NOT_CREATED] + [NOT_REACHED] * 18)
    assert listing.failing is None
    # The folder in its place is what it lands on.
    assert listing.pieces[5].lands_on[3] is True


def test_pieces_overwrite_an_earlier_files_by_a_link_and_a_second_name(tmp_path, monkeypatch,
                                                                       commands):
    monkeypatch.chdir(tmp_path)
    make(tmp_path, {"b.bin": GOOD, "a.bin": TAIL, "b.007": b"old"})
    os.symlink("b.005", "a.003")
    os.link("b.007", "a.009")

    b, a = vantok.list("b.bin", "a.bin")
    assert b.overwrites == () and all(piece.overwrites is None for piece in b.pieces)
    assert a.overwrites == ("a.003", "a.009")
    assert {piece.name: piece.overwrites for piece in a.pieces if piece.overwrites} == {
        "a.003": "b.bin", "a.009": "b.bin"}
    # Each lands on b.bin's piece: the one the link names, not there yet,
    # and the file of two names.
    assert a.pieces[3].lands_on == b.pieces[5].lands_on
    assert a.pieces[3].lands_on[2:] == ("b.005", False)
    assert a.pieces[9].lands_on == b.pieces[7].lands_on
    assert a.pieces[9].lands_on[3] is True
    assert_records([b, a], commands.list(["b.bin", "a.bin"], tmp_path))

    a, b = vantok.list("a.bin", "b.bin")
    assert (a.overwrites, b.overwrites) == ((), ("b.005", "b.007"))
    assert (b.pieces[5].overwrites, b.pieces[7].overwrites) == ("a.bin", "a.bin")
    assert_records([a, b], commands.list(["a.bin", "b.bin"], tmp_path))


# Bytes that are not UTF-8, in the ways a decoder can meet them: alone, a
# sequence cut short, overlong, a surrogate, past U+10FFFF, and at the end.
BAD_NAMES = [b"\xff\xfe.bin", b"\xe2\x82.bin", b"\xe0\x80x.bin", b"\xc0\xaf.bin",
             b"\xed\xa0\x80.bin", b"\xf4\x90\x80\x80.bin", b"\x80\x80.bin", b"a.bin\xf0\x9f\x98",
             "é😀.bin".encode()]


def test_names_that_are_not_utf8_keep_their_bytes_and_are_the_commands_records(
        tmp_path, monkeypatch, commands):
    monkeypatch.chdir(tmp_path)
    make(tmp_path, {name: GOOD for name in BAD_NAMES})
    listings = vantok.list(*BAD_NAMES)
    assert [os.fsencode(listing.file) for listing in listings] == BAD_NAMES
    assert_records(listings, commands.list(BAD_NAMES, tmp_path))


FIELDS = {
    vantok.Listing: ["file", "size", "bytes_read", "outcome", "line", "entries", "pieces",
                     "unused", "errno"],
    vantok.Piece: ["name", "start", "end", "fate", "breaks", "lands_on", "overwrites",
                   "uncertain"],
}


def test_listings_are_values(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    make(tmp_path, {b"\xff.bin": PAST, "a.bin": PAST})
    on_disk = vantok.list(b"\xff.bin", "a.bin")
    in_memory = vantok.list_bytes("a.bin", PAST)
    assert in_memory == vantok.list_bytes("a.bin", bytearray(PAST))
    assert hash(in_memory) == hash(vantok.list_bytes("a.bin", PAST))
    assert in_memory != vantok.list_bytes("a.bin", FALLING)
    for listing in [*on_disk, in_memory]:
        assert pickle.loads(pickle.dumps(listing)) == listing
        assert eval(repr(listing), {"Listing": vantok.Listing, "Piece": vantok.Piece}) == listing
    with pytest.raises(dataclasses.FrozenInstanceError):
        in_memory.outcome = "cut"
    with pytest.raises(dataclasses.FrozenInstanceError):
        in_memory.pieces[0].fate = "not reached"
    for kind, fields in FIELDS.items():
        assert list(inspect.signature(kind).parameters) == fields
