"""The sections of the opened cases against vantok-list: their rows and
map rectangles; and the bytes of a piece, chosen from the keyboard or with
a click."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from cases import CASES
from commands import command_listing
from page import section_of
from tally import equal, expect, wait_for


def check_sections(driver, disk):
    opener = driver.find_element(By.ID, "open")
    opener.send_keys("\n".join(str(disk / name) for name in CASES))
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "section.container")) == len(CASES),
             "a section for every file")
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


def check_keyboard(driver):
    section = section_of(driver, "good.bin")
    row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]')
    equal(row.get_attribute("tabindex"), "0", "a row takes the focus")
    row.send_keys(Keys.ENTER)
    hex_view = section.find_element(By.CSS_SELECTOR, "pre.hex")
    expect(hex_view.is_displayed(), "Enter on a row shows its bytes")
    data = CASES["good.bin"]
    first = " ".join(f"{b:02x}" for b in data[:16])
    equal(hex_view.text.splitlines()[0][:10 + len(first)], f"00000000  {first}", "the first hex line")
    equal(len(hex_view.text.splitlines()), 4, "58 bytes make four lines of 16")
    large = section_of(driver, "large.bin")
    # A click on the row's number.
    large.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="1"] td').click()
    equal(len(large.find_element(By.CSS_SELECTOR, "pre.hex").text.splitlines()), 256,
          "the first 4 KiB of a large piece, 16 bytes a line")
