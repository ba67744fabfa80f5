"""window.vantok against the commands: for every case, vantok.list equals
vantok-list --json and vantok.cut equals what vantok writes."""

import base64
import json

from cases import ALL_CASES, CASES
from commands import command_listing, serial_cut
from page import FROM_B64, TO_B64, b64
from tally import equal


def page_listing(driver, name, data):
    text = driver.execute_script(
        FROM_B64 + "return JSON.stringify(vantok.list(arguments[0], bytes));", name, b64(data))
    return json.loads(text, object_pairs_hook=list)


def page_cut(driver, name, data):
    result = driver.execute_script(FROM_B64 + TO_B64 + """
        const cut = vantok.cut(arguments[0], bytes);
        return {line: cut.line, pieces: cut.pieces.map((p) => [p.name, b64(p.bytes)])};""",
        name, b64(data))
    return {"line": result["line"],
            "pieces": [(n, base64.b64decode(d)) for n, d in result["pieces"]]}


def check_api(driver, disk):
    for name, data in ALL_CASES.items():
        if name:
            (disk / name).write_bytes(data)
        equal(page_listing(driver, name, data), command_listing(disk, name),
              f"vantok.list({name!r}) against vantok-list --json")
        equal(page_cut(driver, name, data), serial_cut(disk, name), f"vantok.cut({name!r}) against vantok")
    # A large file's first bytes and its size give the same listing.
    data = CASES["large.bin"]
    text = driver.execute_script(FROM_B64 + """
        return JSON.stringify(vantok.list(arguments[0], bytes.subarray(0, vantok.readLimit), bytes.length));""",
        "large.bin", b64(data))
    equal(json.loads(text, object_pairs_hook=list), command_listing(disk, "large.bin"),
          "vantok.list of a large file's first readLimit bytes and its size")
