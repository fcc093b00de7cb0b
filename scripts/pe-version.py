#!/usr/bin/python3
"""Sets string values of a Windows program's version resource in place.

    scripts/pe-version.py FILE KEY=VALUE...

Every KEY must be one the resource already has (FileDescription,
OriginalFilename, ...). The resource is rewritten where it is, so the new one
must not be longer than the old; the PE checksum is brought up to date, and
so is the integrity check of an NSIS program (a CRC-32 of everything after
its first 512 bytes, which NSIS checks at start). NSIS gives its uninstaller
a copy of the installer's version resource, and this gives it its own
(cmake/WindowsInstaller.cmake, through scripts/windows-finalize.sh). Needs
python3-pefile.
"""
import struct
import sys
import zlib

import pefile

RT_VERSION = 16


def align4(offset):
    return (offset + 3) & ~3


class Node:
    """One block of a VS_VERSIONINFO: key, type (1: text), value, children."""

    def __init__(self, key, kind, value, children):
        self.key, self.kind, self.value, self.children = key, kind, value, children


def parse(data, offset):
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + value_bytes]
    pos = align4(pos + value_bytes)
    children = []
    while pos < end:
        child, child_end = parse(data, pos)
        children.append(child)
        pos = align4(child_end)
    return Node(key, kind, value, children), end


def serialize(node):
    out = bytearray(6)
    out += node.key.encode("utf-16-le") + b"\0\0"
    out += b"\0" * (align4(len(out)) - len(out))
    out += node.value
    for child in node.children:
        out += b"\0" * (align4(len(out)) - len(out))
        out += serialize(child)
    value_length = len(node.value) // 2 if node.kind == 1 else len(node.value)
    struct.pack_into("<HHH", out, 0, len(out), value_length, node.kind)
    return bytes(out)


def strings_of(root):
    for block in root.children:
        if block.key == "StringFileInfo":
            for table in block.children:
                yield from table.children


def fix_nsis_crc(data):
    """Recomputes the CRC-32 that ends an NSIS program's data, if it is one."""
    header = data.find(b"\xef\xbe\xad\xdeNullsoftInst") - 4
    if header < 0:
        return
    # The first header: flags, signature (16 bytes), header length, and the
    # length of everything from the first header on, CRC included.
    end = header + struct.unpack_from("<I", data, header + 24)[0] - 4
    if end <= header or end + 4 > len(data):
        return
    struct.pack_into("<I", data, end, zlib.crc32(bytes(data[512:end])))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    path, pairs = sys.argv[1], dict(arg.split("=", 1) for arg in sys.argv[2:])
    pe = pefile.PE(path)
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    entries = [leaf.data.struct
               for kind in (resources.entries if resources else [])
               if kind.id == RT_VERSION
               for name in kind.directory.entries
               for leaf in name.directory.entries]
    if len(entries) != 1:
        sys.exit(f"{path}: {len(entries)} version resources, expected one")
    entry = entries[0]
    root, _ = parse(pe.get_data(entry.OffsetToData, entry.Size), 0)
    for string in strings_of(root):
        if string.key in pairs:
            string.value = pairs.pop(string.key).encode("utf-16-le") + b"\0\0"
    if pairs:
        sys.exit(f"{path}: the version resource has no {', '.join(pairs)}")
    blob = serialize(root)
    if len(blob) > entry.Size:
        sys.exit(f"{path}: the new version resource ({len(blob)} bytes) is longer than "
                 f"the old one ({entry.Size} bytes)")
    # pefile writes back the version resource it parsed itself: the new one
    # goes into what it wrote, and the checksum is taken of that.
    offset = pe.get_offset_from_rva(entry.OffsetToData)
    old_size = entry.Size
    entry.Size = len(blob)
    data = bytearray(pe.write())
    data[offset:offset + old_size] = blob + b"\0" * (old_size - len(blob))
    checksum_at = pe.OPTIONAL_HEADER.get_file_offset() + 64
    pe.close()
    fix_nsis_crc(data)
    checked = pefile.PE(data=bytes(data), fast_load=True)
    struct.pack_into("<I", data, checksum_at, checked.generate_checksum())
    with open(path, "wb") as out:
        out.write(data)

if __name__ == "__main__":
    main()
