"""The C interface from Python's ctypes: libvantok.so.1 cuts, lists and
joins the Python module's test corpus as the commands do, in folders side
by side, and in memory as on the disk.

Arguments: LIBVANTOK VANTOK VANTOK_LIST VANTOK_JOIN."""

import contextlib
import ctypes
import errno
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

_spec = importlib.util.spec_from_file_location(
    "corpus", Path(__file__).resolve().parent.parent / "python" / "corpus.py")
corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(corpus)

LIBRARY, VANTOK, VANTOK_LIST, VANTOK_JOIN = sys.argv[1:5]
del sys.argv[1:5]

OK, REFUSED, SYSTEM_ERROR = 0, 2, 3
OUTCOMES = {0: "cut", 1: "too short", 2: "fails"}


class Error(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("error_number", ctypes.c_int),
                ("text", ctypes.c_char_p)]


class CutResult(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("outcome", ctypes.c_int), ("line", ctypes.c_char_p),
                ("pieces_written", ctypes.c_size_t), ("error_number", ctypes.c_int)]


class CutResults(ctypes.Structure):
    _fields_ = [("count", ctypes.c_size_t), ("files", ctypes.POINTER(CutResult))]


class Piece(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("start", ctypes.c_uint16), ("end", ctypes.c_uint16),
                ("fate", ctypes.c_int)]


class Listing(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("has_size", ctypes.c_int), ("size", ctypes.c_uint64),
                ("outcome", ctypes.c_int), ("line", ctypes.c_char_p),
                ("error_number", ctypes.c_int), ("piece_count", ctypes.c_size_t),
                ("pieces", ctypes.POINTER(Piece)), ("unused", ctypes.c_uint64),
                ("json", ctypes.c_char_p)]


class Listings(ctypes.Structure):
    _fields_ = [("count", ctypes.c_size_t), ("files", ctypes.POINTER(Listing))]


class MemoryFile(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("size", ctypes.c_size_t)]


class MemoryCut(ctypes.Structure):
    _fields_ = [("line", ctypes.c_char_p), ("file_count", ctypes.c_size_t),
                ("files", ctypes.POINTER(MemoryFile))]


lib = ctypes.CDLL(LIBRARY)
Names = ctypes.POINTER(ctypes.c_char_p)
for name, result, arguments in [
    ("vantok_version_number", ctypes.c_uint, []),
    ("vantok_error_clear", None, [ctypes.POINTER(Error)]),
    ("vantok_cut", ctypes.c_int, [Names, ctypes.c_size_t, ctypes.POINTER(ctypes.POINTER(CutResults)),
                                  ctypes.POINTER(Error)]),
    ("vantok_cut_results_free", None, [ctypes.POINTER(CutResults)]),
    ("vantok_list", ctypes.c_int, [Names, ctypes.c_size_t, ctypes.POINTER(ctypes.POINTER(Listings)),
                                   ctypes.POINTER(Error)]),
    ("vantok_listings_free", None, [ctypes.POINTER(Listings)]),
    ("vantok_join", ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                                   ctypes.POINTER(Error)]),
    ("vantok_cut_bytes", ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                                        ctypes.POINTER(ctypes.POINTER(MemoryCut)),
                                        ctypes.POINTER(Error)]),
    ("vantok_memory_cut_free", None, [ctypes.POINTER(MemoryCut)]),
    ("vantok_list_bytes", ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t,
                                         ctypes.POINTER(ctypes.POINTER(Listings)),
                                         ctypes.POINTER(Error)]),
    ("vantok_join_bytes", ctypes.c_int, [ctypes.c_void_p * 24, ctypes.c_size_t * 24,
                                         ctypes.c_char_p,
                                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
                                         ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(Error)]),
    ("vantok_bytes_free", None, [ctypes.POINTER(ctypes.c_ubyte)]),
]:
    function = getattr(lib, name)
    function.restype = result
    function.argtypes = arguments


def names_of(names):
    return (ctypes.c_char_p * len(names))(*names)


def failure(error):
    """What a failed call said: (status, errno, text), and the error freed."""
    said = (error.status, error.error_number, error.text)
    lib.vantok_error_clear(ctypes.byref(error))
    return said


def cut(names):
    """The library's cut of names in the working folder: (status, [(name,
    outcome, line, pieces written, errno)])."""
    results = ctypes.POINTER(CutResults)()
    error = Error()
    status = lib.vantok_cut(names_of(names), len(names), ctypes.byref(results), ctypes.byref(error))
    if status != OK:
        return failure(error), []
    found = [(one.name, OUTCOMES[one.outcome], one.line, one.pieces_written, one.error_number)
             for one in results.contents.files[:results.contents.count]]
    lib.vantok_cut_results_free(results)
    return status, found


def listing_values(listings):
    found = []
    for one in listings.contents.files[:listings.contents.count]:
        pieces = [(piece.name, piece.start, piece.end, piece.fate)
                  for piece in one.pieces[:one.piece_count]]
        found.append({"name": one.name, "size": one.size if one.has_size else None,
                      "outcome": OUTCOMES[one.outcome], "line": one.line, "pieces": pieces,
                      "json": one.json})
    lib.vantok_listings_free(listings)
    return found


def listing(names):
    listings = ctypes.POINTER(Listings)()
    status = lib.vantok_list(names_of(names), len(names), ctypes.byref(listings), None)
    assert status == OK
    return listing_values(listings)


def command(folder, *argv):
    return subprocess.run(list(argv), cwd=folder, capture_output=True, check=False)


@contextlib.contextmanager
def folders(files):
    """files made in two empty folders side by side: (ours, theirs), the
    working folder being ours, where the library works; the command works
    in theirs."""
    start = os.getcwd()
    with tempfile.TemporaryDirectory() as top:
        ours, theirs = os.path.join(top, "library"), os.path.join(top, "command")
        for folder in (ours, theirs):
            os.mkdir(folder)
            corpus.make(folder, {os.fsdecode(name): what for name, what in files.items()})
        os.chdir(ours)
        try:
            yield ours, theirs
        finally:
            os.chdir(start)


def outcome_of(line):
    """The outcome that vantok's line for a file tells."""
    if line is None:
        return "cut"
    return "too short" if line == b"length too short!" else "fails"


def join_status(case, expected):
    """The status vantok_join answers for a join case and its errno: a file
    refused for its kind fails as a file operation, with no errno."""
    if expected == "ok":
        return OK
    if case == "piece a FIFO":
        return SYSTEM_ERROR
    if expected is None:
        return REFUSED
    return REFUSED if expected == errno.EEXIST else SYSTEM_ERROR


class OnFiles(unittest.TestCase):
    def test_cut_and_list_agree_with_the_commands(self):
        for case, (files, names) in corpus.CUT_CASES.items():
            with self.subTest(case), folders(files) as (ours, theirs):
                listed = listing(names)
                printed = command(theirs, VANTOK_LIST, "--json", "--", *names)
                self.assertEqual(b"".join(one["json"] + b"\n" for one in listed), printed.stdout)
                status, results = cut(names)
                vantok = command(theirs, VANTOK, *names)
                self.assertEqual(status, OK)
                self.assertEqual([result[0] for result in results], names)
                self.assertEqual(b"".join(result[2] + b"\n" for result in results
                                          if result[2] is not None), vantok.stdout)
                self.assertEqual(corpus.snapshot(ours), corpus.snapshot(theirs))
                # Each outcome is the one its line tells.
                self.assertEqual([result[1] for result in results],
                                 [outcome_of(result[2]) for result in results])
                # The dry run foresaw the cut.
                self.assertEqual([(one["outcome"], one["line"]) for one in listed],
                                 [(result[1], result[2]) for result in results])

    def test_joins_agree_with_the_command(self):
        for case, (files, base, output, force, expected) in corpus.JOIN_CASES.items():
            with self.subTest(case), folders(files) as (ours, theirs):
                error = Error()
                status = lib.vantok_join(base, output, int(force), ctypes.byref(error))
                joined = command(theirs, VANTOK_JOIN, *(["--force"] if force else []), "--",
                                 base, output)
                self.assertEqual(status, join_status(case, expected))
                if status == OK:
                    self.assertEqual((joined.returncode, joined.stderr), (0, b""))
                else:
                    said, number, text = failure(error)
                    self.assertEqual((said, number), (status, expected or 0))
                    self.assertEqual(joined.stderr, b"vantok-join: " + text + b"\n")
                self.assertEqual(corpus.snapshot(ours), corpus.snapshot(theirs))


class InMemory(unittest.TestCase):
    CONTAINERS = {"good": corpus.GOOD, "tail": corpus.TAIL, "short": corpus.SHORT,
                  "past": corpus.PAST, "empty last": corpus.EMPTY_LAST, "large": corpus.LARGE,
                  "falling": corpus.FALLING, "nested": corpus.NESTED, "empty": b""}

    def test_cut_and_list_bytes_agree_with_the_disk(self):
        for case, data in self.CONTAINERS.items():
            with self.subTest(case), folders({b"c.bin": data}) as (ours, _):
                memory = ctypes.POINTER(MemoryCut)()
                self.assertEqual(lib.vantok_cut_bytes(b"c.bin", data, len(data),
                                                      ctypes.byref(memory), None), OK)
                files = {one.name: ctypes.string_at(one.data, one.size)
                         for one in memory.contents.files[:memory.contents.file_count]}
                line = memory.contents.line
                lib.vantok_memory_cut_free(memory)
                listings = ctypes.POINTER(Listings)()
                self.assertEqual(lib.vantok_list_bytes(b"c.bin", data, len(data),
                                                       ctypes.byref(listings), None), OK)
                self.assertEqual(listing_values(listings), listing([b"c.bin"]))
                _, results = cut([b"c.bin"])
                self.assertEqual(results[0][2], line)
                self.assertEqual(files, corpus.files_of(ours, leave_out=[b"c.bin"]))

    def test_join_bytes_agrees_with_the_command(self):
        """The joins of pieces that are all regular files to an output that
        does not exist: the same container, or the same refusal."""
        for case, (files, base, output, force, _) in corpus.JOIN_CASES.items():
            names = [corpus.piece_name(base, k) for k in range(corpus.PIECES)]
            if output in files or not all(isinstance(files.get(name), bytes) for name in names):
                continue
            with self.subTest(case), folders(files) as (_, theirs):
                pieces = [files[name] for name in names]
                container = ctypes.POINTER(ctypes.c_ubyte)()
                size = ctypes.c_size_t()
                error = Error()
                status = lib.vantok_join_bytes(
                    (ctypes.c_void_p * 24)(*[ctypes.cast(ctypes.c_char_p(piece), ctypes.c_void_p)
                                             for piece in pieces]),
                    (ctypes.c_size_t * 24)(*map(len, pieces)), base, ctypes.byref(container),
                    ctypes.byref(size), ctypes.byref(error))
                joined = command(theirs, VANTOK_JOIN, "--", base, "joined.bin")
                if status == OK:
                    self.assertEqual(joined.returncode, 0)
                    self.assertEqual(ctypes.string_at(container, size.value),
                                     Path(theirs, "joined.bin").read_bytes())
                    lib.vantok_bytes_free(container)
                else:
                    self.assertEqual(status, REFUSED)
                    self.assertEqual(joined.stderr, b"vantok-join: " + failure(error)[2] + b"\n")


class Version(unittest.TestCase):
    def test_version_number(self):
        self.assertGreaterEqual(lib.vantok_version_number(), 10000)


if __name__ == "__main__":
    unittest.main()
