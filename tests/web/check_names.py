"""Names as the page shows them, against the commands: exactly as
vantok-list's text listing shows them (vantok.terminalText, the same
code), controls escaped, and format characters and separators shown as
their bytes, as Python's unicodedata tells them; every name isolated from the text
around it; the downloads that the browser renames said so beside them, those it
would not save not offered, with a zip that keeps the names, against what
Chromium saves; and
piece names longer than most file systems hold, with a note where
vantok fails on them."""

import io
import os
import re
import unicodedata
import zipfile

from selenium.webdriver.common.by import By

from cases import CASES
from commands import command_cut, command_join, command_listing, run
import commands
from page import downloaded, drawn_section, drop, new_download, section_of
from tally import equal, expect, wait_for

EVIL = "evil\u202egnp.exe.bin"
DATA = CASES["good.bin"]


def visible(text):
    """text with its format characters and line and paragraph separators
    as the \\xNN of their UTF-8 bytes, as vantok-list's text listing shows
    them."""
    return "".join("".join(f"\\x{b:02x}" for b in c.encode()) if unicodedata.category(c) in ("Cf", "Zl", "Zp") else c
                   for c in text)


def text_of(element, selector):
    """The text of the first element under element that selector finds, or
    None."""
    found = element.find_elements(By.CSS_SELECTOR, selector)
    return found[0].text if found else None


def opened(driver, name, data=DATA):
    drop(driver, name, data)
    return drawn_section(driver, name)


def text_listing(disk, name):
    """The name and the piece names as vantok-list's text listing shows
    them (the names hold no space)."""
    lines = run([commands.build / "vantok-list", "--", name], disk).stdout.decode().split("\n")
    pieces = [m.group(1) for m in (re.match(r" +\d+  (.+?) +\d+ +\d+ ", line) for line in lines[2:]) if m]
    return re.match(r"(.*): \d+ bytes, ", lines[0]).group(1), pieces


# What the page shows where a name stands: text in a <bdi>, tooltips and
# labels between U+2068 and U+2069, and no format character of a name
# raw anywhere.
ISOLATION = r"""
    // Names stand apart from the text around them through markup (<bdi>);
    // a label or tooltip holds no format character at all, not even the
    // isolating ones, which a screen reader reads out.
    const needle = arguments[0];
    const bad = [];
    const format = (text) => /\p{Cf}/u.test(text);
    for (const node of document.body.querySelectorAll("*")) {
        for (const name of ["title", "aria-label"]) {
            const value = node.getAttribute(name);
            if (value && format(value)) {
                bad.push(`${name}: ${value}`);
            }
        }
    }
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const tooltip = node.parentElement.closest("title") !== null;
        const named = node.data.includes(needle);
        if (format(node.data) || (!tooltip && named && !node.parentElement.closest("bdi"))) {
            bad.push(`text: ${node.data}`);
        }
    }
    return bad;"""


def check_shown_names(driver, disk):
    """Names with controls, direction controls and other format characters
    against vantok-list's text listing; then isolation across the page."""
    section = None
    for name in ["ctl\x1b\t\\\u009b\u200b.bin", "iso\u2066x\u2069\ufeff\u2028.bin",
                 "soft\u00adtag\U000e0041.bin", EVIL]:
        (disk / name).write_bytes(DATA)
        shown, pieces = text_listing(disk, name)
        equal(visible(shown), shown, f"vantok-list shows the format characters of {name!r} as their bytes")
        equal(driver.execute_script("return vantok.terminalText(arguments[0]);", name), shown,
              f"vantok.terminalText({name!r}) against vantok-list's text listing")
        section = opened(driver, name)
        if section is None:
            continue
        equal(text_of(section, "h2 bdi"), shown, f"the heading of {name!r}")
        cells = [cell.text for cell in section.find_elements(By.CSS_SELECTOR, "tbody td:nth-child(2) bdi")]
        equal(cells, pieces, f"the piece names of {name!r}")
    # The last opened, EVIL, is the one the status line names.
    if section is None:
        return
    equal(text_of(driver, "#status bdi"), visible(EVIL), "the status line's name")
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"] td').click()
    equal(text_of(section, ".hex-caption bdi"), visible("evil\u202egnp.000"), "the name above the bytes")
    equal(driver.execute_script(ISOLATION, "gnp"), [], "names isolated, and no format character raw")
    # The reversal stays inside the name: the size comes after it.
    boxes = driver.execute_script("""
        const [name, size] = [arguments[0].querySelector("h2 bdi"), arguments[0].querySelector("h2 .muted")];
        return name && [name.getBoundingClientRect().right, size.getBoundingClientRect().left];""", section)
    expect(boxes and boxes[0] <= boxes[1] + 0.5, f"the heading's name before its size: {boxes}")


# What Chromium does with a download of the pieces of each container.
RENAMES = {
    ".hidden.bin": "renamed",
    "a<b>.bin": "renamed",
    'q"uote:colon|bar.bin': "renamed",
    "tab\there.bin": "renamed",
    "~tilde.bin": "renamed",
    EVIL: "renamed",
    "mid~tilde.bin": "kept",
    "con.bin": "kept",
    "x" * 240 + ".bin": "kept",  # piece names of 244 bytes
    "x" * 241 + ".bin": "not saved",  # 245 bytes
}


def zip_entries(data):
    with zipfile.ZipFile(io.BytesIO(data)) as opened_zip:
        return {entry: opened_zip.read(entry) for entry in opened_zip.namelist()}


def check_renamed_downloads(driver, disk, downloads):
    for index, (name, kind) in enumerate(RENAMES.items()):
        pieces = dict(command_cut(disk / f"renames-{index}", name, DATA)["pieces"])
        first = min(pieces)
        section = opened(driver, name)
        if section is None:
            continue
        notes = section.find_elements(By.CSS_SELECTOR, 'tr[data-piece="0"] .renamed')
        equal(bool(notes), kind != "kept", f"a word beside {first!r}'s download: {kind}")
        # A download the browser would not save is not offered: the zip is.
        links = section.find_elements(By.CSS_SELECTOR, 'a.download[data-piece="0"]')
        equal(len(links), 0 if kind == "not saved" else 1, f"a download of {first!r} offered: {kind}")
        link = links[0] if links else None
        if kind == "kept":
            link.click()
            equal(downloaded(downloads, first), pieces[first], f"the download of {first!r} under its name")
        elif kind == "renamed":
            before = set(os.listdir(downloads))
            link.click()
            saved, data = new_download(downloads, before)
            expect(saved is not None and saved != first, f"Chromium renames {first!r}: {saved!r}")
            equal(data, pieces[first], f"the renamed download of {first!r}")
        if notes:
            zip_link = notes[0].find_element(By.CSS_SELECTOR, "a.zip")
            zip_link.click()
            archive = downloaded(downloads, zip_link.get_attribute("download"))
            if archive is not None:
                equal(zip_entries(archive), pieces, f"the zip beside {first!r}'s download: exact names")

    # A rebuilt container the browser would rename: its zip keeps its name.
    name = ".hidden.bin"
    replacement = disk / "hidden-piece.dat"
    replacement.write_bytes(b"put back")
    pieces = dict(command_cut(disk / "rebuild-hidden", name, DATA)["pieces"])
    pieces[".003"] = replacement.read_bytes()
    expected, _ = command_join(disk / "join-hidden", "", pieces)
    chooser = section_of(driver, name).find_element(By.CSS_SELECTOR, 'input.replace[data-piece="3"]')
    chooser.send_keys(str(replacement))
    link = wait_for(lambda: section_of(driver, name).find_elements(By.CSS_SELECTOR, "a.rebuilt-zip"),
                    "the zip of the rebuilt .hidden.bin")
    if link:
        link[0].click()
        archive = downloaded(downloads, link[0].get_attribute("download"))
        if archive is not None:
            equal(zip_entries(archive), {name: expected}, "the zip of the rebuilt .hidden.bin, against vantok-join")


def check_long_names(driver, disk):
    """Piece names of 255 and 256 bytes: the page gives one outcome, vantok's
    on a file system that holds names of up to 255 bytes, as most do, with
    a note on the file system beside names longer than that; against
    vantok and vantok-list in the test's folder, when its file system
    holds 255 bytes a name. The sections are closed afterwards."""
    holds = os.pathconf(disk, "PC_NAME_MAX")
    for index, name in enumerate(["a" * 251 + ".b", "a" * 252 + ".b"]):
        length = len(name.split(".")[0]) + 4
        too_long = length > 255
        section = opened(driver, name)
        if section is None:
            continue
        notes = section.find_elements(By.CSS_SELECTOR, "p.name-limit")
        equal(bool(notes), too_long, f"a note on the file system for piece names of {length} bytes")
        if notes:
            expect(notes[0].text.startswith("A note: this page cannot see the file system") and
                   f"these piece names are {length}." in notes[0].text, f"the words on a name too long: {notes[0].text}")
        piece = f"{name.split('.')[0]}.000"
        line = f"catch Cannot open or create file '{piece}'" if too_long else None
        equal(section.get_attribute("data-line"), line, f"the page's line for piece names of {length} bytes")
        outcome = section.find_element(By.CSS_SELECTOR, "p.outcome").text
        equal(outcome, f"vantok writes no piece and fails at piece 0: it cannot create {piece}." if too_long
              else "vantok cuts it into its 24 pieces.", f"one outcome for piece names of {length} bytes")
        # Each piece written is offered, by the zip alone where the browser
        # would save no file under its name (more than 244 bytes, as here).
        offered = driver.execute_script(
            "return [...arguments[0].querySelectorAll('tbody tr[data-piece]')].filter((row) => "
            "row.querySelector('td[data-label=\"take out\"] a.zip')).length", section)
        equal(offered, 0 if too_long else 24, f"pieces offered for piece names of {length} bytes")
        equal(len(section.find_elements(By.CSS_SELECTOR, "a.download")), 0,
              f"no download that the browser would not save, for piece names of {length} bytes")
        if holds == 255:
            equal(command_cut(disk / f"long-{index}", name, DATA)["line"], line,
                  f"vantok's line for piece names of {length} bytes, as the page gives it")
            (disk / name).write_bytes(DATA)
            listing = dict(command_listing(disk, name))
            equal([listing["line"], listing["outcome"]], [line, "fails" if too_long else "cut"],
                  "vantok-list's prediction of it, as the page gives it")
        else:
            print(f"web: the test's folder holds names of {holds} bytes: "
                  "the page's outcome is not run against vantok")
        section.find_element(By.CSS_SELECTOR, "button.close").click()
