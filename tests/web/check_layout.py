"""The page's look: screenshots of a fresh page, light, dark and narrow;
it follows the dark setting and scrolls no sideways in a narrow window;
at 1280×800 and on a 390×844 phone a chosen row's bytes come into view,
and on the phone every piece's actions lie inside the screen, the decoded
offset table open."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser
from page import section_of
from tally import equal, expect, wait_for

# Where the chosen piece's bytes lie: their caption and first line inside
# the viewport.
BYTES_IN_VIEW = """
    const panel = arguments[0].querySelector(".bytes");
    const caption = panel.querySelector(".hex-caption").getBoundingClientRect();
    const pre = panel.querySelector("pre.hex");
    const line = parseFloat(getComputedStyle(pre).lineHeight) || 16;
    const top = pre.getBoundingClientRect().top;
    return caption.top >= 0 && top + line <= innerHeight && !pre.hidden;"""

# The actions of every row that lie beyond the screen's sides, and whether
# the page or a table scrolls sideways.
OUT_OF_SCREEN = """
    const width = document.documentElement.clientWidth;
    const out = [];
    for (const node of document.querySelectorAll("tbody a, tbody input")) {
        const box = node.getBoundingClientRect();
        if (box.left < 0 || box.right > width) {
            out.push(`${node.className} ${node.dataset.piece}: ${box.left}..${box.right}`);
        }
    }
    for (const node of [document.documentElement, ...document.querySelectorAll(".scroll")]) {
        if (node.scrollWidth > node.clientWidth) { out.push(`${node.className || node.tagName} scrolls sideways`); }
    }
    return out;"""


def check_layout(driver, disk, web, out):
    """Screenshots of a fresh page with two containers, one cut and one that
    fails, the bytes of a piece shown; then dark, then narrow; then the
    bytes in view and the actions on screen at a desktop's size and a
    phone's."""
    browser.open_page(driver, web)
    driver.set_window_size(1400, 1250)
    driver.find_element(By.ID, "open").send_keys(f"{disk / 'past.bin'}\n{disk / 'tail.bin'}")
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "section.container")) == 2, "two sections")
    section_of(driver, "past.bin").find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="2"]').send_keys(Keys.ENTER)
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    driver.save_screenshot(str(out / "page.png"))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    dark = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    driver.save_screenshot(str(out / "page-dark.png"))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "light"}]})
    light = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    expect(dark != light, "the page follows the dark setting")
    driver.set_window_size(360, 900)
    widths = driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
    expect(widths[0] <= widths[1], f"a narrow window scrolls no sideways: {widths}")
    driver.save_screenshot(str(out / "narrow.png"))

    for width, height, phone in [(1280, 800, False), (390, 844, True)]:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
        try:
            size = driver.execute_script("return [innerWidth, innerHeight]")
            equal(size, [width, height], "the emulated screen")
            section = section_of(driver, "tail.bin")
            for k in (0, 12, 23):
                row = section.find_element(By.CSS_SELECTOR, f'tbody tr[data-piece="{k}"]')
                driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", row)
                row.send_keys(Keys.ENTER)
                expect(driver.execute_script(BYTES_IN_VIEW, section),
                       f"{width}×{height}: the bytes of piece {k} are in view once it is chosen")
            if phone:
                driver.execute_script("document.querySelectorAll('details').forEach((d) => { d.open = true; })")
                equal(driver.execute_script(OUT_OF_SCREEN), [],
                      f"{width}×{height}: every piece's actions on screen, nothing scrolling sideways")
                driver.execute_script("arguments[0].scrollIntoView()", section.find_element(By.CSS_SELECTOR, "table.pieces"))
                driver.save_screenshot(str(out / "phone.png"))
        finally:
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
