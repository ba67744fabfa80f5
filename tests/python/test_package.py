"""The package around the module: its stub against the module (mypy's
stubtest) and in use (mypy --strict), and the wheel that
scripts/python-wheel writes from the build: its records, its bytes, and its
install with pip, offline, into a fresh virtual environment."""

import base64
import csv
import hashlib
import io
import os
import re
import subprocess
import sys
import sysconfig
import textwrap
import zipfile
from pathlib import Path

import pytest

import vantok
from conftest import ROOT
from corpus import GOOD

# The package under test, as the build made it or as pip installed it.
PACKAGE = Path(vantok.__file__).parent
# Where mypy and the stub's test find the build's package; an installed one
# they find themselves, and mypy refuses its folder on MYPYPATH.
INSTALLED = PACKAGE.parent.resolve() == Path(sysconfig.get_path("platlib")).resolve()
SEARCH = {} if INSTALLED else {"MYPYPATH": str(PACKAGE.parent), "PYTHONPATH": str(PACKAGE.parent)}


def run(args, folder, **env):
    """args in folder, with nothing of the test's own Python setup."""
    clean = {key: value for key, value in os.environ.items()
             if not key.startswith(("PYTHON", "PIP_", "MYPY"))}
    clean.update(HOME=str(folder), PIP_DISABLE_PIP_VERSION_CHECK="1", **env)
    return subprocess.run(args, cwd=folder, env=clean, capture_output=True, text=True,
                          timeout=300)


def test_the_stub_matches_the_module(tmp_path):
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\ncache_dir = /dev/null\n")
    result = run([sys.executable, "-m", "mypy.stubtest", "--mypy-config-file", str(config),
                  "vantok"], tmp_path, **SEARCH)
    assert result.returncode == 0, result.stdout + result.stderr


GOOD_USE = """\
    import io
    import os
    from pathlib import Path
    import vantok

    listings: list[vantok.Listing] = vantok.list("a.bin", b"b.bin", Path("c.bin"))
    lines: list[str] = vantok.cut(os.fsencode("a.bin"))
    vantok.join("a", Path("out.bin"), force=True)
    line, files = vantok.cut_bytes("a.bin", bytearray(b"x"), size=None)
    shown: str | None = line
    names: list[str] = [name for name, _ in files]
    data: bytes = vantok.join_bytes([memoryview(piece) for _, piece in files], base="a")
    listing: vantok.Listing = vantok.list_bytes("a.bin", data, 1)
    record: dict[str, object] = listing.to_dict()
    outcome: str = listing.outcome
    size: int | None = listing.size
    entries: tuple[int, ...] = listing.entries
    written: tuple[vantok.Piece, ...] = listing.written
    failing: vantok.Piece | None = listing.failing
    overwritten: tuple[str, ...] = listing.overwrites
    breaks: tuple[str, ...] = listing.pieces[0].breaks
    lands_on: tuple[int, int, str, bool] | None = listing.pieces[0].lands_on
    earlier: str | None = listing.pieces[0].overwrites
    try:
        vantok.join("a", "-")
    except vantok.JoinError as error:
        code: int | None = error.errno
        reason: str | None = error.strerror
        named: str | None = error.filename
        caught: OSError = error
    except FileNotFoundError as missing:
        also: int | None = missing.errno
    streamed: list[vantok.Listing] = list(vantok.list_iter(iter(["a.bin", "b.bin"])))
    for result in vantok.cut_iter(name for name in ["a.bin", "b.bin"]):
        fate: str = result.outcome
        said: str | None = result.line
        count: int = result.pieces_written
        number: int | None = result.errno
    refused: int | None = listing.errno
    with open("a.bin", "rb") as file:
        from_file: vantok.Listing = vantok.list_bytes("a.bin", file)
    in_memory = vantok.cut_bytes("a.bin", io.BytesIO(data))
    vantok.join("a", "out.bin", force=1)
    limit: int = vantok.READ_LIMIT
    version: str = vantok.__version__ + vantok.base_name("d.x/a.bin")
"""

# Each line is a call that the stub must reject.
BAD_USE = """\
    vantok.cut(1)
    vantok.join("a", "b", force="yes")
    vantok.cut_bytes("a.bin", "text")
    vantok.join_bytes(b"pieces", base="a")
    line: str = vantok.cut_bytes("a.bin", b"")[0]
    code: str = vantok.JoinError("x").errno
    records: list[dict[str, object]] = vantok.list("a.bin")
    size: int = vantok.list_bytes("a.bin", b"").size
    vantok.list("a.bin")[0].outcome = "cut"
    start: str = vantok.list("a.bin")[0].pieces[0].start
    sure: bool = vantok.list("a.bin")[0].pieces[0].fate == "writen"
    written: str = next(vantok.cut_iter(["a.bin"])).pieces_written
    named: list[str] = vantok.list_iter(["a.bin"])
"""


def test_the_stub_types_real_use(tmp_path):
    (tmp_path / "good.py").write_text(textwrap.dedent(GOOD_USE))
    (tmp_path / "bad.py").write_text("import vantok\n" + textwrap.dedent(BAD_USE))
    mypy = [sys.executable, "-m", "mypy", "--strict", "--cache-dir", "/dev/null"]
    good = run(mypy + ["good.py"], tmp_path, **SEARCH)
    assert good.returncode == 0, good.stdout
    bad = run(mypy + ["bad.py"], tmp_path, **SEARCH)
    flagged = {int(line) for line in re.findall(r"^bad\.py:(\d+): error", bad.stdout, re.M)}
    assert flagged == set(range(2, 2 + BAD_USE.count("\n"))), bad.stdout


def test_the_dask_recipe_is_typed(tmp_path):
    # vantok.dask carries its own annotations; stubtest checks them against
    # the module above, with the names it imports not taken for its own.
    pytest.importorskip("distributed")
    mypy = [sys.executable, "-m", "mypy", "--strict", "--cache-dir", "/dev/null"]
    result = run(mypy + ["-p", "vantok.dask"], tmp_path, **SEARCH)
    assert result.returncode == 0, result.stdout
    use = tmp_path / "use.py"
    use.write_text(textwrap.dedent("""\
        from distributed import Client
        import vantok.dask

        def run(client: Client) -> list[str]:
            results = [result for _, cut in vantok.dask.cut_on(client, [b"a.bin"])
                       for result in cut]
            groups: list[list[bytes]] = vantok.dask.by_folder([b"a.bin"])
            return vantok.dask.summary(results) + [str(groups)]

        wrong: list[str] = vantok.dask.by_folder([b"a.bin"])
    """))
    used = run(mypy + [str(use)], tmp_path, **SEARCH)
    assert re.findall(r"^use\.py:(\d+): error", used.stdout, re.M) == ["10"], used.stdout


def make_wheel(out):
    out.mkdir()
    result = run([sys.executable, str(ROOT / "scripts" / "python-wheel"), str(PACKAGE),
                  vantok.__version__, str(ROOT / "LICENSE"), str(out)], out,
                 SOURCE_DATE_EPOCH="1700000000")
    assert result.returncode == 0, result.stderr
    return out / result.stdout.strip()


@pytest.fixture
def wheel(tmp_path):
    return make_wheel(tmp_path / "wheel")


def test_the_wheel_holds_the_package_and_its_records(wheel, tmp_path):
    suffix = f"cp{sys.version_info.major}{sys.version_info.minor}"
    assert wheel.name == f"vantok-{vantok.__version__}-{suffix}-{suffix}-linux_x86_64.whl"
    info = f"vantok-{vantok.__version__}.dist-info"
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        extension = next(name for name in names if name.endswith(".so"))
        package = sorted(path.name for path in PACKAGE.iterdir() if path.is_file())
        assert {"__init__.py", "__init__.pyi", "py.typed", Path(extension).name} <= set(package)
        assert names == [f"vantok/{name}" for name in package] + [
            f"{info}/LICENSE", f"{info}/METADATA", f"{info}/WHEEL",
            f"{info}/entry_points.txt", f"{info}/RECORD"]
        assert archive.read(extension) == (PACKAGE / Path(extension).name).read_bytes()
        assert {entry.date_time for entry in archive.infolist()} == {(2023, 11, 14, 22, 13, 20)}
        records = list(csv.reader(io.StringIO(archive.read(f"{info}/RECORD").decode())))
        assert [record[0] for record in records] == names
        assert records[-1] == [f"{info}/RECORD", "", ""]
        for name, digest, size in records[:-1]:
            data = archive.read(name)
            expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            assert (digest, int(size)) == ("sha256=" + expected.decode(), len(data)), name
        metadata = archive.read(f"{info}/METADATA").decode()
        assert f"\nVersion: {vantok.__version__}\n" in metadata
        assert f"\nTag: {suffix}-{suffix}-linux_x86_64\n" in archive.read(f"{info}/WHEEL").decode()
    assert make_wheel(tmp_path / "again").read_bytes() == wheel.read_bytes()


def test_the_wheel_installs_offline_in_a_fresh_venv(wheel, tmp_path):
    venv = tmp_path / "venv"
    made = run([sys.executable, "-m", "venv", str(venv)], tmp_path)
    assert made.returncode == 0, made.stderr
    python = str(venv / "bin" / "python")
    installed = run([python, "-m", "pip", "install", "--no-index", "--no-cache-dir", str(wheel)],
                    tmp_path)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    work = tmp_path / "work"
    work.mkdir()
    (work / "a.bin").write_bytes(GOOD)
    used = run([python, "-c", textwrap.dedent("""
        import importlib.metadata, os, vantok
        print(vantok.__file__)
        print(importlib.metadata.version("vantok"), vantok.__version__)
        print(vantok.list("a.bin")[0].outcome)
        print(vantok.cut("a.bin", "missing.bin"))
        print(os.path.exists(os.path.join(os.path.dirname(vantok.__file__), "py.typed")))
        print(all(path.locate().is_file() for path in importlib.metadata.files("vantok")))
    """)], work)
    assert used.returncode == 0, used.stderr
    location, versions, outcome, lines, typed, recorded = used.stdout.splitlines()
    assert Path(location).is_relative_to(venv)
    assert versions == f"{vantok.__version__} {vantok.__version__}"
    assert outcome == "cut"
    assert lines == "['catch missing.bin: No such file or directory']"
    assert typed == "True"
    assert recorded == "True"
    assert (work / "a.017").read_bytes() == GOOD[-10:]
