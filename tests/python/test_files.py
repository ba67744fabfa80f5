"""vantok.cut, vantok.list and vantok.join on real files against the built
commands on the same files: the same lines, records and refusals, byte for
byte, and the same files left behind."""

import errno
import io
import json
import os
import pickle
import resource
import subprocess
import sys
import threading

import pytest

import vantok
from conftest import BUILD, assert_records
from corpus import CUT_CASES, GOOD, JOIN_CASES, LARGE, SOUND, make, snapshot

class PathLike:
    """An os.PathLike that keeps its text as it is (pathlib would drop a
    leading "./" and make "" into ".")."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


# The forms a path may take; each must reach the library as the same bytes.
FORMS = {
    "str": os.fsdecode,
    "bytes": lambda name: name,
    "PathLike of str": lambda name: PathLike(os.fsdecode(name)),
    "PathLike of bytes": PathLike,
}


def prepared(folder, files):
    folder.mkdir()
    make(folder, files)
    return folder


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("case", CUT_CASES)
def test_cut_and_list_do_what_the_commands_do(case, form, tmp_path, commands, monkeypatch):
    files, args = CUT_CASES[case]
    by_command = prepared(tmp_path / "command", files)
    records = commands.list(args, by_command)
    printed = commands.cut(args, by_command)

    by_module = prepared(tmp_path / "module", files)
    monkeypatch.chdir(by_module)
    paths = [FORMS[form](name) for name in args]
    assert_records(vantok.list(*paths), records)
    lines = vantok.cut(*paths)

    assert all(isinstance(line, str) for line in lines)
    assert b"".join(os.fsencode(line) + b"\n" for line in lines) == printed
    # One line for each file that prints one, a name's own line feed kept
    # inside it, as vantok-list predicts them.
    assert lines == [record["line"] for record in records if record["line"] is not None]
    assert snapshot(by_module) == snapshot(by_command)


def test_a_run_with_no_path_does_nothing(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    assert vantok.list() == []
    assert vantok.cut() == []
    assert snapshot(tmp_path) == {}


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("case", JOIN_CASES)
def test_join_does_what_vantok_join_does(case, form, tmp_path, commands, monkeypatch):
    files, base, output, force, expected = JOIN_CASES[case]
    by_command = prepared(tmp_path / "command", files)
    status, _, text = commands.join(base, output, by_command, force)
    assert status == (0 if expected == "ok" else 1)

    by_module = prepared(tmp_path / "module", files)
    monkeypatch.chdir(by_module)
    if expected == "ok":
        assert vantok.join(FORMS[form](base), FORMS[form](output), force=force) is None
    else:
        with pytest.raises(vantok.JoinError) as refusal:
            vantok.join(FORMS[form](base), FORMS[form](output), force=force)
        # The one difference: a Python caller replaces with force=True.
        shown = text.replace(b" (--force replaces it)", b" (force=True replaces it)")
        assert os.fsencode(str(refusal.value)) == shown
        assert refusal.value.errno == expected
    assert snapshot(by_module) == snapshot(by_command)


# The refusals with an error number: the OSError subclass that Python makes
# of it, and the file and reason the error names.
OS_ERRORS = {
    "missing piece": (FileNotFoundError, "a.007", "No such file or directory"),
    "piece a folder": (IsADirectoryError, "a.004", "not a regular file (a directory)"),
    "output exists": (FileExistsError, "out.bin", "already exists"),
    "output a folder": (IsADirectoryError, "out.bin", "not a regular file (a directory)"),
    "output a dangling link": (FileNotFoundError, "out.bin",
                               "not a regular file (a symbolic link to nothing)"),
    "output in a missing folder": (FileNotFoundError, "none/out.bin",
                                   "No such file or directory"),
}


@pytest.mark.parametrize("case", OS_ERRORS)
def test_join_errors_are_the_os_errors_that_programs_catch(case, tmp_path, monkeypatch):
    files, base, output, force, code = JOIN_CASES[case]
    kind, filename, reason = OS_ERRORS[case]
    monkeypatch.chdir(prepared(tmp_path / "module", files))
    with pytest.raises(kind) as caught:
        vantok.join(base.decode(), output.decode(), force=force)
    for error in (caught.value, pickle.loads(pickle.dumps(caught.value))):
        assert isinstance(error, vantok.JoinError) and isinstance(error, kind)
        assert type(error).__name__ == "JoinError" and type(error) is type(caught.value)
        assert (error.errno, error.strerror, error.filename) == (code, reason, filename)
        assert str(error) == str(caught.value)


def test_an_output_that_appears_during_the_join_is_refused_as_one_that_was_there(tmp_path):
    # strace makes the link of the new file find its name taken, as when
    # another process makes it between the check and the link.
    folder = prepared(tmp_path / "pieces", SOUND)
    program = ("import pickle, sys, vantok\n"
               "try:\n    vantok.join('a', 'out.bin')\n"
               "except vantok.JoinError as error:\n"
               "    sys.stdout.buffer.write(pickle.dumps(error))\n")
    raced = subprocess.run(["strace", "-f", "-qq", "-o", tmp_path / "trace", "-e", "trace=linkat",
                            "-e", "inject=linkat:error=EEXIST:when=1", sys.executable, "-c",
                            program], cwd=folder, capture_output=True, check=True, timeout=60)
    error = pickle.loads(raced.stdout)
    assert sorted(snapshot(folder)) == sorted(SOUND)
    (folder / "out.bin").write_bytes(b"old")
    with pytest.raises(vantok.JoinError) as there:
        vantok.join(folder / "a", folder / "out.bin")
    assert (type(error), error.errno, error.strerror) == (
        type(there.value), there.value.errno, there.value.strerror)
    assert str(error) == "out.bin already exists (force=True replaces it)"


@pytest.mark.parametrize("force", [False, True])
def test_join_to_standard_output_writes_sys_stdout(force, tmp_path, commands, monkeypatch,
                                                    capsysbinary):
    folder = prepared(tmp_path / "pieces", SOUND)
    status, container, _ = commands.join(b"a", b"-", folder, force)
    assert status == 0 and container
    monkeypatch.chdir(folder)
    print("before", flush=False)
    vantok.join("a", "-", force=force)
    assert capsysbinary.readouterr().out == b"before\n" + container
    assert sorted(snapshot(folder)) == sorted(SOUND)


class Stdout:
    """A sys.stdout over a binary stream, and a terminal or not."""

    def __init__(self, buffer, terminal=False):
        self.buffer = buffer
        self.terminal = terminal

    def isatty(self):
        return self.terminal

    def flush(self):
        pass


def test_join_refuses_standard_output_that_is_a_terminal(tmp_path, monkeypatch):
    folder = prepared(tmp_path / "pieces", SOUND)
    monkeypatch.chdir(folder)
    written = io.BytesIO()
    monkeypatch.setattr(sys, "stdout", Stdout(written, terminal=True))
    with pytest.raises(vantok.JoinError) as refusal:
        vantok.join("a", "-")
    assert str(refusal.value) == "standard output is a terminal; a container is not written to it"
    assert refusal.value.errno is None
    assert written.getvalue() == b""


def test_join_writes_a_raw_stdout_whole(tmp_path, monkeypatch):
    folder = prepared(tmp_path / "pieces", {**SOUND, b"a.00c": b"z" * 60_000})
    monkeypatch.chdir(folder)
    reader, writer = os.pipe()
    with open(reader, "rb") as drain, open(writer, "wb", buffering=0) as raw:
        monkeypatch.setattr(sys, "stdout", Stdout(raw))
        # A pipe takes 64 KiB at most before it is read: read it meanwhile.
        read = []
        thread = threading.Thread(target=lambda: read.append(drain.read()))
        thread.start()
        vantok.join("a", "-")
        raw.close()
        thread.join()
    vantok.join("a", "out.bin")
    assert read == [(folder / "out.bin").read_bytes()]


def test_join_to_a_closed_pipe_raises_broken_pipe(tmp_path, monkeypatch):
    folder = prepared(tmp_path / "pieces", SOUND)
    monkeypatch.chdir(folder)
    reader, writer = os.pipe()
    os.close(reader)
    with open(writer, "wb", buffering=0) as raw:
        monkeypatch.setattr(sys, "stdout", Stdout(raw))
        with pytest.raises(OSError) as failure:
            vantok.join("a", "-")
    assert failure.value.errno == errno.EPIPE


def test_join_to_standard_output_needs_a_binary_stdout(tmp_path, monkeypatch):
    folder = prepared(tmp_path / "pieces", SOUND)
    monkeypatch.chdir(folder)
    monkeypatch.setattr(sys, "stdout", io.StringIO())
    with pytest.raises(ValueError, match="sys.stdout.buffer"):
        vantok.join("a", "-")


def test_join_errors_survive_pickling(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(vantok.JoinError) as refusal:
        vantok.join("a", "out.bin")
    copy = pickle.loads(pickle.dumps(refusal.value))
    assert type(copy) is type(refusal.value) and isinstance(copy, vantok.JoinError)
    assert (str(copy), copy.errno) == ("a.000: No such file or directory", errno.ENOENT)
    assert (copy.strerror, copy.filename) == ("No such file or directory", "a.000")


# A process of its own whose files may grow to 100 bytes at most: Python
# ignores SIGXFSZ, as the commands do, so a write past the limit is the
# file's line and not the end of the process.
SMALL_FILES = """
import json, resource, sys, vantok
resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
print(json.dumps(vantok.cut(*sys.argv[1:])))
"""


def test_a_write_past_the_file_size_limit_is_a_line(tmp_path):
    files = {b"large.bin": LARGE, b"a.bin": GOOD}
    by_command = prepared(tmp_path / "command", files)
    printed = subprocess.run(
        [BUILD / "vantok", "large.bin", "a.bin"], cwd=by_command, capture_output=True,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100)), timeout=60)
    by_module = prepared(tmp_path / "module", files)
    result = subprocess.run([sys.executable, "-c", SMALL_FILES, "large.bin", "a.bin"],
                            cwd=by_module, capture_output=True, timeout=60)
    assert result.stderr == b""
    lines = json.loads(result.stdout)
    assert lines == ["catch unable to write to stream"]
    assert b"".join(os.fsencode(line) + b"\n" for line in lines) == printed.stdout
    assert snapshot(by_module) == snapshot(by_command)
