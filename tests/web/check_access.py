"""The page as people reach it, on a fresh page with the sample: the Tab
presses from the sample button to a piece's download and to its bytes,
with one file open and with 200; what a screen reader is given, from
Chromium's accessibility tree; axe-core on every view; a piece put back
and put back again, with what was open kept; and byte positions, in
either base, gone to by typing an offset."""

import gzip
import json
import shutil
from pathlib import Path

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser
from commands import command_join, command_listing
from page import b64, downloaded, drawn_section, section_of
from tally import equal, expect, wait_for

HERE = Path(__file__).resolve().parent
SAMPLE = HERE.parent.parent / "examples" / "sample.bin"
# axe-core's built file, axe.min.js of the pinned package, kept compressed
# as it stands (gzip -9n).
AXE = HERE / "third_party" / "axe-core" / "axe.min.js.gz"

# The most Tab presses from the sample button to a piece's row, however
# many files are open: the list of open files, Close all, the section's
# close button, its map, its zip, its decoded table, then the table.
TABS_TO_TABLE = 7
# The most from a chosen row to its bytes: the way back to the table, where
# the bytes are under the row, then the bytes.
TABS_TO_BYTES = 2

ACTIVE = """
    const a = document.activeElement;
    return [a.tagName.toLowerCase(), a.className?.baseVal ?? a.className ?? "", a.dataset?.piece ?? null,
            a.closest("section")?.dataset.file ?? null];"""


def fresh_sample(driver, web):
    browser.open_page(driver, web)
    driver.find_element(By.ID, "sample").click()
    return drawn_section(driver, "sample.bin")


def tabs_until(driver, found, most):
    """Tab pressed until found(the focused element) holds; how many presses,
    or None past most."""
    for count in range(1, most + 1):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        if found(driver.execute_script(ACTIVE)):
            return count
    return None


def keyboard_path(driver, web, label):
    """From the sample button, by keys alone: Tabs to the sample's table,
    then Down to row 7 and Right to its download; Enter there shows its
    bytes, then Tabs to them. The counts of Tab presses."""
    driver.execute_script("document.getElementById('sample').focus()")
    to_table = tabs_until(driver, lambda a: a[0] == "tr" and a[3] == "sample.bin", 60)
    expect(to_table is not None and to_table <= TABS_TO_TABLE,
           f"{label}: {to_table} Tab presses from the sample button to its table, at most {TABS_TO_TABLE}")
    if to_table is None:
        return None, None
    # The table's stop is the row chosen last; Home goes to row 0.
    ActionChains(driver).send_keys(Keys.HOME, *[Keys.ARROW_DOWN] * 7).perform()
    equal(driver.execute_script(ACTIVE)[2], "7", f"{label}: Home and Down seven times reach row 7")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    equal(driver.execute_script(ACTIVE)[:3], ["a", "download", "7"], f"{label}: Right reaches row 7's download")
    name = driver.execute_script("return document.activeElement.textContent")
    equal(name, "download sample.007", f"{label}: the download is named with its piece")
    ActionChains(driver).send_keys(Keys.ARROW_LEFT, Keys.ENTER).perform()
    to_bytes = tabs_until(driver, lambda a: a[0] == "pre", 40)
    expect(to_bytes is not None and to_bytes <= TABS_TO_BYTES,
           f"{label}: {to_bytes} Tab presses from row 7 to its bytes, at most {TABS_TO_BYTES}")
    caption = driver.find_element(By.CSS_SELECTOR, 'section[data-file="sample.bin"] .hex-caption').text
    expect(caption.startswith("sample.007: piece 7, "), f"{label}: the bytes shown are piece 7's: {caption}")
    return to_table, to_bytes


DROP_MANY = """
    const dropped = new DataTransfer();
    for (let k = 0; k < arguments[0]; ++k) {
        dropped.items.add(new File([Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0))], `many-${k}.bin`));
    }
    document.querySelector("main").dispatchEvent(
        new DragEvent("drop", {dataTransfer: dropped, bubbles: true, cancelable: true}));"""

DROP_ONE = """
    const dropped = new DataTransfer();
    dropped.items.add(new File([Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0))], arguments[0]));
    document.querySelector("main").dispatchEvent(
        new DragEvent("drop", {dataTransfer: dropped, bubbles: true, cancelable: true}));"""

# The page's Tab stops: what takes the focus in order, shown.
TAB_STOPS = """
    return Array.from(document.querySelectorAll("a[href], button, input, summary, [tabindex]"))
        .filter((e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0).length;"""


def check_keyboard_path(driver, disk, web):
    """Tab presses to piece 7's download and to its bytes, with the sample
    alone and with 200 other files open after it; the open files' list
    leads to a section and to its bytes; Close all."""
    if not fresh_sample(driver, web):
        return
    alone = keyboard_path(driver, web, "one file open")
    stops_alone = driver.execute_script(TAB_STOPS)
    driver.execute_script(DROP_MANY, 200, b64(SAMPLE.read_bytes()))
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "section.container h2")) == 201, "201 sections")
    many = keyboard_path(driver, web, "201 files open")
    equal(many, alone, "the same Tab presses with 200 more files open")
    stops_many = driver.execute_script(TAB_STOPS)
    per_file = (stops_many - stops_alone) / 200
    expect(per_file <= 9, f"each open file adds {per_file} Tab stops, at most 9")
    print(f"web: Tab presses from the sample button to piece 7's row {alone[0]} (then Home, 7 Down and 1 Right "
          f"to its download), to its bytes {alone[0]} + {alone[1]}; Tab stops in the page: {stops_alone} with one file, "
          f"{stops_many} with 201")
    # The open files' list: one stop, the arrow keys within it.
    driver.execute_script("document.getElementById('sample').focus()")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    equal(driver.execute_script("return document.activeElement.closest('nav')?.id"), "files",
          "the next stop after the sample button is the list of open files")
    ActionChains(driver).send_keys(Keys.END).perform()
    equal(driver.execute_script("return document.activeElement.textContent"), "many-199.bin",
          "End in the list reaches the last file")
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT, Keys.ENTER).perform()
    equal(driver.execute_script(ACTIVE)[3], "many-199.bin", "its bytes link leads into its section")
    driver.execute_script("document.querySelector('nav#files a').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_DOWN, Keys.ENTER).perform()
    equal(driver.execute_script("return document.activeElement.dataset.file ?? null"), "many-0.bin",
          "a file's link leads to its section")
    driver.find_element(By.ID, "close-all").click()
    equal(driver.execute_script("return [document.querySelectorAll('main section').length, "
                                "document.getElementById('files').hidden, document.activeElement.id, "
                                "document.getElementById('status').textContent]"),
          [0, True, "open", "Closed all 201 files."], "Close all closes every section and says so")


def ax_nodes(driver):
    driver.execute_cdp_cmd("Accessibility.enable", {})
    return driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]


def ax_value(node, key):
    return (node.get(key) or {}).get("value")


def ax_state(node, name):
    return next((ax_value(p, "value") for p in node.get("properties", []) if p["name"] == name), None)


def check_screen_reader(driver, disk, web):
    """What Chromium's accessibility tree gives for rows, boxes, links and
    the bytes, with piece 7 chosen: names with the piece's name, the chosen
    row and box selected, each box said once, no isolating characters."""
    section = fresh_sample(driver, web)
    if not section:
        return
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="7"] td').click()
    nodes = [n for n in ax_nodes(driver) if not n.get("ignored")]
    names = [ax_value(n, "name") or "" for n in nodes]
    equal([n for n in names if "\u2068" in n or "\u2069" in n], [], "no accessible name holds U+2068 or U+2069")
    listing = dict(command_listing(SAMPLE.parent, "sample.bin"))
    pieces = [dict(p) for p in listing["pieces"]]
    expected = [f"{p['name']}: bytes {p['start']:,} to {p['end']:,}, {p['end'] - p['start']:,} byte"
                f"{'' if p['end'] - p['start'] == 1 else 's'}" for p in pieces]
    rows = [n for n in nodes if ax_value(n, "role") == "row" and (ax_value(n, "name") or "").startswith("sample.")]
    equal([ax_value(n, "name") for n in rows], expected, "the rows' names: the piece, its bytes, its size")
    equal([k for k, n in enumerate(rows) if ax_state(n, "selected")], [7], "row 7, and only it, is selected")
    options = [n for n in nodes if ax_value(n, "role") == "option"]
    equal([ax_value(n, "name") for n in options], expected, "the map's boxes are named as their rows")
    equal([k for k, n in enumerate(options) if ax_state(n, "selected")], [7], "box 7, and only it, is selected")
    equal([ax_value(n, "description") for n in options if ax_value(n, "description")], [],
          "a box says its text once: no description repeats its name")
    links = [ax_value(n, "name") for n in nodes if ax_value(n, "role") == "link" and
             (ax_value(n, "name") or "").startswith("download")]
    equal(links, [f"download {p['name']}" for p in pieces], "the downloads are named with their pieces")
    helps = [ax_value(n, "name") for n in nodes if ax_value(n, "role") in ("row", "option", "grid", "listbox", "link")
             and "one stop of the Tab key" in (ax_value(n, "name") or "")]
    equal(helps, [], "the instruction is no part of a name")
    described = [ax_value(n, "description") for n in nodes if ax_value(n, "role") in ("grid", "listbox")]
    equal(len([d for d in described if d and "one stop of the Tab key" in d]), 2,
          "the table and the map each describe their keys once")
    hex_views = [n for n in nodes if ax_value(n, "role") == "group" and
                 (ax_value(n, "name") or "").startswith("The bytes of sample.bin")]
    equal(len(hex_views), 1, "the byte view is a group named for its container")


AXE_RUN = """
    const done = arguments[arguments.length - 1];
    // No preload: the page's policy refuses axe's fetch of the style sheets.
    axe.run(document, {resultTypes: ["violations"], preload: false}).then(
        (r) => done(r.violations.map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)),
        (e) => done([`axe failed: ${e}`]));"""


def axe(driver, view):
    driver.execute_script(gzip.decompress(AXE.read_bytes()).decode())
    found = driver.execute_async_script(AXE_RUN)
    equal(found, [], f"axe-core's violations, of any impact: {view}")
    return len(found)


def check_axe(driver, disk, web, downloads):
    """axe-core on every view: the first, the sample, a piece chosen, the
    decoded table, the whole container, a piece put back, a refusal, a
    byte gone to in decimal, a failing container and piece names too long,
    a phone's width, and dark."""
    counts = []
    browser.open_page(driver, web)
    counts.append(axe(driver, "the first view"))
    section = fresh_sample(driver, web)
    if not section:
        return
    counts.append(axe(driver, "the sample opened"))
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="7"] td').click()
    counts.append(axe(driver, "piece 7 chosen"))
    section.find_element(By.CSS_SELECTOR, "details.offsets summary").click()
    section.find_element(By.CSS_SELECTOR, "button.whole").click()
    counts.append(axe(driver, "the decoded table and the whole container"))
    replacement = disk / "axe-piece.dat"
    replacement.write_bytes(b"put back")
    section.find_element(By.CSS_SELECTOR, 'input.replace[data-piece="3"]').send_keys(str(replacement))
    wait_for(lambda: section_of(driver, "sample.bin").find_elements(By.CSS_SELECTOR, "tr a.rebuilt"), "the rebuild")
    counts.append(axe(driver, "a piece put back"))
    refused = disk / "axe-refused.dat"
    refused.write_bytes(b"short")
    section_of(driver, "sample.bin").find_element(By.CSS_SELECTOR, 'input.replace[data-piece="0"]').send_keys(str(refused))
    wait_for(lambda: section_of(driver, "sample.bin").find_elements(By.CSS_SELECTOR, ".join-error"), "the refusal")
    counts.append(axe(driver, "a refusal"))
    go_to(driver, section_of(driver, "sample.bin"), "300")
    section_of(driver, "sample.bin").find_element(By.CSS_SELECTOR, "button.decimal").click()
    counts.append(axe(driver, "a byte gone to, the offsets in decimal"))
    # Piece 0 ends past the data: the cut fails on it.
    driver.execute_script(DROP_MANY, 1, b64(b"\xff\x00" * 24 + b"x" * 10))
    drawn_section(driver, "many-0.bin")
    long_name = "a" * 252 + ".b"
    driver.execute_script(DROP_ONE, long_name, b64(SAMPLE.read_bytes()))
    drawn_section(driver, long_name)
    counts.append(axe(driver, "a failing container and piece names too long beside"))
    size = driver.get_window_size()
    driver.set_window_size(390, 844)
    try:
        counts.append(axe(driver, "a phone's width"))
    finally:
        driver.set_window_size(size["width"], size["height"])
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    try:
        counts.append(axe(driver, "dark"))
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    print(f"web: axe-core 4.10.3: {sum(counts)} violations on {len(counts)} views")


def check_put_back(driver, disk, web, downloads):
    """A piece put back: the status line says so, the row and box are
    marked, the chosen piece, its bytes and the decoded table stay open,
    the rebuilt download is in the row with the focus on it and says what
    the rebuild leaves out; then the original is put back."""
    section = fresh_sample(driver, web)
    if not section:
        return
    folder = disk / "put-back"
    folder.mkdir()
    shutil.copy(SAMPLE, folder / "sample.bin")
    listing = dict(command_listing(folder, "sample.bin"))
    data = SAMPLE.read_bytes()
    pieces = {}
    for p in listing["pieces"]:
        p = dict(p)
        pieces[p["name"]] = data[p["start"]:p["end"]]
    original = dict(pieces)
    replacement = folder / "edited.dat"
    replacement.write_bytes(b"an edited piece 3")
    pieces["sample.003"] = replacement.read_bytes()
    expected, _ = command_join(folder / "join", "sample", pieces)
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="7"] td').click()
    section.find_element(By.CSS_SELECTOR, "details.offsets summary").click()
    section.find_element(By.CSS_SELECTOR, 'input.replace[data-piece="3"]').send_keys(str(replacement))
    status = wait_for(lambda: (lambda t: t if t.startswith("Put ") else None)(
        driver.find_element(By.ID, "status").text), "the status after putting a piece back")
    equal(status, f"Put edited.dat in place of piece 3, sample.003: the container is rebuilt, "
          f"{len(expected or b''):,} bytes; its download is in the row.", "the status line says what happened")
    section = section_of(driver, "sample.bin")
    state = driver.execute_script("""
        const s = arguments[0];
        return [s.querySelector('tr.replaced')?.dataset.piece ?? null, s.querySelector('rect.replaced')?.dataset.piece ?? null,
                s.querySelector('tr.selected')?.dataset.piece ?? null, s.querySelector('.hex-caption bdi')?.textContent ?? null,
                s.querySelector('details.offsets').open, document.activeElement.matches('tr[data-piece="3"] a.rebuilt')];""",
                                    section)
    equal(state, ["3", "3", "7", "sample.007", True, True],
          "row and box 3 marked, piece 7 and its bytes still chosen, the decoded table open, the focus on the row's "
          "rebuilt download")
    row = section.find_element(By.CSS_SELECTOR, 'tr[data-piece="3"]')
    note = row.find_element(By.CSS_SELECTOR, ".dropped").text
    equal(note, f"({listing['size']:,} bytes as opened; the {listing['unused']:,} bytes after its last piece, in no "
          "piece, are left out, as vantok-join leaves them)", "the row says what the rebuild leaves out")
    expect(listing["unused"] > 0, "the sample has bytes after its last piece")
    row.find_element(By.CSS_SELECTOR, "a.rebuilt").click()
    equal(downloaded(downloads, "sample.bin"), expected, "the row's rebuilt container against vantok-join")
    # Put back again: the original piece, without opening the file again.
    row.find_element(By.CSS_SELECTOR, "button.undo").click()
    status = wait_for(lambda: (lambda t: t if t.startswith("Put the original") else None)(
        driver.find_element(By.ID, "status").text), "the status after putting the original back")
    expect(status and status.startswith("Put the original piece 3, sample.003, back"), f"the status: {status}")
    section = section_of(driver, "sample.bin")
    equal(section.find_elements(By.CSS_SELECTOR, "tr.replaced, rect.replaced"), [], "no piece is marked replaced")
    restored, _ = command_join(folder / "join-original", "sample", original)
    section.find_element(By.CSS_SELECTOR, "a.rebuilt").click()
    equal(downloaded(downloads, "sample.bin"), restored, "with the original back, vantok-join's container")
    equal(section.find_element(By.CSS_SELECTOR, ".hex-caption bdi").text, "sample.007", "piece 7 still chosen")


def go_to(driver, section, text):
    field = section.find_element(By.CSS_SELECTOR, "input.go-to")
    field.clear()
    field.send_keys(text, Keys.ENTER)
    return driver.find_element(By.ID, "status").text


def check_byte_positions(driver, disk, web):
    """The base of the offsets said, decimal offered, the end said to be
    exclusive, and a typed offset landing on its piece and line."""
    # At the browser's first size, whose byte view holds 16 bytes a line.
    size = driver.get_window_size()
    driver.set_window_size(1200, 900)
    try:
        byte_positions(driver, disk, web)
    finally:
        driver.set_window_size(size["width"], size["height"])


def byte_positions(driver, disk, web):
    section = fresh_sample(driver, web)
    if not section:
        return
    folder = disk / "positions"
    folder.mkdir()
    shutil.copy(SAMPLE, folder / "sample.bin")
    listing = dict(command_listing(folder, "sample.bin"))
    pieces = [dict(p) for p in listing["pieces"]]
    expect("Offsets in hexadecimal" in section.find_element(By.CSS_SELECTOR, ".hex-legend").text,
           "the base of the offsets is said")
    for typed, offset in [("300", 300), ("0x12c", 300), ("1,000", 1000), (str(listing["size"] - 1), listing["size"] - 1)]:
        said = go_to(driver, section, typed)
        if offset >= listing["size"]:
            expect(said.startswith(f"Byte {offset:,} is past the end"), f"{typed}: {said}")
            continue
        k = next((k for k, p in enumerate(pieces) if p["start"] <= offset < p["end"]), None)
        marked = section.find_element(By.CSS_SELECTOR, "pre.hex mark.target").text
        if k is None:
            equal(section.find_element(By.CSS_SELECTOR, ".hex-caption bdi").text, "sample.bin",
                  f"{typed}: a byte in no piece is shown in the whole container")
            line = offset - (offset - pieces[-1]["end"]) % 16
            equal(marked[:4], f"{line:04x}", f"{typed}: its line marked")
            continue
        p = pieces[k]
        equal(section.find_element(By.CSS_SELECTOR, "pre.hex mark.target strong").text,
              f"{SAMPLE.read_bytes()[offset]:02x}", f"{typed}: byte {offset} itself marked")
        line = p["start"] + (offset - p["start"]) // 16 * 16
        equal([section.find_element(By.CSS_SELECTOR, "tr.selected").get_attribute("data-piece"), marked[:10]],
              [str(k), f"{line:04x} +{line - p['start']:04x}"], f"{typed}: piece {k} chosen, the line of byte {offset}")
        equal(said, f"Byte {offset:,} (0x{offset:x}) is in piece {k}, its byte {offset - p['start']:,}.",
              f"{typed}: the status line")
        caption = section.find_element(By.CSS_SELECTOR, ".hex-caption").text
        expect(f"(the end exclusive: byte {p['end']:,} is the first after it)" in caption,
               f"the caption says the end is exclusive: {caption}")
    # Decimal offsets.
    go_to(driver, section, "300")
    section.find_element(By.CSS_SELECTOR, "button.decimal").click()
    first = section.find_element(By.CSS_SELECTOR, "pre.hex").text.splitlines()[0]
    chosen = pieces[int(section.find_element(By.CSS_SELECTOR, "tr.selected").get_attribute("data-piece"))]
    equal(first[:12], f"{chosen['start']:05d} +00000", "offsets in decimal, the chosen piece kept")
    expect("Offsets in decimal" in section.find_element(By.CSS_SELECTOR, ".hex-legend").text, "the base said again")
    section.find_element(By.CSS_SELECTOR, "button.decimal").click()
    expect(go_to(driver, section, "ten").startswith('"ten" is no byte offset'), "a word that is no offset is told")
