"""The sections of the opened cases against vantok-list: their rows and
map rectangles, their words, the progress while they open; and the bytes
of a piece, chosen from the keyboard or with a click, and a row's download
and file chooser from the keyboard."""

import json
import os

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from cases import CASES
from commands import command_listing, serial_pieces
from page import downloaded, section_of
from tally import equal, expect, wait_for

# The status line's texts, as the page writes them, kept on the element.
RECORD_STATUS = """
    const status = document.getElementById("status");
    status.texts = [];
    new MutationObserver((records) => records.forEach((record) => {
        const text = Array.from(record.addedNodes, (node) => node.textContent).join("");
        if (text) { status.texts.push(text); }
    })).observe(status, {childList: true});"""


def check_sections(driver, disk):
    opener = driver.find_element(By.ID, "open")
    driver.execute_script(RECORD_STATUS)
    opener.send_keys("\n".join(str(disk / name) for name in CASES))
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "section.container")) == len(CASES),
             "a section for every file")
    count = len(CASES)

    def status_texts():
        texts = driver.execute_script("return document.getElementById('status').texts")
        return texts if texts and texts[-1].endswith("opened.") else None
    equal(wait_for(status_texts, "the status after opening"),
          [f"{k} of {count} files read…" for k in range(count)] + [f"{count} files opened."],
          "the status line while files open: files read of files chosen")
    for name in CASES:
        section = section_of(driver, name)
        expect(section is not None, f"a section for {name}")
        if section is None:
            continue
        listing = dict(command_listing(disk, name))
        equal(section.get_attribute("data-line"), listing["line"], f"data-line of {name}")
        written = [dict(p) for p in listing["pieces"]]
        failing = dict(listing["failing"]) if "failing" in listing else None
        rows = section.find_elements(By.CSS_SELECTOR, "table.pieces tbody tr[data-piece]")
        rects = section.find_elements(By.CSS_SELECTOR, "svg.map rect[data-piece]")
        expected_rows = 24 if written or failing else 0
        equal(len(rows), expected_rows, f"rows of {name}")
        equal(len(rects), expected_rows, f"map rectangles of {name}")
        for k, piece in enumerate(written):
            cells = [cell.text for cell in rows[k].find_elements(By.TAG_NAME, "td")]
            equal(cells[1:4], [piece["name"], f"{piece['start']:,}", f"{piece['end']:,}"],
                  f"row {k} of {name}")
        if failing:
            row = rows[len(written)]
            expect("failing" in row.get_attribute("class"), f"the failing row of {name} is marked")
            equal(row.find_elements(By.TAG_NAME, "td")[1].text, failing["name"], f"failing piece of {name}")
            equal(rects[len(written)].get_attribute("class"), "failing", f"failing rectangle of {name}")
            never = [r for r in rects if r.get_attribute("class") == "never"]
            equal(len(never), 24 - len(written) - 1, f"never-written pieces of {name}")
        # Widths follow sizes; an empty piece is still a visible tick.
        widths = [float(r.get_attribute("width")) for r in rects[:len(written)]]
        sizes = [p["end"] - p["start"] for p in written]
        if sizes:
            scale = max(widths) / max(sizes)
            for k, (width, size) in enumerate(zip(widths, sizes)):
                expect(width >= 1, f"piece {k} of {name} is visible")
                if width > 1.5:
                    expect(abs(width - size * scale) < 1e-6, f"piece {k} of {name}: width follows size")
        tails = section.find_elements(By.CSS_SELECTOR, "svg.map rect.tail")
        equal(len(tails), 1 if listing.get("unused") else 0, f"the tail of {name}")
        # Without a table there is no table of pieces, not even its head.
        equal(bool(section.find_elements(By.CSS_SELECTOR, "table.pieces")), expected_rows > 0,
              f"a table of pieces for {name} only when vantok finds a table")


# Each case's outcome in words, the words of its zip, its map's table and
# its tail.
TABLE_INSIDE = "bytes 0 to 48: the table of 24 end offsets, inside piece 0"
NEVER = "; the pieces after it are never written."
TEXTS = {
    "good.bin": ("vantok cuts it into its 24 pieces.", "all 24 piece files (.zip)", TABLE_INSIDE, None),
    "tail.bin": ("vantok cuts it into its 24 pieces; the 100 bytes after the last piece lie in no piece.",
                 "all 24 piece files (.zip)", TABLE_INSIDE, "bytes 288 to 388: in no piece"),
    "empty-last.bin": ("vantok cuts it into its 24 pieces; the 1 byte after the last piece lies in no piece.",
                       "all 24 piece files (.zip)", TABLE_INSIDE, "bytes 278 to 279: in no piece"),
    "large.bin": ("vantok cuts it into its 24 pieces; it reads only the first 65,536 bytes, as far as the table "
                  "can reach, and the 45,942 bytes after the last piece lie in no piece.",
                  "all 24 piece files (.zip)", TABLE_INSIDE,
                  "bytes 54,058 to 100,000: in no piece (drawn as far as the 65,536 bytes read)"),
    "short.bin": ("vantok leaves it alone: a container holds more than the 48 bytes of its table.", None, None, None),
    "empty.bin": ("vantok leaves it alone: the file is empty.", None, None, None),
    "past.bin": ("vantok writes pieces 0 to 9, creates past.00a empty and fails there: piece 10 ends at byte "
                 "60,000, beyond the end of the file's 400 bytes" + NEVER, "all 11 piece files (.zip)",
                 TABLE_INSIDE, None),
    "ends.bin": ("vantok writes pieces 0 to 3, creates ends.004 empty and fails there: piece 4 starts at byte 88, "
                 "at or beyond the end of the file's 88 bytes" + NEVER, "all 5 piece files (.zip)",
                 TABLE_INSIDE, None),
    "backwards.bin": ("vantok writes pieces 0 to 4, creates backwards.005 empty and fails there: piece 5 ends at "
                      "byte 70, before it starts" + NEVER, "all 6 piece files (.zip)", TABLE_INSIDE, None),
    "first-fails.bin": ("vantok writes no piece, creates first-fails.000 empty and fails there: piece 0 ends at "
                        "byte 60,000, beyond the end of the file's 100 bytes" + NEVER, "the 1 piece file (.zip)",
                        TABLE_INSIDE, None),
    "one.bin": ("vantok writes piece 0, creates one.001 empty and fails there: piece 1 ends at byte 60,000, "
                "beyond the end of the file's 100 bytes" + NEVER, "all 2 piece files (.zip)", TABLE_INSIDE, None),
    "small-first.bin": ("vantok cuts it into its 24 pieces.", "all 24 piece files (.zip)",
                        "bytes 0 to 48: the table of 24 end offsets, in pieces 0 to 4", None),
}

MAP_TITLES = """
    const map = arguments[0].querySelector("svg.map");
    const title = (selector) => map.querySelector(selector)?.querySelector("title").textContent ?? null;
    return [title("rect.table"), title("rect.tail")];"""


def section_texts(driver, section):
    outcome = section.find_element(By.CSS_SELECTOR, "p.outcome").text
    zips = section.find_elements(By.CSS_SELECTOR, "a.all")
    return (outcome, zips[0].text if zips else None, *driver.execute_script(MAP_TITLES, section))


def check_texts(driver, disk):
    for name, expected in TEXTS.items():
        section = section_of(driver, name)
        if section is not None:
            equal(section_texts(driver, section), expected, f"the words of {name}")
    section = section_of(driver, "empty.bin")
    equal([r.get_attribute("class") for r in section.find_elements(By.CSS_SELECTOR, "svg.map rect")], ["empty"],
          "an empty file's map: an empty frame, no bar")
    # A piece that ends before it starts, in the row's tooltip.
    row = section_of(driver, "backwards.bin").find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="5"]')
    equal(row.get_attribute("title"), "backwards.005: bytes 98 to 70, ending before it starts",
          "the tooltip of a piece that ends before it starts")
    # A sparse file of 1 GiB whose table is all zeros: every piece is empty
    # and every byte after 0 lies in no piece.
    huge = disk / "huge.bin"
    with open(huge, "wb") as out:
        out.truncate(1 << 30)
    driver.find_element(By.ID, "open").send_keys(str(huge))
    section = wait_for(lambda: section_of(driver, "huge.bin"), "the section of huge.bin")
    if section:
        equal(dict(command_listing(disk, "huge.bin"))["unused"], 1 << 30,
              "vantok-list: huge.bin's unused bytes, to the end of the whole file")
        equal(section.find_element(By.CSS_SELECTOR, "h2").text,
              "huge.bin 1,073,741,824 bytes, the first 65,536 bytes read", "the heading of a 1 GiB file")
        equal(section_texts(driver, section),
              ("vantok cuts it into its 24 pieces; it reads only the first 65,536 bytes, as far as the table can "
               "reach, and the 1,073,741,824 bytes after the last piece lie in no piece.",
               "all 24 piece files (.zip)",
               "bytes 0 to 48: the table of 24 end offsets, in no piece",
               "bytes 0 to 1,073,741,824: in no piece (drawn as far as the 65,536 bytes read)"),
              "the words of a 1 GiB file")
    os.unlink(huge)


# Whether a key's default action was left to the element it was pressed on.
RECORD_KEYS = """
    document.keys = [];
    document.addEventListener("keydown", (event) => document.keys.push([event.key, event.defaultPrevented]));"""


def pressed(driver, element, key):
    """key pressed on element: whether its default action was left alone,
    and the piece whose bytes are shown after it."""
    driver.execute_script("arguments[0].focus(); document.keys = [];", element)
    ActionChains(driver).send_keys(key).perform()
    keys = driver.execute_script("return document.keys")
    selected = driver.execute_script(
        "return document.activeElement.closest('section').querySelector('tr.selected')?.dataset.piece ?? null")
    return keys == [[key_name(key), False]], selected


def key_name(key):
    return {Keys.ENTER: "Enter", Keys.SPACE: " "}[key]


def chooser_openings(driver):
    events = (json.loads(entry["message"])["message"] for entry in driver.get_log("performance"))
    return [event for event in events if event["method"] == "Page.fileChooserOpened"]


def check_keyboard(driver, disk, downloads):
    section = section_of(driver, "good.bin")
    row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]')
    stops = [r.get_attribute("tabindex") for r in section.find_elements(By.CSS_SELECTOR, "tbody tr[data-piece]")]
    equal(sorted(stops), ["-1"] * 23 + ["0"], "a row takes the focus, and the table is one stop of the Tab key")
    row.send_keys(Keys.ENTER)
    hex_view = section.find_element(By.CSS_SELECTOR, "pre.hex")
    expect(hex_view.is_displayed(), "Enter on a row shows its bytes")
    data = CASES["good.bin"]
    first = " ".join(f"{b:02x}" for b in data[:16])
    equal(hex_view.text.splitlines()[0][:12 + len(first)], f"0000 +0000  {first}",
          "the first hex line: the container's offset, the piece's own, the bytes")
    equal(len(hex_view.text.splitlines()), 4, "58 bytes make four lines of 16")
    large = section_of(driver, "large.bin")
    # A click on the row's number.
    large.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="1"] td').click()
    equal(len(large.find_element(By.CSS_SELECTOR, "pre.hex").text.splitlines()), 256,
          "the first 4 KiB of a large piece, 16 bytes a line")

    # The keys on a row's download and file chooser are theirs: the row
    # stays as it was (piece 0 chosen), the link downloads, the chooser opens.
    driver.execute_script(RECORD_KEYS)
    pieces = serial_pieces(disk, "good.bin")
    for key in (Keys.ENTER, Keys.SPACE):
        link = section.find_element(By.CSS_SELECTOR, 'a.download[data-piece="5"]')
        equal(pressed(driver, link, key), (True, "0"), f"{key_name(key)!r} on a download link is the link's")
    equal(downloaded(downloads, "good.005"), pieces["good.005"], "Enter on a download link downloads the piece")
    tail = section_of(driver, "tail.bin")
    chooser_openings(driver)
    driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
    try:
        tail.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]').send_keys(Keys.ENTER)
        for key in (Keys.ENTER, Keys.SPACE):
            chooser = tail.find_element(By.CSS_SELECTOR, 'input.replace[data-piece="7"]')
            equal(pressed(driver, chooser, key), (True, "0"), f"{key_name(key)!r} on a file chooser is the chooser's")
            equal(len(chooser_openings(driver)), 1, f"{key_name(key)!r} on a file chooser opens it")
    finally:
        driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": False})
