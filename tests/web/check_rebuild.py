"""The rebuild: a piece put back through a row's file chooser or a drop on
the row gives vantok-join's container; a piece that cannot go in is refused
in vantok-join's words. A file dropped on the page opens it."""

from selenium.webdriver.common.by import By

from cases import CASES
from commands import command_join, command_listing, serial_pieces
from page import DROP, b64, downloaded, drawn_section, section_of
from tally import equal, expect, wait_for


def check_rebuild(driver, disk, downloads):
    name = "good.bin"
    pieces = serial_pieces(disk, name)
    replacement = disk / "edited piece.dat"
    replacement.write_bytes(bytes(range(30)))
    pieces["good.003"] = replacement.read_bytes()
    expected, _ = command_join(disk / "join-good", "good", pieces)
    section = section_of(driver, name)
    section.find_element(By.CSS_SELECTOR, 'input.replace[data-piece="3"]').send_keys(str(replacement))
    wait_for(lambda: section_of(driver, name).find_elements(By.CSS_SELECTOR, "a.rebuilt"), "a.rebuilt")
    section = section_of(driver, name)
    rebuilt_row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="3"]')
    equal(rebuilt_row.find_elements(By.TAG_NAME, "td")[4].text, "30", "the rebuilt container's piece 3")
    section.find_element(By.CSS_SELECTOR, "a.rebuilt").click()
    rebuilt = downloaded(downloads, name)
    equal(rebuilt, expected, "the rebuilt container against vantok-join")
    if rebuilt is not None:
        (disk / "rebuilt").mkdir()
        (disk / "rebuilt" / name).write_bytes(rebuilt)
        equal(section.get_attribute("data-line"), dict(command_listing(disk / "rebuilt", name))["line"],
              "data-line of the rebuilt container")

    # Refusals, in vantok-join's words: piece 0 shorter than the table, and
    # pieces that hold more than 16-bit offsets reach.
    name = "tail.bin"
    original = serial_pieces(disk, name)
    for index, (k, data) in enumerate([(0, b"short"), (5, bytes(70_000))]):
        bad = disk / f"refused-{k}.dat"
        bad.write_bytes(data)
        attempt = dict(original)
        attempt[f"tail.00{k}"] = data
        output, message = command_join(disk / f"join-refused-{index}", "tail", attempt)
        expect(output is None, f"vantok-join refuses piece {k}")
        section = section_of(driver, name)
        section.find_element(By.CSS_SELECTOR, f'input.replace[data-piece="{k}"]').send_keys(str(bad))
        shown = wait_for(lambda: section_of(driver, name).find_elements(By.CSS_SELECTOR, ".join-error code"),
                         "the refusal")
        if shown:
            equal(shown[0].text + "\n", message, f"the refusal of piece {k}")
        expect(not section_of(driver, name).find_elements(By.CSS_SELECTOR, "a.rebuilt"),
               "no rebuilt container after a refusal")


# Text or a link dropped instead of a file: what the status line says.
DROP_TEXT = """
    const dropped = new DataTransfer();
    dropped.setData(arguments[0], arguments[1]);
    arguments[2].dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, bubbles: true, cancelable: true}));
    return document.getElementById("status").textContent;"""
NOT_A_FILE = ("That drop held {}, not a file: the page opens files only. Save it as a file and drop that, "
              "or choose files with Open containers.")


def check_drops(driver, disk, downloads):
    """A file dropped on the page opens it, in view below the others; one
    dropped on a row replaces that piece; text or a link dropped instead of
    a file is told so."""
    name = "dropped.bin"
    data = CASES["good.bin"]
    driver.execute_script("window.scrollTo(0, 0)")
    driver.execute_script(DROP, name, b64(data), driver.find_element(By.TAG_NAME, "main"))
    section = drawn_section(driver, name)
    if section:
        equal(len(section.find_elements(By.CSS_SELECTOR, "tbody tr[data-piece]")), 24, "rows of the dropped file")
        top = driver.execute_script("return [arguments[0].getBoundingClientRect().top, innerHeight]", section)
        expect(0 <= top[0] < top[1], f"the dropped file's section is brought into view: {top}")
    for kind, what, target in [("text/plain", "text", "main"), ("text/uri-list", "a link", "main"),
                               ("text/plain", "text", 'section[data-file="tail.bin"] tbody tr')]:
        equal(driver.execute_script(DROP_TEXT, kind, "https://example.org/a.bin",
                                    driver.find_element(By.CSS_SELECTOR, target)),
              NOT_A_FILE.format(what), f"{what} dropped on {target}")
    name = "several.dots.in.name.bin"
    pieces = serial_pieces(disk, name)
    pieces["several.002"] = b"dropped on row 2"
    expected, _ = command_join(disk / "join-drop", "several", pieces)
    row = section_of(driver, name).find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="2"]')
    driver.execute_script(DROP, "new piece", b64(pieces["several.002"]), row)
    link = wait_for(lambda: section_of(driver, name).find_elements(By.CSS_SELECTOR, "a.rebuilt"),
                    "a.rebuilt after a drop on a row")
    if link:
        link[0].click()
        equal(downloaded(downloads, name), expected, "the container rebuilt after a drop, against vantok-join")
