"""The Python module's tests: the module of a build (BUILD/python, on
PYTHONPATH), or the one installed where VANTOK_MODULE_HOME says, against
the same build's commands (VANTOK_BUILD=BUILD), on real files in each
test's own temporary folder. tests/python/run sets them."""

import dataclasses
import json
import os
import subprocess
from pathlib import Path

import pytest

import vantok

BUILD = Path(os.environ["VANTOK_BUILD"]).resolve()
MODULE_HOME = Path(os.environ["VANTOK_MODULE_HOME"]).resolve()
ROOT = Path(__file__).resolve().parents[2]


def pytest_configure(config):
    # The module under test is the one asked for, never one installed elsewhere.
    module = Path(vantok.__file__).resolve()
    if MODULE_HOME not in module.parents:
        raise pytest.UsageError(f"vantok comes from {module}, not from {MODULE_HOME}")


class Commands:
    """The built vantok, vantok-list and vantok-join, run in a folder."""

    def run(self, command, args, folder, stdin=subprocess.DEVNULL):
        return subprocess.run([BUILD / command, *args], cwd=folder, capture_output=True,
                              stdin=stdin, timeout=60)

    def cut(self, args, folder):
        """vantok's standard output, which is all it prints for these runs."""
        result = self.run("vantok", args, folder)
        assert (result.returncode, result.stderr) == (0, b"")
        return result.stdout

    def list(self, args, folder):
        result = self.run("vantok-list", ["--json", "--", *args], folder)
        assert result.returncode in (0, 1), result.stderr
        return [json.loads(line) for line in result.stdout.splitlines()]

    def join(self, base, output, folder, force=False):
        """(status, stdout, what vantok-join prints after "vantok-join: ")."""
        result = self.run("vantok-join", [*(["--force"] if force else []), "--", base, output],
                          folder)
        error = result.stderr
        if error:
            assert error.startswith(b"vantok-join: ") and error.endswith(b"\n"), error
            error = error[len(b"vantok-join: "):-1]
        return result.returncode, result.stdout, error


@pytest.fixture
def commands():
    return Commands()


def assert_records(listings, records):
    """Each Listing's to_dict() is the command's record for its file: the
    same keys in the same order, and each key's value."""
    assert len(listings) == len(records)
    for listing, record in zip(listings, records):
        assert type(listing) is vantok.Listing
        made = listing.to_dict()
        assert list(made) == list(record), record["file"]
        for key, value in record.items():
            assert made[key] == value, (record["file"], key)


def placeless(listing):
    """listing without the files its pieces land on, whose device and inode
    numbers tell apart the folders and hosts that runs work in."""
    return dataclasses.replace(listing, pieces=tuple(
        dataclasses.replace(piece, lands_on=None) for piece in listing.pieces))
