"""Arguments of the wrong kind or value, and memory that runs out: each call
raises the Python exception it should, before any file is touched."""

import os
import subprocess
import sys
import textwrap

import pytest

import vantok
from corpus import GOOD, slices, snapshot

PIECES = slices(GOOD)


class BadPath:
    def __fspath__(self):
        return 7


WRONG_KINDS = {
    "list of an int": lambda: vantok.list("a.bin", 1),
    "cut of None": lambda: vantok.cut(None),
    "cut of a float": lambda: vantok.cut(3.5),
    "cut of a list": lambda: vantok.cut(["a.bin"]),
    "cut of a bad PathLike": lambda: vantok.cut(BadPath()),
    "join of None": lambda: vantok.join(None, "out.bin"),
    "join to an int": lambda: vantok.join("a", 1),
    "cut_iter of one path": lambda: vantok.cut_iter("a.bin"),
    "list_iter of one path": lambda: vantok.list_iter(b"a.bin"),
    "cut_iter of an int": lambda: next(vantok.cut_iter(["a.bin", 1])),
    "join without output": lambda: vantok.join("a"),
    "join with a keyword it lacks": lambda: vantok.join("a", "out.bin", replace=True),
    "cut_bytes of str data": lambda: vantok.cut_bytes("a.bin", "text"),
    "cut_bytes of an int name": lambda: vantok.cut_bytes(7, b""),
    "cut_bytes of a float size": lambda: vantok.cut_bytes("a.bin", b"", size=1.0),
    "cut_bytes of a bool size": lambda: vantok.cut_bytes("a.bin", b"x", size=True),
    "list_bytes of None": lambda: vantok.list_bytes("a.bin", None),
    "join_bytes of a str piece": lambda: vantok.join_bytes(PIECES[:23] + ["x"], base="a"),
    "join_bytes of bytes": lambda: vantok.join_bytes(b"x" * 24, base="a"),
    "join_bytes of an int": lambda: vantok.join_bytes(5, base="a"),
    "join_bytes without base": lambda: vantok.join_bytes(PIECES),
    "join_bytes of a None base": lambda: vantok.join_bytes(PIECES, base=None),
    "base_name of an int": lambda: vantok.base_name(1),
}

WRONG_VALUES = {
    "cut of a zero byte": lambda: vantok.cut("a\0b.bin"),
    "list of a zero byte": lambda: vantok.list(b"a\0.bin"),
    "join to a zero byte": lambda: vantok.join("a", "out\0.bin"),
    "cut of a lone surrogate": lambda: vantok.cut("\ud800.bin"),
    "cut_bytes of a negative size": lambda: vantok.cut_bytes("a.bin", b"x", size=-1),
    "cut_bytes of a huge size": lambda: vantok.cut_bytes("a.bin", b"x", size=2**64),
    "cut_bytes of too few bytes": lambda: vantok.cut_bytes("a.bin", b"x" * 10, size=100),
    "list_bytes of too few bytes": lambda: vantok.list_bytes("a.bin", GOOD[:100], 70_000),
    "join_bytes of a zero byte": lambda: vantok.join_bytes(PIECES, base="a\0"),
    "join_bytes of 23 pieces": lambda: vantok.join_bytes(PIECES[:23], base="a"),
    "join_bytes of 25 pieces": lambda: vantok.join_bytes(PIECES + [b""], base="a"),
    "list_iter of a zero byte": lambda: vantok.list_iter(["a.bin", "b\0.bin"]),
}


@pytest.mark.parametrize("call", WRONG_KINDS)
def test_wrong_kinds_raise_type_error(call, tmp_path, monkeypatch):
    (tmp_path / "a.bin").write_bytes(GOOD)
    monkeypatch.chdir(tmp_path)
    with pytest.raises(TypeError):
        WRONG_KINDS[call]()
    assert list(snapshot(tmp_path)) == [b"a.bin"]


@pytest.mark.parametrize("call", WRONG_VALUES)
def test_wrong_values_raise_value_error(call, tmp_path, monkeypatch):
    (tmp_path / "a.bin").write_bytes(GOOD)
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError):
        WRONG_VALUES[call]()
    assert list(snapshot(tmp_path)) == [b"a.bin"]


def test_a_size_too_large_says_so():
    with pytest.raises(ValueError, match=r"size 18446744073709551616 is too large"):
        vantok.cut_bytes("a.bin", b"x", size=2**64)


def test_force_takes_any_truth_value(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    vantok.cut_bytes("a.bin", GOOD)
    for k, piece in enumerate(PIECES):
        (tmp_path / f"a.{k:03x}").write_bytes(piece)
    (tmp_path / "out.bin").write_bytes(b"old")
    with pytest.raises(FileExistsError):
        vantok.join("a", "out.bin", force=0)
    vantok.join("a", "out.bin", force=1)
    assert (tmp_path / "out.bin").read_bytes() == GOOD


def test_an_error_of_the_path_itself_goes_through(tmp_path):
    class Failing:
        def __fspath__(self):
            raise KeyError("no name")

    with pytest.raises(KeyError):
        vantok.cut(Failing())


def test_type_errors_name_the_argument():
    with pytest.raises(TypeError, match=r"^vantok.cut: path 2 must be str, bytes or os.PathLike"):
        vantok.cut("a.bin", 2)
    with pytest.raises(TypeError, match=r"^vantok.join_bytes: piece 23 must be a bytes-like"):
        vantok.join_bytes(PIECES[:23] + ["x"], base="a")


# Run in a process of its own: its address space is held to what it has,
# and more, and a piece too large for what is left is joined in memory.
OUT_OF_MEMORY = textwrap.dedent("""
    import resource, vantok
    piece = b"z" * (64 << 20)
    pieces = [b"t" * 48] + [b""] * 22 + [piece]
    with open("/proc/self/statm") as statm:
        size = int(statm.read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (size + (16 << 20), resource.RLIM_INFINITY))
    try:
        vantok.join_bytes(pieces, base="a")
    except MemoryError:
        print("MemoryError")
""")


def test_memory_that_runs_out_raises_memory_error(tmp_path):
    result = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], cwd=tmp_path,
                            capture_output=True, env=os.environ, timeout=60)
    assert (result.stdout, result.stderr) == (b"MemoryError\n", b"")
