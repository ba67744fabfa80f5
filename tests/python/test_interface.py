"""The interface around the runs: streams over an iterable of paths with a
result per input, file objects as in-memory data, python -m vantok as the
commands, and vantok.dask apart from vantok."""

import errno
import io
import json
import os
import subprocess
import sys

import pytest

import vantok
from conftest import BUILD
from corpus import GOOD, snapshot

COMMAND = BUILD / "vantok"


def names(count):
    for k in range(count):
        yield f"f{k}.bin"


def test_cut_iter_reads_its_iterable_as_it_goes(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "f0.bin").write_bytes(GOOD)
    (tmp_path / "f1.bin").write_bytes(b"short")
    given = names(10**9)
    results = vantok.cut_iter(given)
    first = [next(results) for _ in range(3)]
    assert first == [
        vantok.CutResult("f0.bin", "cut", None, 24, None),
        vantok.CutResult("f1.bin", "too short", "length too short!", 0, None),
        vantok.CutResult("f2.bin", "fails", "catch f2.bin: No such file or directory", 0,
                         errno.ENOENT),
    ]
    # One batch has been cut, not the billion names.
    assert next(given) == "f256.bin"


def test_streams_give_what_the_lists_give(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.bin").write_bytes(GOOD)
    # a.003 is read as the piece that a.bin writes: the dry run's order
    # holds across batches.
    run = ["a.bin"] + [f"m{k}.bin" for k in range(600)] + ["a.003", "a.bin"]
    listings = list(vantok.list_iter(iter(run)))
    assert listings == vantok.list(*run)
    assert [listing.errno for listing in listings[:3]] == [None, errno.ENOENT, errno.ENOENT]
    results = list(vantok.cut_iter(run))
    assert [result.line for result in results if result.line] == vantok.cut(*run)
    assert [(r.file, r.outcome, r.line) for r in results] == \
        [(l.file, l.outcome, l.line) for l in listings]
    assert [len(listing.written) for listing in listings] == \
        [result.pieces_written for result in results]


def test_file_objects_are_data_for_the_calls_in_memory(tmp_path):
    (tmp_path / "a.bin").write_bytes(GOOD + b"tail" * 20_000)
    whole = (tmp_path / "a.bin").read_bytes()
    expected = vantok.cut_bytes("a.bin", whole)
    with open(tmp_path / "a.bin", "rb") as file:
        assert vantok.cut_bytes("a.bin", file) == expected
    with open(tmp_path / "a.bin", "rb", buffering=0) as raw:
        assert vantok.list_bytes("a.bin", raw) == vantok.list_bytes("a.bin", whole)
    stream = io.BytesIO(b"skip" + whole)
    stream.seek(4)
    assert vantok.cut_bytes("a.bin", stream) == expected
    # A pipe cannot seek: its size is what it holds.
    read, write = os.pipe()
    with os.fdopen(write, "wb") as writer:
        writer.write(whole[:60_000])
    with os.fdopen(read, "rb") as reader:
        assert vantok.list_bytes("a.bin", reader).size == 60_000


MODULE_RUNS = {
    "cut": (["cut", "a.bin", "missing.bin"], [str(COMMAND), "a.bin", "missing.bin"]),
    "list": (["list", "a.bin", "missing.bin"], [str(BUILD / "vantok-list"), "a.bin", "missing.bin"]),
    "list --json": (["list", "--json", "a.bin"], [str(BUILD / "vantok-list"), "--json", "a.bin"]),
    "join": (["join", "a", "j.bin"], [str(BUILD / "vantok-join"), "a", "j.bin"]),
    "join --force": (["join", "--force", "a", "a.bin"],
                     [str(BUILD / "vantok-join"), "--force", "a", "a.bin"]),
}


@pytest.mark.parametrize("run", MODULE_RUNS)
def test_python_m_vantok_prints_what_the_command_prints(run, tmp_path):
    module, command = MODULE_RUNS[run]
    results = []
    for folder, args in (("module", [sys.executable, "-m", "vantok", *module]),
                         ("command", command)):
        work = tmp_path / folder
        work.mkdir()
        (work / "a.bin").write_bytes(GOOD)
        subprocess.run([str(COMMAND), "a.bin"], cwd=work, check=True)
        # A second join to the same output is refused, with status 1.
        runs = [subprocess.run(args, cwd=work, capture_output=True, timeout=60)
                for _ in range(2)]
        results.append(([(r.returncode, r.stdout, r.stderr) for r in runs], snapshot(work)))
    assert results[0] == results[1]


# A list with an empty second name, a file too short, a missing one, and a
# piece of the first file, which the one run reads as the cut would write it.
NAMES = b"a.bin\0\0short.bin\0missing.bin\0a.000\0"

LIST_FROM_RUNS = {
    "an empty name": (["--files0-from=names"], None),
    "--json": (["--json", "--files0-from", "names"], None),
    "standard input": (["--files0-from=-"], "names"),
    "--json from standard input": (["--json", "--files0-from=-"], "names"),
    "a missing list": (["--files0-from=gone"], None),
    "a folder as the list": (["--files0-from=."], None),
}


@pytest.mark.parametrize("run", LIST_FROM_RUNS)
def test_python_m_vantok_list_files0_from_prints_what_vantok_list_prints(run, tmp_path):
    args, stdin = LIST_FROM_RUNS[run]
    (tmp_path / "a.bin").write_bytes(GOOD)
    (tmp_path / "short.bin").write_bytes(b"short")
    (tmp_path / "names").write_bytes(NAMES)
    results = []
    for command in ([sys.executable, "-m", "vantok", "list"], [str(BUILD / "vantok-list")]):
        with open(tmp_path / stdin, "rb") if stdin else open(os.devnull, "rb") as given:
            result = subprocess.run([*command, *args], cwd=tmp_path, stdin=given,
                                    capture_output=True, timeout=60)
        results.append((result.returncode, result.stdout, result.stderr))
    assert results[0] == results[1]
    assert results[0][0] == 1 and results[0][2].startswith(b"vantok-list: ")
    assert sorted(os.listdir(tmp_path)) == ["a.bin", "names", "short.bin"]


@pytest.mark.parametrize("args", [["--files0-from=names", "a.bin"], []])
def test_python_m_vantok_list_refuses_operands_as_vantok_list_does(args, tmp_path):
    module = subprocess.run([sys.executable, "-m", "vantok", "list", *args], cwd=tmp_path,
                            capture_output=True, timeout=60)
    command = subprocess.run([str(BUILD / "vantok-list"), *args], cwd=tmp_path,
                             capture_output=True, timeout=60)
    # The same problem and status, each in its own program's usage error.
    problem = command.stderr.removeprefix(b"vantok-list: ").split(b" (see ")[0]
    assert (module.returncode, command.returncode) == (2, 2)
    assert module.stderr.endswith(b"python -m vantok list: error: " + problem + b"\n")
    assert module.stdout == command.stdout == b""


def test_python_m_vantok_refuses_a_usage_error_with_status_2(tmp_path):
    result = subprocess.run([sys.executable, "-m", "vantok", "join", "a"], cwd=tmp_path,
                            capture_output=True, timeout=60)
    assert result.returncode == 2 and b"usage:" in result.stderr


def test_vantok_imports_no_dask_and_vantok_dask_is_the_recipe():
    script = ("import sys, vantok, vantok.__main__; assert 'dask' not in sys.modules;"
              " assert 'distributed' not in sys.modules; import vantok.dask;"
              " print(vantok.dask.cut_on.__module__)")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=120)
    assert result.stdout == "vantok.dask\n", result.stderr
