"""The built commands, run on real files in the test's folder: what the page
is checked against."""

import functools
import json
import subprocess

from cases import ALL_CASES

# The folder of the built vantok, vantok-list and vantok-join; tests/web/run
# sets it from its first argument.
build = None


def run(command, folder, check=False):
    return subprocess.run(command, cwd=folder, capture_output=True, check=check)


def command_listing(folder, name):
    line = run([build / "vantok-list", "--json", "--", name], folder).stdout
    return json.loads(line, object_pairs_hook=list)


def command_cut(folder, name, data):
    """vantok NAME in a folder of its own: its line and the files it wrote."""
    folder.mkdir()
    if name:
        (folder / name).write_bytes(data)
    out = run([build / "vantok", name], folder).stdout.decode()
    written = sorted(p for p in folder.iterdir() if p.name != name)
    return {
        "line": out[:-1] if out else None,
        "pieces": [(p.name, p.read_bytes()) for p in written],
    }


@functools.cache
def serial_cut(disk, name):
    """vantok's cut of the case name, run once."""
    return command_cut(disk / f"cut-{list(ALL_CASES).index(name)}", name, ALL_CASES[name])


def serial_pieces(disk, name):
    return dict(serial_cut(disk, name)["pieces"])


def command_join(folder, base, pieces):
    folder.mkdir()
    for name, data in pieces.items():
        (folder / name).write_bytes(data)
    result = run([build / "vantok-join", base, "out.bin"], folder)
    out = folder / "out.bin"
    return (out.read_bytes() if out.exists() else None), result.stderr.decode()
