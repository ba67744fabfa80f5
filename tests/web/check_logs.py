"""The browser's logs: nothing on the console, no request of the page's but
file://, and in the network log no request made by a page but the probe's,
which shows that the log sees a page's requests."""

import time

import browser
from tally import equal, expect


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
