"""The functions as other processes take them: pickled by reference, run by
process pools of both start methods, with real signatures and help; and a
long call stopped by a real SIGINT between two files."""

import ast
import concurrent.futures
import inspect
import json
import multiprocessing
import os
import pickle
import pydoc
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

import vantok
from corpus import GOOD, SHORT, TAIL, make, snapshot

FUNCTIONS = ["list", "cut", "join", "list_bytes", "cut_bytes", "join_bytes", "base_name"]

# A file a folder, so that no two cuts of a pool write the same piece.
FILES = {b"d0/a.bin": GOOD, b"d1/b.bin": SHORT, b"d2/c.bin": TAIL}
NAMES = ["d0/a.bin", "d1/b.bin", "d2/c.bin", "d3/missing.bin"]


def pool_map(executor, names):
    with executor as pool:
        return [*pool.map(vantok.cut, names)]


POOLS = {
    "ProcessPoolExecutor": lambda: concurrent.futures.ProcessPoolExecutor(2),
    "Pool, fork": lambda: multiprocessing.get_context("fork").Pool(2),
    "Pool, spawn": lambda: multiprocessing.get_context("spawn").Pool(2),
}


@pytest.mark.parametrize("name", FUNCTIONS)
def test_each_function_pickles_by_reference_and_says_what_it_takes(name):
    function = getattr(vantok, name)
    assert pickle.loads(pickle.dumps(function)) is function
    parameters = inspect.signature(function).parameters
    assert [*parameters] == stub_parameters(name)
    shown = pydoc.render_doc(function)
    assert function.__doc__ in shown and "PyCapsule" not in shown


@pytest.mark.parametrize("pool", POOLS)
def test_process_pools_run_cut_itself(pool, tmp_path, commands, monkeypatch):
    by_command = tmp_path / "command"
    make(by_command, FILES)
    expected = [commands.cut([name], by_command) for name in NAMES]
    by_pool = tmp_path / "pool"
    make(by_pool, FILES)
    monkeypatch.chdir(by_pool)
    lines = pool_map(POOLS[pool](), NAMES)
    assert [b"".join(os.fsencode(line) + b"\n" for line in each) for each in lines] == expected
    assert snapshot(by_pool) == snapshot(by_command)


# A child that cuts or lists COUNT files, a sound one and a short one in
# turn, and tells its parent when it has begun; on KeyboardInterrupt it
# prints what the exception carries, or "early" when the signal came before
# the call (a loaded machine may hold the child back that long).
COUNT = 20_000
CHILD = """
import json, sys, vantok
names = [f"f{{k:05}}.bin" for k in range({count})]
print("begun", flush=True)
try:
    vantok.{call}(*names)
    print(json.dumps(None))
except KeyboardInterrupt as interrupt:
    if not hasattr(interrupt, "results"):
        print(json.dumps("early"))
        sys.exit()
    results = interrupt.results
    print(json.dumps([r if isinstance(r, str) else r.file for r in results]))
"""


def interrupted(call, folder):
    """What the child running call in folder printed after a SIGINT sent
    while its call was under way; a signal that came before the call is
    sent again to a new child, a little later each time."""
    for delay in (0.3, 0.6, 1.2, 2.4):
        child = subprocess.Popen([sys.executable, "-c", CHILD.format(count=COUNT, call=call)],
                                 cwd=folder, stdout=subprocess.PIPE, text=True)
        assert child.stdout.readline() == "begun\n"
        time.sleep(delay)
        child.send_signal(signal.SIGINT)
        results = json.loads(child.communicate(timeout=120)[0])
        assert child.returncode == 0
        if results != "early":
            return results
    raise AssertionError("every signal came before the call")


@pytest.mark.parametrize("call", ["cut", "list"])
def test_sigint_stops_a_long_call_between_files(call, tmp_path):
    make(tmp_path, {f"f{k:05}.bin".encode(): GOOD if k % 2 == 0 else SHORT
                    for k in range(COUNT)})
    # The call is under way a moment later, and far from its end.
    results = interrupted(call, tmp_path)
    assert results is not None
    if call == "list":
        assert results == [f"f{k:05}.bin" for k in range(len(results))]
        assert len(results) < COUNT
        return
    # A short file's line each; the files cut are the first ones, whole.
    assert results == ["length too short!"] * len(results)
    cut = sorted(name for name in os.listdir(tmp_path) if name.endswith(".017"))
    assert len(cut) in (len(results), len(results) + 1)
    assert cut == [f"f{k:05}.017" for k in range(0, 2 * len(cut), 2)]
    assert len(cut) < COUNT // 2


def stub_parameters(name):
    """The parameter names of the stub's function name."""
    tree = ast.parse((Path(vantok.__file__).parent / "__init__.pyi").read_text())
    function = next(node for node in tree.body
                    if isinstance(node, ast.FunctionDef) and node.name == name)
    arguments = function.args
    return [argument.arg for argument in arguments.args + [arguments.vararg] if argument]
