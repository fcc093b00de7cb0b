#!/usr/bin/env python3
"""Writes a Windows Installer package's summary information in its own code page.

    scripts/msi-summary.py PACKAGE.msi [NAME=VALUE]...

NAME is title, subject, author, keywords, comments or template; each VALUE
(UTF-8) replaces that property. Every text of the summary information is
then stored in the code page the summary names (its property 1, 1251 for
this project's package), as Windows Installer, Explorer and inventory tools
read it: wixl stores its texts as UTF-8 whatever code page it declares, and
they read as mojibake there.

The package is changed in place. The summary stream keeps its sectors: the
new stream must fit into those it has (in the code page, Cyrillic takes half
the bytes UTF-8 takes, so texts of about the same length fit). Exit status 1,
with a message, when it does not fit or the package is no compound file.
"""

import struct
import sys

NAMES = {"title": 2, "subject": 3, "author": 4, "keywords": 5, "comments": 6, "template": 7}
VT_I2, VT_I4, VT_LPSTR, VT_FILETIME = 2, 3, 30, 64
FREE, END = 0xFFFFFFFF, 0xFFFFFFFE
STREAM = "\x05SummaryInformation"


class Failure(Exception):
    pass


class Compound:
    """The parts of a compound file needed to rewrite one stream in place."""

    def __init__(self, data):
        if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
            raise Failure("no compound file")
        self.data = data
        self.sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
        self.mini = 1 << struct.unpack_from("<H", data, 0x20)[0]
        self.cutoff = struct.unpack_from("<I", data, 0x38)[0]
        fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
        difat = struct.unpack_from("<I", data, 0x44)[0]
        per = self.sector // 4
        while difat not in (FREE, END):
            entries = struct.unpack_from("<%dI" % per, data, self.offset(difat))
            fat_sectors += entries[:-1]
            difat = entries[-1]
        self.fat = []
        for number in fat_sectors:
            if number not in (FREE, END):
                self.fat += struct.unpack_from("<%dI" % per, data, self.offset(number))
        self.minifat = []
        for number in self.chain(struct.unpack_from("<I", data, 0x3C)[0]):
            self.minifat += struct.unpack_from("<%dI" % per, data, self.offset(number))
        self.directory = [
            self.offset(number) + i
            for number in self.chain(struct.unpack_from("<I", data, 0x30)[0])
            for i in range(0, self.sector, 128)
        ]
        root = self.directory[0]
        self.ministream = self.places(self.chain(struct.unpack_from("<I", data, root + 0x74)[0]),
                                      self.sector, lambda n: self.offset(n))

    def offset(self, number):
        return (number + 1) * self.sector

    def chain(self, first, table=None):
        table = self.fat if table is None else table
        numbers, number = [], first
        while number not in (FREE, END):
            if number >= len(table) or len(numbers) > len(table):
                raise Failure("a broken sector chain")
            numbers.append(number)
            number = table[number]
        return numbers

    @staticmethod
    def places(numbers, size, where):
        """The file offsets of a chain's bytes, sector by sector."""
        return [(where(number), size) for number in numbers]

    def entry(self, name):
        for place in self.directory:
            length = struct.unpack_from("<H", self.data, place + 0x40)[0]
            if length >= 2 and self.data[place:place + length - 2].decode("utf-16-le") == name:
                return place
        raise Failure("no stream %r" % name)

    def stream_places(self, place):
        first, size = struct.unpack_from("<II", self.data, place + 0x74)
        if size < self.cutoff:
            def where(number):
                start = number * self.mini
                index, within = divmod(start, self.sector)
                return self.ministream[index][0] + within
            return size, self.places(self.chain(first, self.minifat), self.mini, where)
        return size, self.places(self.chain(first), self.sector, self.offset)

    def read(self, name):
        size, places = self.stream_places(self.entry(name))
        return b"".join(self.data[at:at + length] for at, length in places)[:size]

    def write(self, name, stream):
        place = self.entry(name)
        size, places = self.stream_places(place)
        capacity = sum(length for _, length in places)
        if len(stream) > capacity or (size < self.cutoff) != (len(stream) < self.cutoff):
            raise Failure("the new summary (%d bytes) does not fit into its sectors (%d bytes)"
                          % (len(stream), capacity))
        padded = stream + bytes(capacity - len(stream))
        done = 0
        for at, length in places:
            self.data[at:at + length] = padded[done:done + length]
            done += length
        struct.pack_into("<I", self.data, place + 0x78, len(stream))


def value_size(kind, data, at):
    if kind in (VT_I2, VT_I4):
        return 4
    if kind == VT_FILETIME:
        return 8
    if kind == VT_LPSTR:
        length = struct.unpack_from("<I", data, at)[0]
        return 4 + (length + 3) // 4 * 4
    raise Failure("a property of type %d" % kind)


def rewrite(stream, values):
    header = stream[:28]
    if struct.unpack_from("<HH", header)[0] != 0xFFFE or struct.unpack_from("<I", stream, 24)[0] != 1:
        raise Failure("no property set of one section")
    fmtid = stream[28:44]
    base = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, base + 4)[0]
    properties = {}
    for i in range(count):
        pid, at = struct.unpack_from("<II", stream, base + 8 + 8 * i)
        kind = struct.unpack_from("<I", stream, base + at)[0]
        properties[pid] = (kind, stream[base + at + 4:base + at + 4 + value_size(kind, stream, base + at + 4)])
    kind, raw = properties.get(1, (None, b""))
    if kind != VT_I2:
        raise Failure("the summary names no code page")
    codec = "cp%d" % struct.unpack_from("<h", raw)[0]
    for pid, (kind, raw) in list(properties.items()):
        if kind == VT_LPSTR:
            length = struct.unpack_from("<I", raw)[0]
            text = raw[4:4 + length].rstrip(b"\0")
            try:
                decoded = text.decode("utf-8")
            except UnicodeDecodeError:
                decoded = text.decode(codec)
            values.setdefault(pid, decoded)
    for pid, text in values.items():
        encoded = text.encode(codec) + b"\0"
        encoded += bytes(-len(encoded) % 4)
        properties[pid] = (VT_LPSTR, struct.pack("<I", len(text.encode(codec)) + 1) + encoded)
    table, body = b"", b""
    start = 8 + 8 * len(properties)
    for pid in sorted(properties):
        kind, raw = properties[pid]
        table += struct.pack("<II", pid, start + len(body))
        body += struct.pack("<I", kind) + raw
    section = struct.pack("<II", 8 + len(table) + len(body), len(properties)) + table + body
    return header + fmtid + struct.pack("<I", 48) + section


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    values = {}
    for argument in arguments[1:]:
        name, _, value = argument.partition("=")
        if name not in NAMES or not _:
            print("msi-summary: unknown property %r" % argument, file=sys.stderr)
            return 2
        values[NAMES[name]] = value
    path = arguments[0]
    try:
        with open(path, "rb") as package:
            compound = Compound(bytearray(package.read()))
        compound.write(STREAM, rewrite(compound.read(STREAM), values))
        with open(path, "r+b") as package:
            package.write(compound.data)
    except (Failure, struct.error, UnicodeError, IndexError) as failure:
        print("msi-summary: %s: %s" % (path, failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
