"""Debian's Chromium, headless, driven by chromedriver through Selenium, for
the page's tests and its benchmark. The browser is found on PATH, or named
by VANTOK_CHROMIUM; its network log and its downloads go to a folder of the
caller's."""

import json
import os
import shutil
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def find_program(setting, names):
    chosen = os.environ.get(setting)
    if chosen:
        return chosen
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise SystemExit(f"none of {', '.join(names)} is on PATH; set {setting}")


def start(folder, width=1200, height=900):
    """A new browser with an empty profile in folder/profile, its network
    log in folder/netlog.json and its downloads in folder/downloads."""
    folder = Path(folder)
    (folder / "downloads").mkdir(parents=True, exist_ok=True)
    options = webdriver.ChromeOptions()
    options.binary_location = find_program("VANTOK_CHROMIUM", ["chromium", "chromium-browser"])
    for flag in [
        "--headless=new",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        f"--user-data-dir={folder / 'profile'}",
        f"--log-net-log={folder / 'netlog.json'}",
        f"--window-size={width},{height}",
    ]:
        options.add_argument(flag)
    # Chromium's sandbox does not start for root; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # The console, and the DevTools network events of the pages.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": str(folder / "downloads"),
        "download.prompt_for_download": False,
    })
    service = Service(find_program("VANTOK_CHROMEDRIVER", ["chromedriver"]))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
        "behavior": "allow", "downloadPath": str(folder / "downloads")})
    return driver


def page_requests(driver, page):
    """The addresses that the document at page, or a frame of it, asked for
    since the last call, from the DevTools network events."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent" and \
                message["params"].get("documentURL") == page:
            urls.append(message["params"]["request"]["url"])
    return urls


def network_requests(netlog):
    """The requests in the browser's network log, as (address, initiator):
    "not an origin" for the browser's own (updates, sign-in, preconnects),
    the page's origin for a page's. A file:// page's own files are read
    outside the network stack, so they are not in it."""
    text = Path(netlog).read_text()
    try:
        log = json.loads(text)
    except json.JSONDecodeError:
        # Cut off by the browser's exit before its closing brackets.
        log = json.loads(text.rstrip().rstrip(",") + "]}")
    start_job = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    return [(event["params"]["url"], event["params"].get("initiator"))
            for event in log["events"]
            if event["type"] == start_job and "url" in event.get("params", {})]


def page_address(web_folder):
    return (Path(web_folder).resolve() / "index.html").as_uri()


def open_page(driver, web_folder):
    driver.get(page_address(web_folder))
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; vantok.ready.then(() => done(true));")
