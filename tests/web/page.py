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


def drop(driver, name, data, target=None):
    """A file called name, holding data, dropped on target (the page's main
    part by default)."""
    driver.execute_script(DROP, name, b64(data), target or driver.find_element(By.TAG_NAME, "main"))


def section_of(driver, name):
    for section in driver.find_elements(By.CSS_SELECTOR, "section.container"):
        if section.get_attribute("data-file") == name:
            return section
    return None


def drawn_section(driver, name):
    """The section of name once it is drawn (its heading is there)."""
    def drawn():
        section = section_of(driver, name)
        return section if section and section.find_elements(By.TAG_NAME, "h2") else None
    return wait_for(drawn, f"the section of {name!r}")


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


def new_download(downloads, before):
    """The name and bytes of a finished download that is not one of the
    names before, whatever the browser called it."""
    def finished():
        if list(downloads.glob("*.crdownload")):
            return None
        return [p for p in downloads.iterdir() if p.name not in before]
    found = wait_for(finished, "a download")
    if not found:
        return None, None
    data = found[0].read_bytes()
    found[0].unlink()
    return found[0].name, data
