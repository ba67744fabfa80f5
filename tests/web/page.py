"""The page as the tests reach it: bytes passed in and out of its scripts,
a container's section, a finished download, a file dropped on an element."""

import base64

from selenium.webdriver.common.by import By

from tally import wait_for


def b64(data):
    return base64.b64encode(data).decode()


FROM_B64 = "const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));"
TO_B64 = "const b64 = (b) => btoa(Array.from(b, (x) => String.fromCharCode(x)).join(''));"

DROP = FROM_B64 + """
    const dropped = new DataTransfer();
    dropped.items.add(new File([bytes], arguments[0]));
    arguments[2].dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, bubbles: true, cancelable: true}));"""


def section_of(driver, name):
    for section in driver.find_elements(By.CSS_SELECTOR, "section.container"):
        if section.get_attribute("data-file") == name:
            return section
    return None


def downloaded(downloads, name):
    """The bytes of a finished download called name."""
    target = downloads / name

    def finished():
        return target.exists() and not list(downloads.glob("*.crdownload"))
    if wait_for(finished, f"the download {name}"):
        data = target.read_bytes()
        target.unlink()
        return data
    return None
