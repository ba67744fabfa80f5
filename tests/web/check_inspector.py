"""What users of a binary inspector expect, against the commands: the map's
boxes choose their pieces, by click and key, and show their numbers where
they fit; the hex view's offsets count from the start of the container,
and the whole container's view marks the table and every piece's bounds;
the offset table decoded, with the rule an entry breaks; a long piece
shown a step at a time, every byte reachable; arrow keys between rows and
a live caption; sections closed, with the focus moved on, and the pieces
an earlier container also writes flagged as vantok-list flags them over
every open section; the
sample container, and files that are plainly no container."""

import re
import shutil
import struct
from pathlib import Path

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from cases import CASES
from check_names import ISOLATION
from check_runs import check_overwrites
from commands import command_listing, serial_pieces
from page import drawn_section, drop, section_of
from tally import equal, expect, wait_for

SAMPLE = Path(__file__).resolve().parent.parent.parent / "examples" / "sample.bin"

CHOSEN = """
    const section = arguments[0];
    return [section.querySelector("tr.selected")?.dataset.piece ?? null,
            section.querySelector("rect.selected")?.dataset.piece ?? null,
            section.querySelector(".hex-caption bdi")?.textContent ?? null];"""


def chosen(driver, section):
    return driver.execute_script(CHOSEN, section)


# The map's numbers: the piece, whether shown, whether its text fits, and
# whether it lies under its box.
NUMBERS = """
    const section = arguments[0];
    return Array.from(section.querySelectorAll(".map-numbers span"), (span) => {
        const box = section.querySelector(`svg.map rect[data-piece="${span.dataset.piece}"]`).getBoundingClientRect();
        const at = span.getBoundingClientRect();
        return [span.dataset.piece, span.textContent, getComputedStyle(span).visibility === "visible",
                span.scrollWidth <= span.clientWidth, at.left >= box.left - 0.5 && at.right <= box.right + 0.5];
    });"""


def check_map(driver, disk):
    section = section_of(driver, "good.bin")
    rects = section.find_elements(By.CSS_SELECTOR, "svg.map rect[data-piece]")
    equal(sorted((r.get_attribute("tabindex"), r.get_attribute("role")) for r in rects),
          [("-1", "option")] * 23 + [("0", "option")],
          "every box of good.bin takes the focus, as an option, and the map is one stop of the Tab key")
    rects[7].click()
    equal(chosen(driver, section), ["7", "7", "good.007"], "a click on box 7 chooses piece 7, as its row does")
    for k, key in [(9, Keys.ENTER), (11, Keys.SPACE)]:
        driver.execute_script("arguments[0].focus()", rects[k])
        ActionChains(driver).send_keys(key).perform()
        equal(chosen(driver, section), [str(k), str(k), f"good.{k:03x}"], f"{key!r} on box {k} chooses piece {k}")
    # The failing box chooses its piece; the never-written ones are none.
    past = section_of(driver, "past.bin")
    boxes = past.find_elements(By.CSS_SELECTOR, "svg.map rect[data-piece]")
    equal([b.get_attribute("tabindex") is not None for b in boxes], [True] * 11 + [False] * 13,
          "past.bin: the written and the failing box take the focus, the never-written ones not")
    boxes[10].click()
    equal(chosen(driver, past), ["10", "10", "past.00a"], "a click on the failing box chooses it")
    # Numbers where they fit: all of good.bin's; not large.bin's piece 0,
    # 58 bytes of 65,536.
    numbers = driver.execute_script(NUMBERS, section)
    equal([(n[0], n[1], n[2], n[3], n[4]) for n in numbers], [(str(k), str(k), True, True, True) for k in range(24)],
          "good.bin: every box shows its number, inside it")
    numbers = driver.execute_script(NUMBERS, section_of(driver, "large.bin"))
    equal(numbers[0][2], False, "large.bin: piece 0's box is too narrow for its number")
    equal([n for n in numbers if n[2] and not (n[3] and n[4] and n[0] == n[1])], [],
          "large.bin: the numbers shown fit under their boxes")
    expect(sum(1 for n in numbers if n[2]) > 0, "large.bin: the wider boxes show their numbers")


def dump(driver, section):
    """The hex view's lines: marks as ("mark", text), bytes as (offset,
    piece offset or None, bytes)."""
    text = driver.execute_script("return arguments[0].querySelector('pre.hex').textContent", section)
    out = []
    bad = []
    for line in text.splitlines():
        if line.startswith("── "):
            out.append(("mark", line[3:-3]))
            continue
        m = re.match(r"([0-9a-f]{4})(?: \+([0-9a-f]{4}))?  ((?:[0-9a-f]{2} ?)*)", line)
        if not m:
            bad.append(line)
        else:
            out.append((int(m.group(1), 16), int(m.group(2), 16) if m.group(2) else None,
                        bytes.fromhex(m.group(3))))
    equal(bad, [], "the hex view's lines: marks, or offsets and bytes")
    return out


def whole_marks(name, data, listing):
    """The marks of the whole container's view, in order, from
    vantok-list's listing: at each offset, the table, its end, the pieces,
    the failing piece, the bytes in no piece, the end."""
    marks = []
    if len(data) > 48:
        marks += [(0, "the table: bytes 0 to 48, the 24 end offsets"), (48, "the table ends")]
    pieces = [dict(p) for p in listing["pieces"]]
    for k, p in enumerate(pieces):
        marks.append((p["start"], f"piece {k}, {p['name']}: bytes {p['start']:,} to {p['end']:,}"))
    last = pieces[-1]["end"] if pieces else 0
    if "failing" in listing:
        f = dict(listing["failing"])
        marks.append((min(f["start"], len(data)), f"piece {len(pieces)}, {f['name']}: bytes {f['start']:,} to "
                      f"{f['end']:,}; it {WHOLE_CAUSES[name]}: created empty, the cut fails"))
    if pieces and last < len(data):
        marks.append((last, f"bytes {last:,} to {len(data):,}: in no piece"))
    if 0 < len(data) <= 48:
        marks.append((0, f"bytes 0 to {len(data)}: no table, a container holds more"))
    marks.append((len(data), f"the end of the file's {len(data):,} bytes"))
    return [text for _, text in sorted(marks, key=lambda m: m[0])]


WHOLE_CAUSES = {"past.bin": "ends at byte 60,000, beyond the end of the file's 400 bytes",
                "ends.bin": "starts at byte 88, at or beyond the end of the file's 88 bytes"}


def check_offsets(driver, disk):
    # A piece's lines: the container's offsets, the piece's own beside.
    section = section_of(driver, "tail.bin")
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="3"] td').click()
    data = CASES["tail.bin"]
    equal(dump(driver, section), [(78, 0, data[78:88])], "piece 3 of tail.bin at its container offset, 78")
    section = section_of(driver, "large.bin")
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="2"] td').click()
    lines = dump(driver, section)
    equal(lines[1], (10_074, 16, CASES["large.bin"][10_074:10_090]), "large.bin piece 2's second line")
    for name in ("tail.bin", "past.bin", "ends.bin", "small-first.bin", "short.bin"):
        check_whole(driver, disk, name, CASES[name])


def check_whole(driver, disk, name, data):
    """The whole container: every byte at its offset, the lines broken at
    each bound, the marks where vantok-list puts the bounds."""
    section = section_of(driver, name)
    if section is None:
        expect(False, f"a section for {name}")
        return
    section.find_element(By.CSS_SELECTOR, "button.whole").click()
    lines = dump(driver, section)
    listing = dict(command_listing(disk, name))
    equal([text for kind, text, *_ in lines if kind == "mark"], whole_marks(name, data, listing),
          f"{name}: the whole container's marks")
    byte_lines = [line for line in lines if line[0] != "mark"]
    equal(b"".join(b for _, _, b in byte_lines), data, f"{name}: the whole container's bytes")
    equal([offset for offset, _, _ in byte_lines],
          [sum(len(b) for _, _, b in byte_lines[:i]) for i in range(len(byte_lines))],
          f"{name}: each line at its offset")
    bounds = {0, 48} | {dict(p)["start"] for p in listing["pieces"]} | {dict(p)["end"] for p in listing["pieces"]}
    equal([o for o, _, b in byte_lines if any(o < x < o + len(b) for x in bounds)], [],
          f"{name}: no line runs across a bound")
    caption = section.find_element(By.CSS_SELECTOR, ".hex-caption").text
    equal(caption, f"{name}: the container, {len(data):,} bytes read, the table and each piece's bounds marked; "
          "all shown.", f"{name}: the caption of the whole container")


# The rule each failing entry breaks, in the words of the outcome.
RULES = {
    "tail.bin": None,
    "past.bin": (10, "it ends at byte 60,000, beyond the end of the file's 400 bytes"),
    "ends.bin": (4, "it starts at byte 88, at or beyond the end of the file's 88 bytes"),
    "backwards.bin": (5, "it ends at byte 70, before it starts"),
    "first-fails.bin": (0, "it ends at byte 60,000, beyond the end of the file's 100 bytes"),
    "small-first.bin": None,
}

ENTRIES = """
    return Array.from(arguments[0].querySelectorAll("details.offsets tbody tr"), (row) =>
        Array.from(row.cells, (cell) => cell.textContent));"""


def check_offset_table(driver, disk):
    for name, failing in RULES.items():
        section = section_of(driver, name)
        data = CASES[name]
        listing = dict(command_listing(disk, name))
        ends = struct.unpack("<24H", data[:48])
        names = [dict(p)["name"] for p in listing["pieces"]] + ([dict(listing["failing"])["name"]] if failing else [])
        stopped = failing[0] if failing else 24
        rows = driver.execute_script(ENTRIES, section)
        equal(len(rows), 24, f"{name}: 24 entries decoded")
        for k, row in enumerate(rows):
            start = ends[k - 1] if k else 0
            piece = names[k] if k < len(names) else "—"
            expected = [str(k), f"{2 * k} to {2 * k + 2}", data[2 * k:2 * k + 2].hex(" "), f"{ends[k]:,}",
                        f"{piece}: {start:,} to {ends[k]:,}"]
            equal(row[:5], expected, f"{name}: entry {k} decoded")
            if k < stopped:
                equal(row[5], "none", f"{name}: entry {k} breaks no rule")
            elif k == stopped:
                equal(row[5], f"{failing[1]}: vantok fails here", f"{name}: the rule entry {k} breaks")
            else:
                expect(row[5].startswith(f"not read: vantok stops at piece {stopped}"),
                       f"{name}: entry {k} is not read: {row[5]}")
        # The listing's ends, as far as vantok reads.
        equal([dict(p)["end"] for p in listing["pieces"]], list(ends[:len(listing["pieces"])]),
              f"{name}: the entries against vantok-list's ends")
        summary = section.find_element(By.CSS_SELECTOR, "details.offsets summary").text
        expect(("breaks a rule" in summary) and (("no entry" in summary) == (failing is None)),
               f"{name}: the summary of the decoded table: {summary}")


# The hex view's line counts, as each change to it is seen.
WATCH = """
    const pre = arguments[0].querySelector("pre.hex");
    pre.counts = [];
    new MutationObserver(() => pre.counts.push(pre.textContent.split("\\n").length - 1))
        .observe(pre, {childList: true});"""


def check_long_piece(driver, disk):
    name = "big-piece.bin"
    section = section_of(driver, name)
    piece = serial_pieces(disk, name)["big-piece.001"]
    equal(len(piece), 65_464, "big-piece.001 is nearly 64 KiB")
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="1"] td').click()
    caption = section.find_element(By.CSS_SELECTOR, ".hex-caption")
    equal(caption.get_attribute("aria-live"), "polite", "the caption of the bytes is a live region")
    expect(caption.text.endswith("bytes 0 to 4,096 of it shown."), f"the first 4 KiB said: {caption.text}")
    equal(len(dump(driver, section)), 256, "the first 4 KiB drawn")
    section.find_element(By.CSS_SELECTOR, "button.more").click()
    expect(caption.text.endswith("bytes 0 to 8,192 of it shown."), f"8 KiB said: {caption.text}")
    equal(len(dump(driver, section)), 512, "4 KiB more drawn")
    driver.execute_script(WATCH, section)
    all_bytes = section.find_element(By.CSS_SELECTOR, "button.all-bytes")
    equal(all_bytes.text, "Show all 65,464 bytes", "the button that shows all")
    all_bytes.click()
    lines = -(-len(piece) // 16)
    counts = wait_for(lambda: (lambda c: c if c and c[-1] == lines else None)(
        driver.execute_script("return arguments[0].querySelector('pre.hex').counts", section)),
        "all of the piece drawn", 30)
    expect(counts and len(counts) > 1 and counts == sorted(counts) and counts[0] < lines,
           f"the piece drawn a step at a time, the page answering between steps: {counts and counts[:4]}…")
    shown = dump(driver, section)
    equal(b"".join(b for _, _, b in shown), piece, "every byte of the 64 KiB piece reached")
    equal(shown[-1][:2], (48 + (lines - 1) * 16, (lines - 1) * 16), "the last line's offsets")
    expect(caption.text.endswith("; all shown."), f"all shown said: {caption.text}")
    expect(not all_bytes.is_displayed() and driver.execute_script(
        "return document.activeElement === arguments[0].querySelector('pre.hex')", section),
        "once all is shown, the focus moves from the hidden button to the bytes")


def active_piece(driver):
    return driver.execute_script("return document.activeElement.dataset.piece ?? null")


def check_row_keys(driver, disk):
    for name, moves in [("good.bin", [(Keys.ARROW_DOWN, "1"), (Keys.END, "23"), (Keys.ARROW_DOWN, "23"),
                                      (Keys.ARROW_UP, "22"), (Keys.HOME, "0"), (Keys.ARROW_UP, "0")]),
                        ("past.bin", [(Keys.END, "10"), (Keys.ARROW_UP, "9")])]:
        section = section_of(driver, name)
        driver.execute_script("arguments[0].focus()", section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]'))
        for key, piece in moves:
            ActionChains(driver).send_keys(key).perform()
            equal(active_piece(driver), piece, f"{name}: a key moves the focus to row {piece}")
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        caption = section.find_element(By.CSS_SELECTOR, ".hex-caption").text
        listing = dict(command_listing(disk, name))
        p = dict(([*listing["pieces"], listing.get("failing")])[int(piece)])
        expect(caption.startswith(f"{p['name']}: piece {piece}, ") and
               f"bytes {p['start']:,} to {p['end']:,} of the container" in caption,
               f"{name}: the live caption names the piece and its bytes: {caption}")


BAD = "bad\u202egnp"


def check_close(driver, disk):
    data = {"dup.bin": CASES["good.bin"], "dup.dat": CASES["past.bin"], "dup.x": CASES["ends.bin"],
            "other.bin": CASES["tail.bin"], f"{BAD}.dat": CASES["good.bin"], f"{BAD}.x": CASES["backwards.bin"]}
    for name, content in data.items():
        (disk / name).write_bytes(content)
        drop(driver, name, content)
        drawn_section(driver, name)

    check_overwrites(driver, disk, "dropped")
    expect(section_of(driver, "dup.dat").find_elements(By.CSS_SELECTOR, ".overwrites code"),
           "dup.dat flags the pieces that dup.bin also writes")
    equal(driver.execute_script(ISOLATION, "gnp"), [], "names isolated in flags, close buttons and decoded tables")
    equal(section_of(driver, f"{BAD}.x").find_element(By.CSS_SELECTOR, "button.close").get_attribute("aria-label"),
          "Close bad\\xe2\\x80\\xaegnp.x", "the close button's label names its container, shown safely")
    # Closed from the keyboard, in turn: the focus goes to the next
    # section's close button, or the one before's.
    for name, then in [("dup.dat", "dup.x"), (f"{BAD}.x", f"{BAD}.dat"), ("dup.bin", "dup.x")]:
        button = section_of(driver, name).find_element(By.CSS_SELECTOR, "button.close")
        driver.execute_script("arguments[0].focus()", button)
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        equal(section_of(driver, name), None, f"{name!r} closed by Enter on its button")
        equal(driver.execute_script("return document.activeElement.closest('section')?.dataset.file ?? null"), then,
              f"after {name!r} is closed the focus is on {then!r}'s section")
        expect(driver.execute_script("return document.activeElement.matches('button.close')"),
               f"the focus on {then!r}'s close button")
        check_overwrites(driver, disk, f"closed-{name.encode().hex()}")
    # The last section closed: the focus goes to the file chooser.
    for section in driver.find_elements(By.CSS_SELECTOR, "section.container"):
        section.find_element(By.CSS_SELECTOR, "button.close").click()
    equal(driver.execute_script("return [document.querySelectorAll('section').length, document.activeElement.id]"),
          [0, "open"], "with no section left, the focus goes to the file chooser")


# Files that are plainly no container: their first bytes.
KINDS = {
    "picture.png": (b"\x89PNG\r\n\x1a\n", "a PNG image"),
    "paper.pdf": (b"%PDF-1.7\n", "a PDF document"),
    "archive.zip": (b"PK\x03\x04", "a ZIP archive"),
    "packed.gz": (b"\x1f\x8b\x08\x00", "a gzip file"),
    "program": (b"\x7fELF\x02\x01\x01", "an ELF program"),
}


def check_sample(driver, disk):
    """On a fresh page: the words on the format, the sample opened with one
    click against vantok-list on examples/sample.bin, and the kinds of file
    that are plainly no container."""
    expect("table of 24 end offsets" in driver.find_element(By.CSS_SELECTOR, "p.format").text,
           "the page describes the format")
    shutil.copy(SAMPLE, disk / "sample.bin")
    driver.find_element(By.ID, "sample").click()
    section = drawn_section(driver, "sample.bin")
    if section:
        listing = dict(command_listing(disk, "sample.bin"))
        rows = section.find_elements(By.CSS_SELECTOR, "tbody tr[data-piece]")
        equal([[c.text for c in r.find_elements(By.TAG_NAME, "td")[1:4]] for r in rows],
              [[dict(p)["name"], f"{dict(p)['start']:,}", f"{dict(p)['end']:,}"] for p in listing["pieces"]],
              "the sample's rows against vantok-list on examples/sample.bin")
        equal(section.get_attribute("data-line"), listing["line"], "the sample's line")
        equal(section.find_elements(By.CSS_SELECTOR, ".not-container"), [], "the sample is a container")
        check_whole(driver, disk, "sample.bin", SAMPLE.read_bytes())
    for name, (head, kind) in KINDS.items():
        content = head + bytes((i * 37) % 256 for i in range(300))
        (disk / name).write_bytes(content)
        drop(driver, name, content)
        section = drawn_section(driver, name)
        if section is None:
            continue
        notes = section.find_elements(By.CSS_SELECTOR, ".not-container")
        equal(notes[0].text if notes else None,
              f"This is {kind}, by its first bytes, not a container: vantok reads its first 48 bytes as a table "
              "all the same. What it would do with it is below.", f"{name}: plainly no container")
        equal(section.get_attribute("data-line"), dict(command_listing(disk, name))["line"],
              f"{name}: what vantok would do with it, all the same")
