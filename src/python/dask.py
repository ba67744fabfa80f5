# mypy: no-implicit-reexport
# (The names this module imports are not its own: without a stub, mypy would
# take them for exports, and stubtest would check vantok.dask.Iterable and
# the like, typing's aliases included, against their runtime objects.)
"""vantok.dask: cuts containers on a Dask cluster with the module vantok. The
names, NUL-terminated on standard input as find -print0 writes them, are
grouped by the folder their pieces land in (the folder itself: its device
and inode), whole groups are packed into chunks of at least 500 names, and
each chunk is one task, vantok.cut_iter over its names in order; vantok's
lines come out on standard output, chunk after chunk, and the run's
summary on standard error at the end:

    vantok: N containers, C cut, F refused
    {"file":NAME,"line":LINE}       one line for each container refused

with NAME and LINE as vantok-list --json writes them. The status is 1 when
any container was refused.

    find incoming -name '*.bin' -print0 | python3 -m vantok.dask --scheduler tcp://node1:8786
    find incoming -name '*.bin' -print0 | python3 -m vantok.dask --workers 4   # a LocalCluster here

The workers must see the files at the same path as this program, and work
in the folder that relative names are relative to (start them there, as
GNU parallel's --wd does for the shell recipe); a task refuses to cut
relative names anywhere else. cut_on(client, names) does the same on a
Client of one's own and yields each chunk with its results. Importing
vantok imports no Dask; importing vantok.dask needs distributed.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
from collections import deque
from collections.abc import Callable, Iterable, Iterator, Sequence
from typing import TypeVar

import vantok
from distributed import Client, LocalCluster
from vantok._listing import _json_text

__all__ = ["by_folder", "cut_chunk", "cut_on", "main", "pack_groups", "summary"]

# A name as vantok takes it.
_Name = TypeVar("_Name", bound="str | bytes | os.PathLike[str] | os.PathLike[bytes]")


def by_folder(names: Iterable[_Name]) -> list[list[_Name]]:
    """The names grouped by the folder their pieces land in, the one that a
    name's text before its first dot names, up to its last slash (d.x/y.bin
    writes d.000 …, beside d.bin: the current folder). A folder is known by
    its device and inode, links followed, as the dry run knows files, so
    that big/, big//, an absolute spelling and a link to it are one group;
    one that cannot be stat'ed by its text. Names that collide share a
    group; each group keeps the names' order, and the groups come in the
    order of their first names."""
    groups: dict[tuple[int, int] | bytes, list[_Name]] = {}
    folders: dict[bytes, tuple[int, int] | bytes] = {}
    for name in names:
        base = os.fsencode(name).split(b".", 1)[0]
        folder = base[:base.rfind(b"/") + 1]
        if folder not in folders:
            try:
                found = os.stat(folder or b".")
                folders[folder] = (found.st_dev, found.st_ino)
            except OSError:
                folders[folder] = folder
        groups.setdefault(folders[folder], []).append(name)
    return list(groups.values())


def pack_groups(groups: Iterable[Sequence[_Name]], minimum: int = 500) -> list[list[_Name]]:
    """Whole groups, in order, packed into chunks of at least minimum
    names; the last chunk may hold fewer. A group is never split."""
    chunks: list[list[_Name]] = []
    chunk: list[_Name] = []
    for group in groups:
        chunk.extend(group)
        if len(chunk) >= minimum:
            chunks.append(chunk)
            chunk = []
    if chunk:
        chunks.append(chunk)
    return chunks


def cut_chunk(folder: str | None, names: Sequence[_Name]) -> list[vantok.CutResult]:
    """A task: vantok's result for each of names, cut in one run, in order.
    folder is where relative names are to be found (None: every name is
    absolute); the worker must be working there, since a task cannot change
    the folder of a worker whose other threads are cutting too."""
    if folder is not None:
        try:
            here = os.path.samefile(os.getcwd(), folder)
        except OSError:
            here = False
        if not here:
            raise RuntimeError(f"the worker works in {os.getcwd()!r}, not in {folder!r}:"
                               " start it in the folder the names are relative to")
    return list(vantok.cut_iter(names))


def cut_on(client: Client, names: Iterable[_Name], minimum: int = 500,
           task: Callable[[str | None, list[_Name]], list[vantok.CutResult]] = cut_chunk
           ) -> Iterator[tuple[list[_Name], list[vantok.CutResult]]]:
    """Cuts names on the cluster of client, a chunk a task, each task
    task(folder, chunk); yields each chunk (its names) with its results, in
    the order of the chunks, as a serial run over the chunks one after
    another gives them. The chunks are made, and sent, once every name is
    in: a group is whole only then. A task whose worker dies is run again
    elsewhere; cutting a chunk again writes the same bytes."""
    chunks = pack_groups(by_folder(names), minimum)
    here = os.getcwd()
    folders = [None if all(os.path.isabs(name) for name in chunk) else here for chunk in chunks]
    # Not pure: cutting writes files, so two runs over the same names must
    # not share a result. (distributed leaves its calls unannotated.)
    futures = client.map(task, folders, chunks, pure=False)  # type: ignore[no-untyped-call]
    for chunk, future in zip(chunks, futures):
        yield chunk, future.result()
        future.release()


def summary(results: Sequence[vantok.CutResult]) -> list[str]:
    """The run's summary: "vantok: N containers, C cut, F refused", then for
    each container refused, in the order of results, the record
    {"file":NAME,"line":LINE} with NAME and LINE as vantok-list --json
    writes its "file" and "line"."""
    refused = [result for result in results if result.outcome != "cut"]
    lines = [f"vantok: {len(results)} containers, {len(results) - len(refused)} cut,"
             f" {len(refused)} refused"]
    for result in refused:
        record = {"file": _json_text(result.file),
                  "line": None if result.line is None else _json_text(result.line)}
        lines.append(json.dumps(record, ensure_ascii=False, separators=(",", ":")))
    return lines


def main() -> int:
    """python -m vantok.dask: the names from standard input, vantok's lines on
    standard output, the summary on standard error; 1 if any container was
    refused, else 0."""
    parser = argparse.ArgumentParser(description="Cuts the containers named on standard input,"
                                     " NUL-terminated, on a Dask cluster.")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the scheduler of a running cluster (tcp://host:8786);"
                             " without it, a LocalCluster on this machine")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="the LocalCluster's worker processes (the number of cores)")
    parser.add_argument("--chunk-min", type=int, default=500, metavar="N",
                        help="the least number of names in a chunk (500)")
    args = parser.parse_args()
    names = sys.stdin.buffer.read().split(b"\0")
    if names[-1] == b"":
        names.pop()

    def cut_and_print(client: Client) -> list[vantok.CutResult]:
        """Prints vantok's lines chunk after chunk; the results in the
        order of the names (a name given twice is in one group, in order)."""
        out = sys.stdout.buffer
        by_name: dict[bytes, deque[vantok.CutResult]] = {}
        for chunk, results in cut_on(client, names, args.chunk_min):
            out.write(b"".join(os.fsencode(result.line) + b"\n"
                               for result in results if result.line is not None))
            for name, result in zip(chunk, results):
                by_name.setdefault(name, deque()).append(result)
        out.flush()
        return [by_name[name].popleft() for name in names]

    # distributed leaves its calls unannotated.
    if args.scheduler:
        with Client(args.scheduler) as client:  # type: ignore[no-untyped-call]
            results = cut_and_print(client)
    else:
        cluster = LocalCluster(  # type: ignore[no-untyped-call]
            n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
        with cluster, Client(cluster) as client:  # type: ignore[no-untyped-call]
            results = cut_and_print(client)
    report = summary(results)
    sys.stderr.buffer.write(b"".join(line.encode() + b"\n" for line in report))
    sys.stderr.flush()
    return 1 if len(report) > 1 else 0


if __name__ == "__main__":
    sys.exit(main())
