"""The downloads: a piece, the zip of every piece, and the failing piece's
empty file, against what vantok writes."""

import zipfile

from selenium.webdriver.common.by import By

from commands import serial_pieces
from page import downloaded, section_of
from tally import equal, expect


def check_downloads(driver, disk, downloads):
    section = section_of(driver, "good.bin")
    pieces = serial_pieces(disk, "good.bin")
    section.find_element(By.CSS_SELECTOR, 'a.download[data-piece="3"]').click()
    equal(downloaded(downloads, "good.003"), pieces["good.003"], "the download of good.003")
    section.find_element(By.CSS_SELECTOR, "a.all").click()
    archive = downloaded(downloads, "good-pieces.zip")
    if archive is not None:
        (downloads / "all.zip").write_bytes(archive)
        with zipfile.ZipFile(downloads / "all.zip") as opened:
            expect(opened.testzip() is None, "the zip of the pieces is sound")
            equal({n: opened.read(n) for n in opened.namelist()}, pieces, "the zip of the pieces")
            equal(opened.namelist(), sorted(pieces), "the zip's order")
    # The failing piece's empty file is there to take, as vantok leaves it.
    section = section_of(driver, "past.bin")
    section.find_element(By.CSS_SELECTOR, 'a.download[data-piece="10"]').click()
    equal(downloaded(downloads, "past.00a"), b"", "the failing piece's empty file")
