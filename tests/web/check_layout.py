"""The page's look: screenshots of a fresh page, light, dark and narrow;
it follows the dark setting and scrolls no sideways in a narrow window."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser
from page import section_of
from tally import expect, wait_for


def check_layout(driver, disk, web, out):
    """Screenshots of a fresh page with two containers, one cut and one that
    fails, the bytes of a piece shown; then dark, then narrow."""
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
