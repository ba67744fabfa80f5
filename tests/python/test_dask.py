"""The Dask recipe of docs/scale.md, examples/dask/cut.py, on real clusters: a
LocalCluster of 4 worker processes, and a scheduler and two workers started
as commands on 127.0.0.2 and 127.0.0.3, as on two machines that share the
corpus's storage; with a worker killed in the middle of a run. The corpus
is the shell recipes' (tests/scale/corpus.sh: names with spaces, line
feeds, leading dashes, several dots and dotted folders, and the three kinds
of collision), and more. Every run's files are checked by checksum against
one serial run of the built vantok over the same names, and the lines it
gathers against that run's. Dask keeps its configuration and its files in
the tests' temporary folder (tests/python/run sets DASK_CONFIG and
DASK_TEMPORARY_DIRECTORY; each cluster gets a local directory there too)."""

import functools
import hashlib
import inspect
import json
import multiprocessing.resource_tracker
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from contextlib import contextmanager, nullcontext
from pathlib import Path
from urllib.parse import urlparse

import psutil
import pytest

import vantok
from conftest import BUILD, ROOT
from corpus import GOOD, PAST, SHORT, TAIL, container, link, make, rising, snapshot

for variable in ("DASK_CONFIG", "DASK_TEMPORARY_DIRECTORY"):
    if variable not in os.environ:
        raise RuntimeError(f"{variable} is not set: run tests/python/run, which keeps Dask's files"
                           " in its temporary folder")

from distributed import Client, LocalCluster  # noqa: E402  (after the check above)

RECIPE = ROOT / "examples" / "dask"
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(RECIPE))
import cut as recipe  # noqa: E402
import dask_hold  # noqa: E402

# Tornado's notice to Dask 2022.12 about its own event loops.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

# The interpreter of the tests, which imports the module under test.
PYTHON = sys.executable
# How long a cluster may take to start, or a run to end, on a busy machine.
PATIENCE = 300

# Files beside the shell tests' corpus: ones that print a line, names that
# are not UTF-8, and "./dot.bin" and ".hidden.bin", which both write .000 …
# in the top folder. The names without a file print a line too; f002/gone.bin
# joins a group whose other names come much earlier.
EXTRA = {b"short.bin": b"\x07" * 48, b"sub dir/past.bin": PAST, b"\xff\xfe.bin": GOOD,
         "café/x.bin".encode(): TAIL, b"./dot.bin": GOOD, b".hidden.bin": TAIL}
MISSING = [b"missing.bin", b"f002/gone.bin"]
# The name whose chunk a killed worker was cutting: the top folder's, which
# holds the collisions.
HELD = b"e.003"


def names_of(listing):
    return listing.read_bytes().split(b"\0")[:-1]


def vantok_lines(lines):
    """Lines as vantok prints them."""
    return b"".join(os.fsencode(line) + b"\n" for line in lines)


def gathered_lines(gathered):
    """The lines of the chunks that cut_on gathered, as vantok prints them."""
    return vantok_lines(result.line for _, results in gathered for result in results
                        if result.line is not None)


def expected_summary(folder, names):
    """The summary of a run over names in folder, from vantok-list --json over
    them (a dry run: folder is left as it is): the counts, then each refused
    file's "file" and "line" as the listing writes them, letter for letter."""
    listed = subprocess.run([BUILD / "vantok-list", "--json", "--files0-from=-"], cwd=folder,
                            input=b"".join(name + b"\0" for name in names),
                            capture_output=True, timeout=PATIENCE)
    records = listed.stdout.splitlines()
    assert len(records) == len(names), listed.stderr
    refused = []
    for record in records:
        if json.loads(record)["outcome"] != "cut":
            file = re.match(rb'\{"file":("(?:[^"\\]|\\.)*")', record).group(1)
            line = re.search(rb',"outcome":"[^"]*","line":("(?:[^"\\]|\\.)*"|null)',
                             record).group(1)
            refused.append(b'{"file":' + file + b',"line":' + line + b"}\n")
    counts = (f"vantok: {len(names)} containers, {len(names) - len(refused)} cut,"
              f" {len(refused)} refused\n")
    return counts.encode() + b"".join(refused)


def shell_chunks(names, minimum):
    """The chunks of the shell recipes, by_folder | pack_groups MINIMUM
    (tests/scale/recipes.sh); with a minimum of 1, by_folder's groups."""
    script = 'source "$1"; by_folder | pack_groups "$2"'
    result = subprocess.run(["bash", "-c", script, "bash", ROOT / "tests/scale/recipes.sh",
                             str(minimum)], input=b"".join(name + b"\0" for name in names),
                            capture_output=True, check=True, timeout=PATIENCE)
    chunks, chunk = [], []
    for name in result.stdout.split(b"\0")[:-1]:
        if name:
            chunk.append(name)
        else:
            chunks.append(chunk)
            chunk = []
    assert chunk == []
    return chunks


def serial(pristine, where, names):
    """(files, output) of one run of the built vantok over names in a copy
    of pristine at where; where is left as a pristine copy."""
    shutil.rmtree(where, ignore_errors=True)
    shutil.copytree(pristine, where, symlinks=True)
    result = subprocess.run([BUILD / "vantok", *names], cwd=where, capture_output=True,
                            timeout=PATIENCE)
    assert (result.returncode, result.stderr) == (0, b"")
    files = snapshot(where)
    shutil.rmtree(where)
    shutil.copytree(pristine, where, symlinks=True)
    return files, result.stdout


class Corpus:
    """The corpus, pristine, and what serial runs leave of it: over the
    names as given, and over the names in the order of the shell recipes'
    groups (the order in which the Dask recipe's lines come)."""

    def __init__(self, top):
        self.pristine = top / "pristine"
        script = 'source "$1"; corpus "$2" 30 40 "${tricky[@]}"'
        subprocess.run(["bash", "-c", script, "bash", ROOT / "tests/scale/corpus.sh",
                        self.pristine], check=True, timeout=PATIENCE)
        for name, data in EXTRA.items():
            path = os.path.join(os.fsencode(self.pristine), name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
        self.names = names_of(top / "pristine.list") + list(EXTRA) + MISSING
        self.grouped = [name for group in shell_chunks(self.names, 1) for name in group]
        self.files, self.output = serial(self.pristine, top / "serial", self.names)
        self.grouped_files, self.grouped_output = serial(self.pristine, top / "serial",
                                                         self.grouped)

    def copy(self, where):
        shutil.copytree(self.pristine, where, symlinks=True)
        return where

    def expect_serial(self, folder, gathered, minimum):
        """The chunks that cut_on gathered are the shell recipes', their
        lines a serial run's over the names in that order, and folder holds
        what a serial run over the names as given leaves."""
        assert [chunk for chunk, _ in gathered] == shell_chunks(self.names, minimum)
        assert gathered_lines(gathered) == self.grouped_output
        for chunk, results in gathered:
            assert [os.fsencode(result.file) for result in results] == chunk
        assert snapshot(folder) == self.files


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    return Corpus(tmp_path_factory.mktemp("corpus"))


@pytest.fixture(autouse=True)
def nothing_left_running():
    """Every process a test starts, a cluster's included, has ended when
    it ends (the ones still ending are given a while). multiprocessing's
    resource tracker, which a LocalCluster starts, is this process's own
    helper: it stays until this process ends."""
    yield
    tracker = multiprocessing.resource_tracker._resource_tracker._pid
    deadline = time.monotonic() + 60
    while True:
        left = [child for child in psutil.Process().children(recursive=True)
                if child.pid != tracker]
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    assert [process.cmdline() for process in left] == []


@contextmanager
def local_cluster(tmp_path):
    """A LocalCluster of 4 worker processes, started in the current folder,
    which its workers work in."""
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                      dashboard_address=None, local_directory=tmp_path / "dask-local") as cluster, \
            Client(cluster, timeout=PATIENCE) as client:
        client.wait_for_workers(4, timeout=PATIENCE)
        yield client, {}


def started(command, folder, log, env):
    return subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, env=env)


def stop(process):
    """Ends process: SIGTERM, then SIGKILL if it lingers."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextmanager
def separate_cluster(tmp_path, importing=True):
    """A scheduler on 127.0.0.2 and a worker on each of 127.0.0.2 and
    127.0.0.3 (no nanny: a killed worker stays dead), started as commands
    with their files in tmp_path, the workers in the current folder as
    they would be on machines that mount it at the same path; stopped by
    their process ids at the end. The workers can import the module
    vantok, and if importing, the recipe and dask_hold. Yields a client
    and the workers' processes by address."""
    path = [folder for folder in os.environ.get("PYTHONPATH", "").split(os.pathsep) if folder]
    path += [str(RECIPE), str(HERE)] if importing else []
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(path)}
    scheduler_file = tmp_path / "scheduler.json"
    processes = []
    with open(tmp_path / "cluster.log", "ab") as log:
        try:
            (tmp_path / "scheduler").mkdir()
            processes.append(started(
                [PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.2",
                 "--port", "0", "--no-dashboard", "--no-show", "--scheduler-file",
                 scheduler_file], tmp_path / "scheduler", log, env))
            address = None
            deadline = time.monotonic() + PATIENCE
            while address is None:
                assert processes[0].poll() is None, (tmp_path / "cluster.log").read_text()
                assert time.monotonic() < deadline, "the scheduler did not start"
                try:
                    address = json.loads(scheduler_file.read_text())["address"]
                except (FileNotFoundError, json.JSONDecodeError, KeyError):
                    time.sleep(0.1)
            assert urlparse(address).hostname == "127.0.0.2"
            workers = {}
            for host in ("127.0.0.2", "127.0.0.3"):
                workers[host] = started(
                    [PYTHON, "-m", "distributed.cli.dask_worker", address, "--host", host,
                     "--nthreads", "2", "--no-nanny", "--no-dashboard", "--name", host,
                     "--local-directory", tmp_path / f"worker-{host}",
                     "--death-timeout", str(PATIENCE)], Path.cwd(), log, env)
                processes.append(workers[host])
            with Client(address, timeout=PATIENCE) as client:
                client.wait_for_workers(2, timeout=PATIENCE)
                by_address = {}
                for worker in client.scheduler_info()["workers"]:
                    by_address[worker] = workers[urlparse(worker).hostname]
                assert sorted(urlparse(worker).hostname for worker in by_address) == \
                    ["127.0.0.2", "127.0.0.3"]
                yield client, by_address
        finally:
            for process in reversed(processes):
                stop(process)


CLUSTERS = {"LocalCluster": local_cluster, "scheduler and workers": separate_cluster}


@pytest.mark.parametrize("kind, minimum", [
    ("LocalCluster", 1),
    ("LocalCluster", 500),
    ("scheduler and workers", 50),
])
def test_a_run_leaves_what_a_serial_run_leaves(kind, minimum, corpus, tmp_path, monkeypatch):
    data = corpus.copy(tmp_path / "data")
    monkeypatch.chdir(data)
    with CLUSTERS[kind](tmp_path) as (client, _):
        gathered = list(recipe.cut_on(client, corpus.names, minimum))
    corpus.expect_serial(data, gathered, minimum)


def test_client_submit_runs_cut_itself(corpus, tmp_path, monkeypatch):
    data = corpus.copy(tmp_path / "data")
    monkeypatch.chdir(data)
    with local_cluster(tmp_path) as (client, _):
        lines = client.submit(vantok.cut, *corpus.names, pure=False).result()
    assert vantok_lines(lines) == corpus.output
    assert snapshot(data) == corpus.files


@pytest.mark.parametrize("kind", CLUSTERS)
def test_a_worker_killed_mid_run(kind, corpus, tmp_path, monkeypatch):
    data = corpus.copy(tmp_path / "data")
    monkeypatch.chdir(data)
    marker = tmp_path / "held"
    task = functools.partial(dask_hold.held, str(marker), HELD)
    with CLUSTERS[kind](tmp_path) as (client, processes), ThreadPoolExecutor(1) as pool:
        run = pool.submit(lambda: list(recipe.cut_on(client, corpus.names, 1, task)))
        deadline = time.monotonic() + PATIENCE
        while not marker.exists():
            assert not run.done(), run.result()
            assert time.monotonic() < deadline, "the held task did not start"
            time.sleep(0.05)
        pid = int(marker.read_text())
        # The held task's worker, half-way through its chunk, with other
        # chunks' results on it or still to run there.
        address = {pid: address for address, pid in client.run(os.getpid).items()}[pid]
        os.kill(pid, signal.SIGKILL)
        if address in processes:
            processes[address].wait(PATIENCE)
        gathered = run.result(timeout=PATIENCE)
    corpus.expect_serial(data, gathered, 1)


@pytest.mark.parametrize("kind", CLUSTERS)
def test_the_script_prints_what_a_serial_run_prints(kind, corpus, tmp_path, monkeypatch):
    data = corpus.copy(tmp_path / "data")
    monkeypatch.chdir(data)
    names = b"".join(name + b"\0" for name in corpus.names)
    # Without a scheduler, the script starts a LocalCluster of its own. The
    # workers need no copy of the script: its tasks travel by value.
    cluster = (separate_cluster(tmp_path, importing=False) if kind != "LocalCluster"
               else nullcontext((None, {})))
    with cluster as (client, _):
        options = ["--workers", "4"] if client is None else [
            "--scheduler", client.scheduler.address, "--chunk-min", "50"]
        result = subprocess.run([PYTHON, RECIPE / "cut.py", *options], input=names,
                                capture_output=True, timeout=PATIENCE)
    # The corpus holds refused names: the status says so, and the summary,
    # after vantok's lines, names each one.
    assert result.returncode == 1, result.stderr.decode(errors="replace")
    assert result.stdout == corpus.grouped_output
    assert result.stderr.endswith(expected_summary(corpus.pristine, corpus.names))
    assert snapshot(data) == corpus.files


def test_workers_elsewhere_refuse_relative_names(corpus, tmp_path, monkeypatch):
    data = corpus.copy(tmp_path / "data")
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    monkeypatch.chdir(elsewhere)
    absolute = [os.path.join(os.fsencode(data), name) for name in corpus.names]
    files, output = serial(corpus.pristine, data,
                           [name for group in shell_chunks(absolute, 1) for name in group])
    with local_cluster(tmp_path) as (client, _):
        monkeypatch.chdir(data)
        with pytest.raises(RuntimeError, match="start it in the folder the names are relative to"):
            list(recipe.cut_on(client, corpus.names))
        assert snapshot(data) == snapshot(corpus.pristine)
        # Absolute names are cut wherever the workers work.
        gathered = list(recipe.cut_on(client, absolute))
    assert gathered_lines(gathered) == output
    assert snapshot(data) == files
    assert snapshot(elsewhere) == {}


def test_the_grouping_keeps_a_serial_run(corpus):
    # By the shell recipes' groups, one after another, a serial run leaves the same
    # files and prints the same lines, in another order.
    assert corpus.grouped_files == corpus.files
    assert sorted(corpus.grouped_output.split(b"\n")) == sorted(corpus.output.split(b"\n"))
    assert corpus.grouped != corpus.names and sorted(corpus.grouped) == sorted(corpus.names)
    for line in (b"length too short!\n", b"catch missing.bin: No such file or directory\n",
                 b"catch ArrayBoundsError"):
        assert line in corpus.output


@pytest.mark.parametrize("minimum", [1, 2, 50, 500, 10**6])
def test_the_grouping_is_the_shell_recipes(minimum, corpus):
    names = corpus.names + [b"./x.bin", b"a.b/c.d/e.bin", b"a/b.c/d.bin", b"a/b", b"-", b"\n"]
    assert recipe.pack_groups(recipe.by_folder(names), minimum) == shell_chunks(names, minimum)


def spellings(top):
    """Real folders and, in order, names whose pieces land in one folder
    spelled several ways: big/, big//, its absolute path and link/, a link
    to it; the top folder as "" (./dot.bin, whose base is "") and as its
    absolute path; and a folder that is not there, spelled two ways, which
    stays apart by its text. Each name that collides holds other bytes, so
    that the later one's pieces show. Returns (names, the groups by_folder
    must make)."""
    make(top, {"big/zzz.bin": GOOD, "big/zzz.dat": TAIL, "big/zzz.x": container(rising(11), 600, 5),
               "big/zzz.y": container(rising(12), 700, 6), "big/short.bin": SHORT,
               "other/a.bin": container(rising(9), 500, 7), "link": link("big"),
               "dot.bin": container(rising(8), 400, 8), ".hidden.bin": GOOD})
    absolute = os.fsencode(top)
    assert b"." not in absolute
    big = [b"big/zzz.bin", b"big//zzz.dat", absolute + b"/big/zzz.x", b"link/zzz.y",
           b"big/short.bin"]
    here = [b"./dot.bin", absolute + b"/.hidden.bin"]
    names = [big[0], b"other/a.bin", here[0], big[1], b"gone/a.bin", big[2], b"gone//b.bin",
             here[1], big[3], big[4]]
    return names, [big, [b"other/a.bin"], here, [b"gone/a.bin"], [b"gone//b.bin"]]


def test_the_grouping_knows_a_folder_by_its_identity(tmp_path, monkeypatch):
    names, groups = spellings(tmp_path)
    monkeypatch.chdir(tmp_path)
    assert recipe.by_folder(names) == groups
    assert shell_chunks(names, 1) == groups
    assert recipe.by_folder(os.fsdecode(name) for name in names) == \
        [[os.fsdecode(name) for name in group] for group in groups]


@pytest.mark.parametrize("refused", [True, False])
def test_one_folder_spelled_several_ways_keeps_its_collisions_order(refused, tmp_path,
                                                                    monkeypatch):
    pristine = tmp_path / "pristine"
    names, _ = spellings(pristine)
    names = [name.replace(os.fsencode(pristine), os.fsencode(tmp_path / "data"))
             for name in names if refused or b"short" not in name and b"gone" not in name]
    files, output = serial(pristine, tmp_path / "data", names)
    # The later name's pieces win: big/zzz.000 is link/zzz.y's first piece.
    last = container(rising(12), 700, 6)
    assert files[b"big/zzz.000"] == hashlib.sha256(last[:rising(12)[0]]).hexdigest()
    monkeypatch.chdir(tmp_path / "data")
    result = subprocess.run([PYTHON, "-m", "vantok.dask", "--workers", "4", "--chunk-min", "1"],
                            input=b"".join(name + b"\0" for name in names),
                            capture_output=True, timeout=PATIENCE)
    assert result.returncode == (1 if refused else 0), result.stderr.decode(errors="replace")
    assert sorted(result.stdout.splitlines()) == sorted(output.splitlines())
    summary = expected_summary(pristine, [name.replace(os.fsencode(tmp_path / "data"),
                                                       os.fsencode(pristine)) for name in names])
    assert result.stderr.endswith(summary.replace(os.fsencode(pristine),
                                                  os.fsencode(tmp_path / "data")))
    assert (b", 3 refused\n" if refused else b", 0 refused\n") in summary
    assert snapshot(tmp_path / "data") == files


def test_the_scale_document_shows_the_recipe():
    text = (ROOT / "docs" / "scale.md").read_text()
    for function in (recipe.by_folder, recipe.pack_groups, recipe.cut_chunk, recipe.cut_on,
                     recipe.summary):
        assert inspect.getsource(function) in text, function.__name__
