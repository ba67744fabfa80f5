"""The containers the page's tests open, made from the tests' own view of
the format: 24 little-endian 16-bit end offsets."""

import struct

TABLE = 48


def container(ends, length, fill=0):
    table = struct.pack("<24H", *ends)
    body = bytes((fill + i * 7) % 256 for i in range(max(length - TABLE, 0)))
    return (table + body)[:length]


def rising(step, first=TABLE + 10):
    return [first + step * k for k in range(24)]


CASES = {
    "good.bin": container(rising(10), rising(10)[-1]),
    "tail.bin": container(rising(10), rising(10)[-1] + 100, fill=3),
    "short.bin": b"\x07" * 40,
    # Every entry after piece 3 repeats the length: piece 4 starts at the end.
    "ends.bin": container(rising(10)[:4] + [rising(10)[3]] * 20, rising(10)[3], fill=5),
    # Piece 10 ends far past the data.
    "past.bin": container(rising(10)[:10] + [60000] * 14, 400, fill=9),
    # Pieces 22 and 23 end at the same offset: the last piece is empty.
    "empty-last.bin": container(rising(10)[:23] + [rising(10)[22]], rising(10)[22] + 1, fill=1),
    # More than vantok reads: the page reads only the first 65,536 bytes.
    "large.bin": container([58] + rising(2000, 10_058)[:23], 100_000, fill=11),
    "several.dots.in.name.bin": container(rising(3), rising(3)[-1], fill=2),
    "with space é.bin": container(rising(5), rising(5)[-1] + 3, fill=4),
    "empty.bin": b"",
    # Piece 5 ends before it starts.
    "backwards.bin": container(rising(10)[:5] + [70] + rising(10)[6:], rising(10)[-1], fill=6),
    # Piece 0 ends past the data: vantok's one file is its empty piece 0.
    "first-fails.bin": container([60000] * 24, 100, fill=8),
    # Piece 1 ends past the data: one piece written.
    "one.bin": container([58] + [60000] * 23, 100, fill=10),
    # Piece 0 is shorter than the table, which lies in pieces 0 to 4.
    "small-first.bin": container([10 * (k + 1) for k in range(24)], 240, fill=12),
    # Piece 1 holds 65,464 bytes, nearly all that the table reaches.
    "big-piece.bin": container([48, 65512] + list(range(65513, 65535)), 65536, fill=13),
}
# The empty name: the size query fails as it does on disk.
API_ONLY = {"": container(rising(10), rising(10)[-1])}
ALL_CASES = {**CASES, **API_ONLY}
