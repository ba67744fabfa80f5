"""Debian's Chromium, headless, driven by chromedriver through Selenium, for
the page's tests and its benchmark. The browser is found on PATH, or named
by VANTOK_CHROMIUM; its network log and its downloads go to a folder of the
caller's."""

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
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": str(folder / "downloads"),
        "download.prompt_for_download": False,
    })
    service = Service(find_program("VANTOK_CHROMEDRIVER", ["chromedriver"]))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
        "behavior": "allow", "downloadPath": str(folder / "downloads")})
    return driver


def open_page(driver, web_folder):
    driver.get((Path(web_folder).resolve() / "index.html").as_uri())
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; vantok.ready.then(() => done(true));")
