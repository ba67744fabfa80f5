"""Several files as one run, against the commands given the same names in
the same order: vantok.listRun and vantok.cutRun; every open section's
record and cut against vantok-list --json FILE... and vantok FILE... on
those files in one folder; a file opened after the container whose piece
it is, read as that piece; and the bytes in no piece of a file larger
than vantok reads."""

import base64
import json
import os
import struct

from selenium.webdriver.common.by import By

from cases import ALL_CASES, container, rising
from check_names import visible
from commands import run
import commands
from page import TO_B64, b64, section_of
from tally import equal, expect, wait_for

# The records and cuts the page draws from, of every open section in the
# page's order, with the bytes and size each was opened with.
PAGE_RUN = TO_B64 + """
    return vantokPage.opened.map((state) => ({
        name: state.name, size: state.size, bytes: b64(state.bytes), listing: JSON.stringify(state.listing),
        line: state.cut.line, pieces: state.cut.pieces.map((p) => [p.name, b64(p.bytes)])}));"""

# The command's keys of a detail record, and the ones it adds.
DETAIL_KEYS = ["read", "entries", "table"]


def command_run(folder, names):
    """vantok-list --json and vantok over names in folder, in that order:
    the records, vantok's lines, and the files it wrote, as they are once
    it is done."""
    listed = run([commands.build / "vantok-list", "--json", "--", *names], folder).stdout.decode()
    # One record a line: a name may hold U+2028, which splitlines would split at.
    records = [json.loads(line, object_pairs_hook=list) for line in listed.split("\n")[:-1]]
    before = {p.name: p.stat().st_mtime_ns for p in folder.iterdir()}
    out = run([commands.build / "vantok", *names], folder).stdout.decode()
    written = {p.name: p.read_bytes() for p in folder.iterdir()
               if p.name not in before or p.stat().st_mtime_ns != before[p.name]}
    return records, (out.split("\n")[:-1] if out else []), written


def compare_records(page_records, records, what):
    """Each page record against the command's record, key by key: the
    command's keys first, in its order, then only the detail keys."""
    equal(len(page_records), len(records), f"{what}: a record for each file")
    for page_record, record in zip(page_records, records):
        name = dict(record).get("file")
        equal(page_record[:len(record)], record, f"{what}: {name!r}'s record against vantok-list --json")
        extra = [key for key, _ in page_record[len(record):]]
        expect(extra in (DETAIL_KEYS, DETAIL_KEYS[1:]), f"{what}: {name!r}'s details after the command's keys: {extra}")


def compare_cuts(lines, cuts, written, what):
    """The cuts' lines in order, and the last bytes each written file got,
    against vantok's."""
    equal([cut["line"] for cut in cuts if cut["line"] is not None], lines, f"{what}: vantok's lines")
    last = {}
    for cut in cuts:
        last.update(cut["pieces"])
    equal(sorted(last), sorted(written), f"{what}: the files vantok writes")
    equal([name for name in last if last[name] != written.get(name)], [], f"{what}: the bytes vantok writes")


def put_files(folder, files):
    """files, (name, bytes, size), in folder: the first of a name, its
    bytes extended to its size (vantok reads no further than the bytes)."""
    folder.mkdir()
    for name, data, size in files:
        path = folder / name
        if not path.exists():
            path.write_bytes(data)
            os.truncate(path, size)


def check_page_run(driver, disk, label):
    """Every open section's record and cut against the commands given the
    open sections' files, in the page's order, in one folder of their own;
    returns the names and the command's records."""
    states = driver.execute_script(PAGE_RUN)
    folder = disk / f"run-{label}"
    files = [(s["name"], base64.b64decode(s["bytes"]), s["size"]) for s in states]
    put_files(folder, files)
    names = [name for name, _, _ in files]
    records, lines, written = command_run(folder, names)
    what = f"the page's run ({label})"
    compare_records([json.loads(s["listing"], object_pairs_hook=list) for s in states], records, what)
    cuts = [{"line": s["line"], "pieces": [(n, base64.b64decode(d)) for n, d in s["pieces"]]} for s in states]
    compare_cuts(lines, cuts, written, what)
    return names, [dict(record) for record in records]


# The pieces flagged in a section, and the earlier files it names.
OVERWRITES = """
    const flag = arguments[0].querySelector(".overwrites");
    return flag ? [Array.from(flag.querySelectorAll("code"), (code) => code.textContent),
                   Array.from(flag.children, (node) => node.matches("bdi") ? node.textContent : null)
                       .filter((name) => name !== null)] : [[], []];"""


def check_overwrites(driver, disk, label):
    """The pieces each open section flags as an earlier file's, and those
    files, as vantok-list --json gives them over the open sections' files
    in the page's order."""
    names, records = check_page_run(driver, disk, label)
    # The sections in the page's order, as the run takes them: one name may
    # be open twice.
    sections = driver.find_elements(By.CSS_SELECTOR, "section.container")
    equal([s.get_attribute("data-file") for s in sections], names, f"the sections in the run's order ({label})")
    for section, name, record in zip(sections, names, records):
        writers = sorted({dict(p)["overwrites"] for p in record["pieces"] if "overwrites" in dict(p)} |
                         ({dict(record["failing"]).get("overwrites")} - {None} if "failing" in record else set()))
        expected = [[visible(piece) for piece in record.get("overwrites", [])], [visible(w) for w in writers]]
        shown = driver.execute_script(OVERWRITES, section)
        equal([shown[0], sorted(shown[1])], expected, f"the pieces {name!r} flags, and their writers ({label})")


API_RUN = TO_B64 + """
    const files = JSON.parse(arguments[0]).map(([name, data]) => ({
        name, bytes: Uint8Array.from(atob(data), (c) => c.charCodeAt(0))}));
    return {
        listings: vantok.listRun(files).map((record) => JSON.stringify(record)),
        cuts: vantok.cutRun(files).map((cut) => ({
            line: cut.line, pieces: cut.pieces.map((p) => [p.name, b64(p.bytes)]), readFrom: cut.readFrom}))};"""

PIECE_FILE = "a.003"


def run_cases():
    """Runs the API is given, name and bytes in order: every case; a
    container and then a file its piece 3 lands on, holding a container of
    its own; the same name twice, with different bytes; two containers of
    one base name whose pieces collide."""
    own = container(rising(20), rising(20)[-1] + 50, fill=7)
    return {
        "every case": list(ALL_CASES.items()),
        "a piece opened after its container": [("a.bin", ALL_CASES["good.bin"]), (PIECE_FILE, own)],
        "its container opened after the piece": [(PIECE_FILE, own), ("a.bin", ALL_CASES["good.bin"])],
        "one name twice": [("twice.bin", ALL_CASES["good.bin"]), ("twice.bin", ALL_CASES["past.bin"])],
        "colliding pieces": [("c.bin", ALL_CASES["past.bin"]), ("c.dat", ALL_CASES["good.bin"]),
                             ("c.x", ALL_CASES["ends.bin"])],
    }


def check_api_runs(driver, disk):
    for index, (what, files) in enumerate(run_cases().items()):
        result = driver.execute_script(API_RUN, json.dumps([[name, b64(data)] for name, data in files]))
        folder = disk / f"api-run-{index}"
        put_files(folder, [(name, data, len(data)) for name, data in files])
        records, lines, written = command_run(folder, [name for name, _ in files])
        compare_records([json.loads(r, object_pairs_hook=list) for r in result["listings"]], records,
                        f"vantok.listRun, {what}")
        cuts = [{"line": c["line"], "pieces": [(n, base64.b64decode(d)) for n, d in c["pieces"]]}
                for c in result["cuts"]]
        compare_cuts(lines, cuts, written, f"vantok.cutRun, {what}")
        if what == "a piece opened after its container":
            equal(result["cuts"][1]["readFrom"], {"file": 0, "piece": 3},
                  "vantok.cutRun: the piece file is read from its container's piece 3")
        if what == "one name twice":
            equal(result["cuts"][1]["readFrom"], {"file": 0, "piece": None},
                  "vantok.cutRun: the second file of a name is read as the first")
    # Each file alone keeps its own API.
    expect(driver.execute_script("return vantok.list('x.bin', new Uint8Array(3)).outcome === 'too short'"),
           "vantok.list beside the runs")


def open_files(driver, paths):
    driver.find_element(By.ID, "open").send_keys("\n".join(str(p) for p in paths))


def check_piece_file(driver, disk):
    """a.bin, then a.003, its piece 3 holding a container of its own: the
    page shows for a.003 what vantok-list a.bin a.003 says, in its words
    and its bytes; once a.bin is closed, a.003 alone."""
    folder = disk / "piece-file"
    folder.mkdir()
    data = ALL_CASES["good.bin"]
    own = container(rising(20), rising(20)[-1] + 50, fill=7)
    (folder / "a.bin").write_bytes(data)
    (folder / PIECE_FILE).write_bytes(own)
    names = ["a.bin", PIECE_FILE]
    records, _, _ = command_run(folder, names)
    (folder / PIECE_FILE).write_bytes(own)
    expected = dict(records[1])
    open_files(driver, [folder / name for name in names])
    section = wait_for(lambda: section_of(driver, PIECE_FILE), "the section of a.003")
    if section is None:
        return
    piece = data[78:88]
    equal(section.get_attribute("data-line"), expected["line"], "a.003 after a.bin: vantok-list a.bin a.003's line")
    equal(expected["line"], "length too short!", "vantok-list a.bin a.003: a.003 is too short")
    equal(section.find_element(By.CSS_SELECTOR, "p.line").text, f"vantok prints: {expected['line']}",
          "a.003 after a.bin: the section's line")
    equal(section.find_element(By.CSS_SELECTOR, "p.outcome").text,
          "vantok leaves it alone: a container holds more than the 48 bytes of its table.",
          "a.003 after a.bin: the outcome in words")
    equal(section.find_element(By.CSS_SELECTOR, "p.read-from").text,
          f"Opened after a.bin, whose piece it is: vantok, given them in this order, reads the {len(piece)} bytes "
          "that a.bin writes to it, not the file opened.", "a.003 after a.bin: read as a.bin's piece")
    equal(section.find_elements(By.CSS_SELECTOR, "tbody tr[data-piece]"), [], "a.003 after a.bin: no pieces")
    section.find_element(By.CSS_SELECTOR, "button.whole").click()
    shown = driver.execute_script("return arguments[0].querySelector('pre.hex').textContent", section)
    equal([line.split("  ")[1] for line in shown.splitlines() if not line.startswith("──")], [piece.hex(" ")],
          "a.003 after a.bin: the bytes vantok reads, a.bin's piece 3")
    check_page_run(driver, disk, "piece-file")
    section_of(driver, "a.bin").find_element(By.CSS_SELECTOR, "button.close").click()
    alone = dict(command_run(folder, [PIECE_FILE])[0][0])
    section = section_of(driver, PIECE_FILE)
    equal(section.get_attribute("data-line"), alone["line"], "a.003 once a.bin is closed: vantok-list a.003's line")
    equal(len(section.find_elements(By.CSS_SELECTOR, "tbody tr[data-piece]")), 24 if alone["outcome"] == "cut" else 0,
          "a.003 once a.bin is closed: its own pieces")
    equal(section.find_elements(By.CSS_SELECTOR, "p.read-from"), [], "a.003 once a.bin is closed: read as itself")
    check_page_run(driver, disk, "piece-file-alone")
    section.find_element(By.CSS_SELECTOR, "button.close").click()


def check_large_unused(driver, disk):
    """A file larger than vantok reads: its bytes in no piece counted to
    its end, past the 64 KiB read, as vantok-list counts them."""
    folder = disk / "large-unused"
    folder.mkdir()
    name = "larger.bin"
    ends = [58 + 1000 * k for k in range(24)]
    path = folder / name
    path.write_bytes(struct.pack("<24H", *ends) + bytes(ends[-1] - 48))
    os.truncate(path, 300_000)
    listing = dict(command_run(folder, [name])[0][0])
    unused = listing["unused"]
    equal(unused, 300_000 - ends[-1], "vantok-list: the bytes in no piece, to the end of the file")
    open_files(driver, [path])
    section = wait_for(lambda: section_of(driver, name), f"the section of {name}")
    if section is None:
        return
    expect(f"the {unused:,} bytes after the last piece lie in no piece" in
           section.find_element(By.CSS_SELECTOR, "p.outcome").text, f"{name}: the bytes in no piece said")
    title = driver.execute_script("return arguments[0].querySelector('svg.map rect.tail title').textContent", section)
    equal(title, f"bytes {ends[-1]:,} to {ends[-1] + unused:,}: in no piece (drawn as far as the 65,536 bytes read)",
          f"{name}: the map's bytes in no piece")
    section.find_element(By.CSS_SELECTOR, "button.close").click()
