"""The browser's logs: nothing on the console, no request of the page's but
file://, and in the network log no request made by a page but the probe's,
which shows that the log sees a page's requests; and no name added to the
window but the page's own."""

import time

from selenium.webdriver.common.by import By

import browser
from tally import equal, expect


# The names the page adds to its window: the module's, the zip library's
# and window.vantok (the page's own scripts share one const, vantokPage,
# which is no property of the window).
PAGE_GLOBALS = ["createVantokModule", "fflate", "vantok"]
OWN = "return Object.getOwnPropertyNames(window)"


def check_globals(driver, disk):
    """The page's window has the names of an empty page's from disk and the
    page's own, and no other. The empty page is driven as the page was, for
    chromedriver's scripts leave names of their own."""
    page = set(driver.execute_script(OWN))
    blank = disk / "blank.html"
    blank.write_text("<!doctype html><title>blank</title>")
    driver.get(blank.as_uri())
    driver.execute_async_script("arguments[arguments.length - 1](true)")
    driver.find_elements(By.TAG_NAME, "title")
    equal(sorted(page - set(driver.execute_script(OWN))), PAGE_GLOBALS, "the names the page adds to its window")


def check_console(driver):
    problems = [entry["message"] for entry in driver.get_log("browser")
                if entry["level"] in ("SEVERE", "WARNING")]
    equal(problems, [], "the browser's console")


# A page without the vantok page's policy asks for this address; the network
# log must show it as a page's request, or the check of the log sees nothing.
PROBE = "http://127.0.0.1:9/vantok-probe"


def check_requests(driver, web):
    urls = browser.page_requests(driver, browser.page_address(web))
    expect(set(urls) >= {browser.page_address(web), (web / "vantok-module.js").as_uri()},
           f"DevTools saw the page load its files: {urls}")
    equal(sorted({u for u in urls if not u.startswith(("file://", "blob:", "data:"))}), [],
          "the page's requests other than file://")
    driver.get(f"data:text/html,<img src='{PROBE}'>")
    time.sleep(1)


def check_network_log(netlog):
    # A page from disk, like the probe's data: page, has an opaque origin,
    # which the log writes "null"; the browser's own requests have none.
    from_pages = sorted({url for url, initiator in browser.network_requests(netlog)
                         if initiator == "null" or str(initiator).startswith("file:")})
    equal(from_pages, [PROBE], "network requests made by a page: the probe's alone")
