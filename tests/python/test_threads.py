"""The module called from 16 threads at once, each on a folder of its own:
every thread prints, raises and writes exactly what the same calls do in
one thread alone."""

import os
import threading

import vantok
from conftest import placeless
from corpus import CUT_CASES, GOOD, JOIN_CASES, LARGE, PAST, TAIL, make, slices, snapshot

THREADS = 16


def calls(folder):
    """Every cut case and join case, each in a folder of its own under
    folder and named from its root; then some runs in memory. What they
    printed and raised, with folder's own path taken out."""
    results = []
    top = os.fsencode(folder)
    for i, (files, args) in enumerate(CUT_CASES.values()):
        where = os.path.join(top, b"cut%d" % i)
        os.mkdir(where)
        make(where, files)
        names = [os.path.join(where, name) if name else name for name in args]
        results.append(([placeless(listing) for listing in vantok.list(*names)],
                        vantok.cut(*names)))
    for i, (files, base, output, force, _) in enumerate(JOIN_CASES.values()):
        where = os.path.join(top, b"join%d" % i)
        os.mkdir(where)
        make(where, files)
        try:
            vantok.join(os.path.join(where, base), os.path.join(where, output), force=force)
            results.append("joined")
        except vantok.JoinError as refusal:
            results.append((str(refusal), refusal.errno))
    for data in (GOOD, TAIL, PAST, LARGE):
        results.append(vantok.cut_bytes("m.bin", data))
        results.append(vantok.list_bytes("m.bin", data))
    results.append(vantok.join_bytes(slices(GOOD), "m"))
    return repr(results).replace(os.fsdecode(top) + "/", "")


def test_threads_do_what_one_thread_does(tmp_path):
    serial = tmp_path / "serial"
    serial.mkdir()
    expected = calls(serial)

    folders = [tmp_path / f"thread{t}" for t in range(THREADS)]
    results = [None] * THREADS
    start = threading.Barrier(THREADS)

    def thread(t):
        folders[t].mkdir()
        start.wait()
        results[t] = calls(folders[t])

    threads = [threading.Thread(target=thread, args=(t,)) for t in range(THREADS)]
    for each in threads:
        each.start()
    for each in threads:
        each.join()

    files = snapshot(serial)
    assert b"cut0/a.017" in files and b"join0/out.bin" in files
    for t in range(THREADS):
        assert results[t] == expected, f"thread {t}"
        assert snapshot(folders[t]) == files, f"thread {t}"
