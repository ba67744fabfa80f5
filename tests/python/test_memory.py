"""The runs in memory (cut_bytes, list_bytes, join_bytes) against the same
runs on disk: the same line, the same files and bytes, the same listing
and vantok-list's record, the same container or refusal."""

import os

import pytest

import vantok
from conftest import assert_records, placeless
from corpus import (EMPTY_LAST, FALLING, GOOD, LARGE, NESTED, PAST, SHORT, TAIL, files_of,
                    make, piece_name, slices)

CONTAINERS = {
    "sound": GOOD,
    "bytes after the last piece": TAIL,
    "48 bytes": SHORT,
    "one byte": b"x",
    "empty": b"",
    "49 zero bytes": b"\x00" * 49,
    "table past the end": PAST,
    "falling entry": FALLING,
    "empty last piece": EMPTY_LAST,
    "larger than vantok reads": LARGE,
    "a container in a piece": NESTED,
}
# The empty name finds no file on disk, nor in memory.
NAMES = ["a.bin", "d/a.b.bin", "with space é.bin", "new\nline.bin", "-x", ""]


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("case", CONTAINERS)
def test_the_runs_in_memory_are_the_runs_on_disk(case, name, tmp_path, monkeypatch, commands):
    data = CONTAINERS[case]
    monkeypatch.chdir(tmp_path)
    if os.path.dirname(name):
        os.makedirs(os.path.dirname(name))
    if name:
        (tmp_path / name).write_bytes(data)
    records = commands.list([name], tmp_path)
    listings = vantok.list(name)
    lines = vantok.cut(name)

    line, files = vantok.cut_bytes(name, data)
    assert line == (lines[0] if lines else None)
    written = files_of(tmp_path, leave_out={os.fsencode(name)})
    assert {os.fsencode(file): data for file, data in files} == written
    # In the order vantok opens them, which is the pieces' order.
    base = os.fsencode(vantok.base_name(name))
    assert [os.fsencode(file) for file, _ in files] == [piece_name(base, k)
                                                        for k in range(len(files))]
    listing = vantok.list_bytes(name, data)
    assert_records([listing], records)
    # The same values but where the pieces land, which only a disk has.
    assert [placeless(listing)] == [placeless(on_disk) for on_disk in listings]


@pytest.mark.parametrize("case", CONTAINERS)
def test_a_large_file_needs_only_what_vantok_reads(case):
    data = CONTAINERS[case] + b"\x01" * 70_000
    head = data[:vantok.READ_LIMIT]
    assert vantok.cut_bytes("a.bin", head, size=len(data)) == vantok.cut_bytes("a.bin", data)
    assert vantok.list_bytes("a.bin", head, len(data)) == vantok.list_bytes("a.bin", data)
    # A size the data does not fill is a file that shrank as it was read.
    assert vantok.cut_bytes("a.bin", data[:60], size=59) == vantok.cut_bytes("a.bin", data[:59])


@pytest.mark.parametrize("kind", [bytes, bytearray, memoryview])
def test_any_bytes_like_object_is_taken(kind):
    assert vantok.cut_bytes("a.bin", kind(GOOD)) == vantok.cut_bytes("a.bin", GOOD)
    pieces = [kind(piece) for piece in slices(GOOD)]
    assert vantok.join_bytes(pieces, base="a") == GOOD
    assert vantok.join_bytes(tuple(pieces), "a") == GOOD


def pieces_with(changes):
    pieces = slices(GOOD)
    for k, piece in changes.items():
        pieces[k] = piece
    return pieces


JOINS = {
    "sound": {},
    "edited": {3: b"edited"},
    "empty last piece": {23: b""},
    "every piece empty but the table": {k: b"" for k in range(1, 24)} | {0: b"T" * 48},
    "piece 0 short": {0: b"short"},
    "piece 0 empty": {0: b""},
    "too large": {12: b"z" * 70_000},
    "too large, piece 0 short": {0: b"s", 12: b"z" * 70_000},
    "just large enough": {12: b"z" * (65_535 - len(GOOD) + len(slices(GOOD)[12]))},
}


@pytest.mark.parametrize("base", ["a", "new\nline", "d.x/a", "\udcff"])
@pytest.mark.parametrize("case", JOINS)
def test_join_bytes_is_the_join_on_disk(case, base, tmp_path, monkeypatch):
    pieces = pieces_with(JOINS[case])
    monkeypatch.chdir(tmp_path)
    make(tmp_path, {piece_name(os.fsencode(base), k): piece for k, piece in enumerate(pieces)})
    try:
        vantok.join(base, "out.bin")
        expected = (tmp_path / "out.bin").read_bytes()
    except vantok.JoinError as refusal:
        expected = refusal
    if isinstance(expected, bytes):
        assert vantok.join_bytes(pieces, base=base) == expected
    else:
        with pytest.raises(vantok.JoinError) as refusal:
            vantok.join_bytes(pieces, base=base)
        assert (str(refusal.value), refusal.value.errno) == (str(expected), expected.errno)


def test_join_bytes_takes_back_what_cut_bytes_gave():
    line, files = vantok.cut_bytes("d.x/a.bin", TAIL)
    assert line is None
    joined = vantok.join_bytes([data for _, data in files], vantok.base_name("d.x/a.bin"))
    assert joined == TAIL[:len(joined)]
    assert vantok.cut_bytes("a.bin", joined)[1] == vantok.cut_bytes("a.bin", TAIL)[1]


def test_base_name_is_the_text_before_the_first_dot():
    assert [vantok.base_name(name) for name in ["d.x/a.bin", "./x.bin", "plain", b"\xff.bin"]] \
        == ["d", "", "plain", "\udcff"]
