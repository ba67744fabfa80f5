"""The page at every width and in every mode people use it in: from a
phone's 320 CSS px to 2560, at 125% and 200% zoom, with a larger default
font, in forced colours and on a touch screen. At each, nothing scrolls
sideways, every name is whole (a short one on one line, a long one
wrapped, a very long one kept to a few lines and whole above its bytes) and
every action of a row lies inside the window when the row is; once a
piece is chosen its row stays in view, clear of its bytes, whose lines
fit their width, and "Back to the table" returns to the row. The first
step, the sample beside it, the touch targets, the zip's name of a
container whose name begins with a dot. Screenshots of each view go to
the output folder."""

import io
import zipfile

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser
from cases import CASES
from commands import command_cut
from page import downloaded, drawn_section, drop, section_of
from tally import equal, expect, wait_for

WIDTHS = [320, 390, 768, 1024, 1100, 1280, 1440, 2560]
# A name of 41 characters; one whose piece names are 255 bytes, the most
# that vantok creates here but more than the browser saves; and one whose
# piece names are 300 bytes, which vantok cannot create.
LONG = "a-container-named-at-some-length-2026.bin"
LONGEST_CUT = "m" * 251 + ".bin"
LONGEST = "n" * 296 + ".bin"
# The containers opened, and their short piece names, each to be shown on
# one line.
OPENED = {"views-past.bin": CASES["past.bin"], "views-tail.bin": CASES["tail.bin"],
          LONG: CASES["good.bin"], LONGEST_CUT: CASES["good.bin"], LONGEST: CASES["good.bin"]}
SHORT = ("sample.bin", "views-past.bin", "views-tail.bin")
# The tallest a row may be, in rem: a name is kept to three lines.
TALLEST_ROW = 14

# What is wrong with the page as laid out: sideways scrolling, a short name
# over more than one line, a name beyond the window or clipped sideways, a
# row's actions outside the window once the row is scrolled into it, a row
# too tall; and where a piece is chosen (CHOSEN), its row out of view or
# below its bytes, and the byte view wider than its box.
LAYOUT = r"""
    const [short, tallest] = arguments;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    const width = document.documentElement.clientWidth;
    const bad = [];
    const lines = (node) => {
        const range = document.createRange();
        range.selectNodeContents(node);
        const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
        return new Set(boxes.map((box) => Math.round(box.top))).size;
    };
    if (document.documentElement.scrollWidth > width) {
        bad.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
    }
    for (const section of document.querySelectorAll("section.container")) {
        const file = section.dataset.file.slice(0, 24);
        const wrapper = section.querySelector(".details > .pieces-part > .scroll");
        if (wrapper && wrapper.scrollWidth > wrapper.clientWidth) {
            bad.push(`${file}: the table scrolls sideways`);
        }
        for (const row of section.querySelectorAll("tbody tr[data-piece]")) {
            const k = row.dataset.piece;
            const name = row.querySelector("td:nth-child(2) bdi");
            row.scrollIntoView({block: "nearest"});
            if (name) {
                const box = name.getBoundingClientRect();
                if (short.includes(section.dataset.file) && lines(name) !== 1) {
                    bad.push(`${file} ${k}: the name over ${lines(name)} lines`);
                }
                if (box.left < 0 || box.right > width || name.scrollWidth > name.clientWidth + 1) {
                    bad.push(`${file} ${k}: the name beyond the window or clipped: ${box.left}..${box.right}`);
                }
            }
            if (row.getBoundingClientRect().height > tallest * rem) {
                bad.push(`${file} ${k}: a row ${row.getBoundingClientRect().height} px tall`);
            }
            for (const node of row.querySelectorAll("a, input, button")) {
                const box = node.getBoundingClientRect();
                if (box.left < 0 || box.right > width || box.top < 0 || box.bottom > innerHeight) {
                    bad.push(`${file} ${k}: ${node.className} outside the window: ` +
                             `${box.left}..${box.right} × ${box.top}..${box.bottom}`);
                }
            }
        }
    }
    return bad;"""

CHOSEN = r"""
    const [section] = arguments;
    const bad = [];
    const row = section.querySelector("tbody tr.selected");
    const panel = section.querySelector(".bytes");
    const pre = panel.querySelector("pre.hex");
    const [r, p] = [row.getBoundingClientRect(), panel.getBoundingClientRect()];
    if (r.top < 0 || r.bottom > innerHeight) { bad.push(`the chosen row out of view: ${r.top}..${r.bottom}`); }
    const beside = p.left >= r.right - 1;
    if (!beside && r.bottom > p.top + 1) { bad.push(`the chosen row under its bytes: ${r.bottom} > ${p.top}`); }
    if (p.top < 0 || pre.getBoundingClientRect().top + 16 > innerHeight) { bad.push("the bytes out of view"); }
    if (pre.scrollWidth > pre.clientWidth) {
        bad.push(`the byte view scrolls sideways: ${pre.scrollWidth} > ${pre.clientWidth}`);
    }
    const first = pre.textContent.split("\n")[0];
    return [bad, beside, first.split("  ")[1].split(" ").length];"""

# Buttons, choosers, the first step's label and the downloads of the
# rows and sections: at least 24 by 24 CSS px, where they are shown.
# Links inside a sentence are excepted, as WCAG 2.5.8 excepts them.
TARGETS = r"""
    const bad = [];
    const nodes = document.querySelectorAll(
        "button, input.replace, label.first-step, summary, a.download, a.all, a.rebuilt");
    for (const node of nodes) {
        const box = node.getBoundingClientRect();
        if (node.getClientRects().length === 0 || getComputedStyle(node).visibility !== "visible") { continue; }
        if (box.width < 24 || box.height < 24) {
            bad.push(`${node.className || node.id || node.tagName} "${node.textContent.slice(0, 20)}": ` +
                     `${box.width.toFixed(1)}×${box.height.toFixed(1)}`);
        }
    }
    return [...new Set(bad)];"""


def metrics(driver, width, height, scale=1, mobile=None):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale,
        "mobile": width < 700 if mobile is None else mobile})
    driver.execute_script("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")


def check_view(driver, out, label):
    """The layout checks at the current size and mode, a piece chosen and
    not, and the way back; a screenshot of each."""
    driver.execute_script("document.activeElement.blur()")
    equal(driver.execute_script(LAYOUT, list(SHORT), TALLEST_ROW), [],
          f"{label}: no sideways scroll, names whole, every row's actions in the window")
    section = section_of(driver, "sample.bin")
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(str(out / f"view-{label}.png"))
    row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="9"]')
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.send_keys(Keys.ENTER)
    problems, beside, per_line = driver.execute_script(CHOSEN, section)
    equal(problems, [], f"{label}: the chosen row in view and clear of its bytes, which fit their width")
    expect(per_line in (4, 8, 16), f"{label}: {per_line} bytes a line")
    # Beside the table only where a line holds 16 bytes.
    expect(per_line == 16 or not beside, f"{label}: beside the table, {per_line} bytes a line")
    equal(driver.execute_script(LAYOUT, list(SHORT), TALLEST_ROW), [],
          f"{label}, a piece chosen: no sideways scroll, names whole, every row's actions in the window")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.send_keys(Keys.ENTER)
    driver.save_screenshot(str(out / f"view-{label}-chosen.png"))
    # The whole container's bytes, from the panel's button: the focus
    # stays on it wherever the panel goes.
    whole = section.find_element(By.CSS_SELECTOR, "button.whole")
    whole.send_keys(Keys.ENTER)
    equal(driver.execute_script("return document.activeElement === arguments[0]", whole), True,
          f"{label}: the focus stays on the whole container's button")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.send_keys(Keys.ENTER)
    back = section.find_element(By.CSS_SELECTOR, "button.hide-bytes")
    equal(back.is_displayed(), not beside, f"{label}: a way back where the bytes lie under the row")
    if not beside:
        back.click()
        state = driver.execute_script("""
            const [section, row] = arguments;
            const box = row.getBoundingClientRect();
            return [document.activeElement === row, box.top >= 0 && box.bottom <= innerHeight,
                    section.querySelector("pre.hex").hidden, section.querySelectorAll(".selected").length];""",
                                      section, row)
        equal(state, [True, True, True, 0], f"{label}: back at the row, in view, the bytes put away")
    return beside


def check_views(driver, disk, web, out):
    browser.open_page(driver, web)
    driver.find_element(By.ID, "sample").click()
    drawn_section(driver, "sample.bin")
    on_disk = ["views-past.bin", "views-tail.bin"]
    for name in on_disk:
        (disk / name).write_bytes(OPENED[name])
    driver.find_element(By.ID, "open").send_keys("\n".join(str(disk / name) for name in on_disk))
    # No file system holds the longest name; the long one is opened last,
    # for the status line to name it.
    for name in (LONGEST, LONGEST_CUT, LONG):
        drop(driver, name, OPENED[name])
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "section.container")) == 1 + len(OPENED),
             "the sections of every width")
    check_headings(driver)
    try:
        besides = {}
        for width in WIDTHS:
            metrics(driver, width, 900)
            besides[width] = check_view(driver, out, str(width))
            equal(driver.execute_script(TARGETS), [], f"{width}: touch targets of 24×24 px at least")
        # The bytes lie beside the table only where both fit.
        equal([w for w in WIDTHS if besides[w]], [1280, 1440, 2560], "the widths with the bytes beside the table")
        # 1280×800 at 125% and at 200%: the CSS px that the page gets.
        metrics(driver, 1024, 640, 1.25, False)
        check_view(driver, out, "1280-at-125")
        metrics(driver, 640, 400, 2, False)
        check_view(driver, out, "1280-at-200")
        check_longest(driver)
        check_font(driver, out)
        check_forced_colours(driver, out)
        check_first_step(driver)
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    for name in [*OPENED, "sample.bin"]:
        section_of(driver, name).find_element(By.CSS_SELECTOR, "button.close").click()


# Each table's headings, and the most cells a row has.
HEADINGS = """
    return [...document.querySelectorAll("section.container")].map((section) => [section.dataset.file,
        [...section.querySelectorAll("table.pieces thead th")].map((th) => th.textContent),
        Math.max(...Array.from(section.querySelectorAll("table.pieces tbody tr[data-piece]"),
                               (tr) => tr.cells.length))]);
"""


def check_headings(driver):
    """A heading over every column, and no column without one: "put back"
    only where a piece can be put back."""
    shown = {name: (headings, cells) for name, headings, cells in driver.execute_script(HEADINGS)}
    columns = ["piece", "file", "start", "end", "size", "take out"]
    equal(shown.get("sample.bin"), (columns + ["put back"], 7), "the headings of a container that vantok cuts")
    equal(shown.get("views-past.bin"), (columns, 6), "the headings of one that fails: no empty one")


def check_longest(driver):
    """Piece names of 255 and 300 bytes: kept to three lines, whole in the
    page's text; the 255-byte one whole above its bytes once its row is
    chosen, with no download that the browser would not save, the zip
    instead; the 300-byte ones, which vantok cannot create, offered by
    neither."""
    metrics(driver, 1280, 900)
    for container in (LONGEST_CUT, LONGEST):
        section = section_of(driver, container)
        name = container.split(".")[0] + ".000"
        size = len(name)
        row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]')
        cell = row.find_element(By.CSS_SELECTOR, "td:nth-child(2) bdi")
        equal(driver.execute_script("return arguments[0].textContent", cell), name,
              f"the {size}-byte name, whole in the text")
        clamped = driver.execute_script("return [arguments[0].scrollHeight > arguments[0].clientHeight + 1, "
                                        "arguments[0].getBoundingClientRect().height / parseFloat(getComputedStyle("
                                        "arguments[0]).lineHeight)]", cell)
        expect(clamped[0] and clamped[1] <= 3.1, f"the {size}-byte name kept to three lines: {clamped}")
        equal(len(section.find_elements(By.CSS_SELECTOR, "a.download")), 0,
              f"no download of a piece the browser would not save, names of {size} bytes")
    section = section_of(driver, LONGEST_CUT)
    name = LONGEST_CUT.split(".")[0] + ".000"
    row = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="0"]')
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
    row.send_keys(Keys.ENTER)
    caption = section.find_element(By.CSS_SELECTOR, ".hex-caption bdi")
    equal(caption.text, name, "the 255-byte name whole above its bytes once its row is chosen")
    expect(driver.execute_script("return arguments[0].getBoundingClientRect().right <= innerWidth", caption),
           "the 255-byte name above its bytes wrapped inside the window")
    equal(len(section.find_elements(By.CSS_SELECTOR, "tbody a.zip")), 24, "the zip offered in each row instead")
    equal(len(section_of(driver, LONGEST).find_elements(By.CSS_SELECTOR, "tbody a.zip")), 0,
          "no zip of pieces that vantok cannot create")


# The main sentences' size, and the body's, in CSS px.
SIZES = """return [parseFloat(getComputedStyle(document.querySelector("header p")).fontSize),
                   parseFloat(getComputedStyle(document.querySelector("section.container p.outcome")).fontSize)]"""


def check_font(driver, out):
    """A default font of 24 px: the sentences follow it, and the views
    hold as at 16 px."""
    metrics(driver, 1280, 900)
    before = driver.execute_script(SIZES)
    driver.execute_cdp_cmd("Page.setFontSizes", {"fontSizes": {"standard": 24, "fixed": 20}})
    try:
        after = driver.execute_script(SIZES)
        equal([round(a / b, 2) for a, b in zip(after, before)], [1.5, 1.5],
              f"the sentences follow a larger default font: {before} px, then {after} px")
        for width in (390, 1280):
            metrics(driver, width, 900)
            check_view(driver, out, f"{width}-font-24")
    finally:
        driver.execute_cdp_cmd("Page.setFontSizes", {"fontSizes": {"standard": 16, "fixed": 13}})


# In forced colours, what tells each thing apart, from computed styles the
# mode keeps (system colours, borders, outlines): the chosen row against a
# plain one, the failing row against a written one, the chosen box against
# another, and the legend's swatches, each visible and unlike the others.
FORCED = r"""
    const [sample, past] = arguments;
    const look = (node, ...names) => names.map((name) => getComputedStyle(node)[name]).join(" ");
    const row = (section, k) => section.querySelector(`tbody tr[data-piece="${k}"]`);
    const cell = (section, k) => row(section, k).querySelector("td");
    const rect = (section, k) => section.querySelector(`svg.map rect[data-piece="${k}"]`);
    // A swatch is seen by a background unlike the legend's, or a border.
    const ground = getComputedStyle(document.querySelector("ul.legend").closest("section")).backgroundColor;
    const kinds = new Map([...document.querySelectorAll(".swatch")].map((node) => {
        const style = getComputedStyle(node);
        const filled = (style.backgroundColor !== ground && style.backgroundColor !== "rgba(0, 0, 0, 0)") ||
            style.backgroundImage !== "none";
        const edged = style.borderTopStyle !== "none" && parseFloat(style.borderTopWidth) > 0;
        return [node.className, [filled || edged, look(node, "backgroundColor", "backgroundImage", "borderTopStyle",
                                                        "borderTopWidth", "borderTopColor")]];
    }));
    const invisible = [...kinds].filter(([, [seen]]) => !seen);
    return {
        matches: matchMedia("(forced-colors: active)").matches,
        chosen: look(row(sample, 12), "backgroundColor", "outlineStyle") !==
            look(row(sample, 11), "backgroundColor", "outlineStyle"),
        failing: look(cell(past, 10), "borderLeftStyle", "borderBottomStyle") !==
            look(cell(past, 9), "borderLeftStyle", "borderBottomStyle"),
        box: look(rect(sample, 12), "fill", "strokeWidth") !== look(rect(sample, 10), "fill", "strokeWidth"),
        swatchKinds: kinds.size, swatchLooks: new Set([...kinds.values()].map(([, style]) => style)).size,
        invisible: invisible.map(([name]) => name),
    };"""


def check_forced_colours(driver, out):
    metrics(driver, 1280, 900)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "forced-colors", "value": "active"}]})
    try:
        sample, past = section_of(driver, "sample.bin"), section_of(driver, "views-past.bin")
        row = sample.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="12"]')
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
        row.send_keys(Keys.ENTER)
        driver.execute_script("document.activeElement.blur()")
        found = driver.execute_script(FORCED, sample, past)
        expect(found["matches"], "forced colours emulated")
        expect(found["chosen"], "forced colours: the chosen row unlike the others")
        expect(found["failing"], "forced colours: the failing row marked")
        expect(found["box"], "forced colours: the chosen box unlike the others")
        equal(found["invisible"], [], "forced colours: every legend swatch visible")
        equal(found["swatchLooks"], found["swatchKinds"], "forced colours: each kind of swatch unlike the others")
        driver.save_screenshot(str(out / "view-forced-colours.png"))
        driver.execute_script("arguments[0].scrollIntoView()", past)
        driver.save_screenshot(str(out / "view-forced-colours-failing.png"))
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def check_first_step(driver):
    """The chooser drawn as the first step, the sample beside it, both in
    the first screen; no word of dropping files on a touch screen."""
    for width, touch in [(1280, False), (390, True)]:
        metrics(driver, width, 844 if touch else 900, 1, touch)
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
        driver.execute_script("window.scrollTo(0, 0)")
        step = driver.execute_script("""
            const [label, sample] = [document.querySelector("label.first-step"), document.getElementById("sample")];
            const [a, b] = [label.getBoundingClientRect(), sample.getBoundingClientRect()];
            return [label.control === document.getElementById("open"),
                    a.bottom <= innerHeight && b.bottom <= innerHeight,
                    Math.abs(a.top - b.top) < a.height || b.top >= a.bottom - 1,
                    a.height >= 32, a.left <= b.left || b.top > a.top];""")
        equal(step, [True, True, True, True, True],
              f"{width}: the chooser's label, a large first step, with the sample after it, in the first screen")
        hint = driver.find_element(By.CSS_SELECTOR, ".drop-hint")
        equal(hint.is_displayed(), not touch, f"{width}: a word of dropping files only where there is a pointer")
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def check_dot_zip(driver, disk, downloads):
    """A container whose name begins with a dot: the zip of its pieces is
    named from the rest of its name, and holds vantok's pieces."""
    name = ".views-hidden.bin"
    data = CASES["good.bin"]
    pieces = dict(command_cut(disk / "views-dot", name, data)["pieces"])
    (disk / name).write_bytes(data)
    driver.find_element(By.ID, "open").send_keys(str(disk / name))
    section = drawn_section(driver, name)
    if section is None:
        return
    link = section.find_element(By.CSS_SELECTOR, "a.all")
    equal(link.get_attribute("download"), "views-hidden.bin-pieces.zip", "the zip's name for .views-hidden.bin")
    link.click()
    archive = downloaded(downloads, "views-hidden.bin-pieces.zip")
    if archive is not None:
        with zipfile.ZipFile(io.BytesIO(archive)) as opened:
            equal({entry: opened.read(entry) for entry in opened.namelist()}, pieces,
                  "the zip of .views-hidden.bin's pieces against vantok")
    section.find_element(By.CSS_SELECTOR, "button.close").click()
