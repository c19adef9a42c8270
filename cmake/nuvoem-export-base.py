#!/usr/bin/env python3
"""Starts a DLL's export address table at its first function.

lld 14 writes the export directory with ordinal base 0 and an empty slot 0
before the first ordinal, where Microsoft's linker and GNU ld write base 1
and no empty slot: a PE reader then counts one function more than the DLL
exports. This moves the base up past the empty leading slots, shortens the
table by as many and renumbers the name ordinals (which index the table),
in place. A directory without empty leading slots is left as it is, so the
step can run after any linker (GNU ld writes base 1 and a PE checksum).
lld writes no checksum; a directory to move in an image that has one is
refused, since the checksum would no longer match.
"""
import struct
import sys


def main(path):
    with open(path, "r+b") as image:
        data = bytearray(image.read())
        nt = struct.unpack_from("<I", data, 0x3C)[0]
        if data[nt:nt + 4] != b"PE\0\0":
            sys.exit(f"{path}: not a PE image")
        sections = struct.unpack_from("<H", data, nt + 6)[0]
        optional_size = struct.unpack_from("<H", data, nt + 20)[0]
        optional = nt + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        export_rva = struct.unpack_from("<I", data, directories)[0]
        if export_rva == 0:
            return
        headers = optional + optional_size

        def offset(rva):
            for i in range(sections):
                header = headers + 40 * i
                virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
                    "<IIII", data, header + 8)
                if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                    return rva - virtual_address + raw_pointer
            sys.exit(f"{path}: RVA 0x{rva:X} lies in no section")

        directory = offset(export_rva)
        base, functions, names, functions_rva, _, ordinals_rva = struct.unpack_from(
            "<IIIIII", data, directory + 16)
        table = offset(functions_rva)
        slots = [struct.unpack_from("<I", data, table + 4 * i)[0] for i in range(functions)]
        empty = 0
        while empty < functions and slots[empty] == 0:
            empty += 1
        if empty == 0 or empty == functions:
            return
        if struct.unpack_from("<I", data, optional + 64)[0] != 0:
            sys.exit(f"{path}: has a PE checksum, which this step would invalidate")
        ordinals = offset(ordinals_rva)
        for i in range(names):
            index = struct.unpack_from("<H", data, ordinals + 2 * i)[0]
            struct.pack_into("<H", data, ordinals + 2 * i, index - empty)
        struct.pack_into("<III", data, directory + 16, base + empty, functions - empty, names)
        struct.pack_into("<I", data, directory + 28, functions_rva + 4 * empty)
        image.seek(0)
        image.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
