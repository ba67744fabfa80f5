"""vantok.dask: cuts containers on a Dask cluster with the module vantok. The
names, NUL-terminated on standard input as find -print0 writes them, are
grouped by the folder their pieces land in, whole groups are packed into
chunks of at least 500 names, and each chunk is one task, vantok.cut over
its names in order; vantok's lines come out on standard output, chunk
after chunk.

    find incoming -name '*.bin' -print0 | python3 -m vantok.dask --scheduler tcp://node1:8786
    find incoming -name '*.bin' -print0 | python3 -m vantok.dask --workers 4   # a LocalCluster here

The workers must see the files at the same path as this program, and work
in the folder that relative names are relative to (start them there, as
GNU parallel's --wd does for the shell recipe); a task refuses to cut
relative names anywhere else. cut_on(client, names) does the same on a
Client of one's own and yields each chunk with its lines. Importing vantok
imports no Dask; importing vantok.dask needs distributed.
"""

import argparse
import os
import sys

import vantok
from distributed import Client, LocalCluster


def by_folder(names):
    """The names grouped by the folder their pieces land in: a name's text
    before its first dot, up to its last slash (d.x/y.bin writes d.000 …,
    beside d.bin: group ""). Names that collide share a group; each group
    keeps the names' order, and the groups come in the order of their
    first names."""
    groups = {}
    for name in names:
        base = os.fsencode(name).split(b".", 1)[0]
        groups.setdefault(base[:base.rfind(b"/") + 1], []).append(name)
    return list(groups.values())


def pack_groups(groups, minimum=500):
    """Whole groups, in order, packed into chunks of at least minimum
    names; the last chunk may hold fewer. A group is never split."""
    chunks, chunk = [], []
    for group in groups:
        chunk.extend(group)
        if len(chunk) >= minimum:
            chunks.append(chunk)
            chunk = []
    if chunk:
        chunks.append(chunk)
    return chunks


def cut_chunk(folder, names):
    """A task: vantok's lines for one run over names, in order. folder is
    where relative names are to be found (None: every name is absolute);
    the worker must be working there, since a task cannot change the
    folder of a worker whose other threads are cutting too."""
    if folder is not None:
        try:
            here = os.path.samefile(os.getcwd(), folder)
        except OSError:
            here = False
        if not here:
            raise RuntimeError(f"the worker works in {os.getcwd()!r}, not in {folder!r}:"
                               " start it in the folder the names are relative to")
    return vantok.cut(*names)


def cut_on(client, names, minimum=500, task=cut_chunk):
    """Cuts names on the cluster of client, a chunk a task, each task
    task(folder, chunk); yields each chunk (its names) with its lines, in
    the order of the chunks, as a serial run over the chunks one after
    another prints them. A task whose worker dies is run again elsewhere;
    cutting a chunk again writes the same bytes."""
    chunks = pack_groups(by_folder(names), minimum)
    here = os.getcwd()
    folders = [None if all(os.path.isabs(name) for name in chunk) else here for chunk in chunks]
    # Not pure: cutting writes files, so two runs over the same names must
    # not share a result.
    futures = client.map(task, folders, chunks, pure=False)
    for chunk, future in zip(chunks, futures):
        yield chunk, future.result()
        future.release()


def main():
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

    def cut_and_print(client):
        out = sys.stdout.buffer
        for _, lines in cut_on(client, names, args.chunk_min):
            out.write(b"".join(os.fsencode(line) + b"\n" for line in lines))
        out.flush()

    if args.scheduler:
        with Client(args.scheduler) as client:
            cut_and_print(client)
    else:
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            cut_and_print(client)


if __name__ == "__main__":
    main()
