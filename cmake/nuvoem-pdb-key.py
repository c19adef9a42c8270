"""Prints the key a symbol store files an image's PDB under: the GUID and
age of the image's CodeView debug record, as <GUID><age> in upper-case hex
(NUVOEM.pdb/<key>/NUVOEM.pdb), read from the PE file's debug directory.

usage: nuvoem-pdb-key.py IMAGE
"""
import struct
import sys

DEBUG_DIRECTORY = 6
DEBUG_TYPE_CODEVIEW = 2
DEBUG_ENTRY_SIZE = 28
PE32_MAGIC = 0x10B
PE32_PLUS_MAGIC = 0x20B


def file_offset(sections, rva):
    for virtual_address, virtual_size, raw_offset in sections:
        if virtual_address <= rva < virtual_address + virtual_size:
            return raw_offset + rva - virtual_address
    raise ValueError("RVA 0x%x lies in no section" % rva)


def pdb_key(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    section_count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {PE32_MAGIC: 96, PE32_PLUS_MAGIC: 112}[magic]
    debug_rva, debug_size = struct.unpack_from("<II", data, directories + 8 * DEBUG_DIRECTORY)
    sections = []
    for index in range(section_count):
        header = optional + optional_size + 40 * index
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, header + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))
    start = file_offset(sections, debug_rva)
    for entry in range(start, start + debug_size, DEBUG_ENTRY_SIZE):
        kind, size, _, raw = struct.unpack_from("<12xIIII", data, entry)
        if kind == DEBUG_TYPE_CODEVIEW and data[raw:raw + 4] == b"RSDS":
            data1, data2, data3 = struct.unpack_from("<IHH", data, raw + 4)
            data4 = data[raw + 12:raw + 20]
            age = struct.unpack_from("<I", data, raw + 20)[0]
            return "%08X%04X%04X%s%X" % (data1, data2, data3, data4.hex().upper(), age)
    raise ValueError("no CodeView (RSDS) debug record")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as image:
        print(pdb_key(image.read()))
