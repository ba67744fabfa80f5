"""A task for the Dask recipe that holds a run up until the test has killed
its worker; imported by the workers, which find it on their path."""

import os
import time

import cut


def held(marker, name, folder, names):
    """cut.cut_chunk, but the first time a chunk holding name runs: it cuts
    the first half of the chunk, writes its worker's process id to marker,
    and waits to be killed. Any later run of the chunk cuts it whole."""
    if name not in names:
        return cut.cut_chunk(folder, names)
    try:
        os.close(os.open(marker + ".taken", os.O_WRONLY | os.O_CREAT | os.O_EXCL))
    except FileExistsError:
        return cut.cut_chunk(folder, names)
    cut.cut_chunk(folder, names[:len(names) // 2])
    with open(marker + ".new", "w", encoding="ascii") as out:
        out.write(str(os.getpid()))
    os.rename(marker + ".new", marker)
    # Bounded, so that a test that never kills it still ends.
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        time.sleep(0.05)
    raise RuntimeError("the held task's worker was not killed")
