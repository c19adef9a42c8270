#!/usr/bin/env python3
"""The binary checks a Windows release pipeline runs on every shipped image.

One table: rule, the PE field it reads, the value expected. Every row is
checked on NUVOEM.dll and nuvoem-tag.exe of the build; a failure names the
image and the row. Last, under Wine, the cookie of NUVOEM.dll mapped without
running any of its code: the loader seeded it.

Also printed, for docs/security.md: the indirect calls in each image that
Control Flow Guard does not check (the GCC runtime's code is not
instrumented).

usage: check-release-rules.py ARCH OBJDUMP PDBUTIL DLL TOOL [COOKIE_PROBE]
(each image's PDB beside it)
"""
import re
import subprocess
import sys

import pefile

DEFAULT_COOKIE = {"x86": 0xBB40E64E, "x64": 0x00002B992DDFA232}
LOAD_CONFIG_SIZE = {"x86": 0x78, "x64": 0xC0}
GUARD_CF_INSTRUMENTED = 0x100
GUARD_CF_FUNCTION_TABLE_PRESENT = 0x400
DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
EX_DLLCHARACTERISTICS_CET_COMPAT = 0x1
SCN_EXECUTE = 0x20000000
SCN_WRITE = 0x80000000
SCN_SHARED = 0x10000000
# x86's unwind and exception tables hold code addresses that no call reaches.
UNWIND_SECTIONS = (b".ehframe", b".eh_fram", b".gcc_exc")
# The SDL's banned string functions, and their generic-text and
# Shell forms, as imported names.
BANNED = re.compile(r"^(str|wcs|_mbs|_tcs)(n)?(cpy|cat)(_l)?$|^lstr(cpy|cat|cpyn)[AW]?$|^Str(Cpy|Cat|CpyN|NCat|NCpy)[AW]?$"
                    r"|^(w|_v?sn?w?|v?sw?)printf[AW]?$|^gets$|^_getws$")


def load_config(pe):
    return getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)


def read_pointer(pe, arch, va):
    rva = va - pe.OPTIONAL_HEADER.ImageBase
    if arch == "x64":
        return pe.get_qword_at_rva(rva)
    return pe.get_dword_at_rva(rva)


def section_of(pe, rva):
    for section in pe.sections:
        if section.VirtualAddress <= rva < section.VirtualAddress + max(section.Misc_VirtualSize, section.SizeOfRawData):
            return section
    return None


def guard_functions(pe, arch):
    """The RVAs in Control Flow Guard's function table."""
    config = load_config(pe)
    if config is None or not config.struct.GuardCFFunctionTable:
        return set()
    table = config.struct.GuardCFFunctionTable - pe.OPTIONAL_HEADER.ImageBase
    # Each entry an RVA, then as many extra bytes as the flags' stride says.
    stride = 4 + ((config.struct.GuardFlags >> 28) & 0xF)
    return {pe.get_dword_at_rva(table + stride * i) for i in range(config.struct.GuardCFFunctionCount)}


def function_starts(pe, pdbutil, pdb, records):
    """RVAs where a function begins, from the PDB: "-symbols", the
    procedures of the project's code (compiled with Control Flow Guard);
    "-publics", every public function, the GCC runtime's too."""
    listing = subprocess.run([pdbutil, "dump", records, pdb], capture_output=True, text=True, check=True).stdout
    pattern = r"S_[GL]PROC32 .*\n.*addr = (\d+):(\d+)" if records == "-symbols" else r"flags = function, addr = (\d+):(\d+)"
    starts = set()
    for match in re.finditer(pattern, listing):
        section = pe.sections[int(match.group(1)) - 1]
        starts.add(section.VirtualAddress + int(match.group(2)))
    return starts


def source_checksum_kinds(pdbutil, pdb):
    """The kinds of source checksum the PDB's line tables carry."""
    listing = subprocess.run([pdbutil, "dump", "-l", pdb], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\((MD5|SHA1|SHA-256|None)(?::|\))", listing))


def code_addresses_in_data(pe):
    """RVAs of code that the image's data holds: every base relocation in a
    section that does not execute whose target lies in one that does
    (vtables, function pointers, and switches' jump tables)."""
    found = set()
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.type == 0:
                continue
            site = section_of(pe, entry.rva)
            if site is None or site.Characteristics & SCN_EXECUTE or site.Name.startswith(UNWIND_SECTIONS):
                continue
            if entry.type == pefile.RELOCATION_TYPE["IMAGE_REL_BASED_DIR64"]:
                target = pe.get_qword_at_rva(entry.rva)
            else:
                target = pe.get_dword_at_rva(entry.rva)
            target -= pe.OPTIONAL_HEADER.ImageBase
            where = section_of(pe, target)
            if where is not None and where.Characteristics & SCN_EXECUTE:
                found.add(target)
    return found


def exported_functions(pe):
    directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    return {symbol.address for symbol in directory.symbols} if directory else set()


def cet_compat(pe):
    for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
        if entry.struct.Type == DEBUG_TYPE_EX_DLLCHARACTERISTICS:
            return pe.get_dword_at_rva(entry.struct.AddressOfRawData) & EX_DLLCHARACTERISTICS_CET_COMPAT
    return 0


def imported_names(pe):
    names = set()
    for library in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in library.imports:
            if symbol.name:
                names.add(symbol.name.decode())
    return names


def cookie_row(pe, arch):
    """(the value at SecurityCookie, the section that holds it)"""
    config = load_config(pe)
    if config is None or not config.struct.SecurityCookie:
        return None
    va = config.struct.SecurityCookie
    section = section_of(pe, va - pe.OPTIONAL_HEADER.ImageBase)
    return read_pointer(pe, arch, va), section.Name.rstrip(b"\0").decode() if section else None


def rules(pe, arch, starts, checksum_kinds):
    """(rule, PE field, expected, actual) rows."""
    header = pe.OPTIONAL_HEADER
    flags = header.DllCharacteristics
    config = load_config(pe)
    functions = guard_functions(pe, arch)
    # The functions of the project's code that an indirect call may reach
    # (a jump table's targets lie inside functions).
    reachable = exported_functions(pe) | (code_addresses_in_data(pe) & starts)
    missing = sorted(reachable - functions)
    relocations = header.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]].Size
    writable_code = [s.Name.rstrip(b"\0").decode() for s in pe.sections
                     if s.Characteristics & SCN_EXECUTE and s.Characteristics & SCN_WRITE]
    shared = [s.Name.rstrip(b"\0").decode() for s in pe.sections if s.Characteristics & SCN_SHARED]
    banned = sorted(name for name in imported_names(pe) if BANNED.match(name))
    cookie = cookie_row(pe, arch)
    rows = [
        ("load configuration present", "LoadConfig directory, its Size",
         ">= 0x%X" % LOAD_CONFIG_SIZE[arch],
         config is not None and config.struct.Size >= LOAD_CONFIG_SIZE[arch],
         "0x%X" % config.struct.Size if config else "none"),
        ("the cookie holds the default, in writable data", "LoadConfig.SecurityCookie -> value, section",
         "0x%X in .data" % DEFAULT_COOKIE[arch],
         cookie == (DEFAULT_COOKIE[arch], ".data"),
         "0x%X in %s" % cookie if cookie else "no SecurityCookie"),
        ("Control Flow Guard", "DllCharacteristics GUARD_CF", "set",
         bool(flags & 0x4000), "set" if flags & 0x4000 else "clear"),
        ("instrumented, with a function table", "LoadConfig.GuardFlags CF_INSTRUMENTED|CF_FUNCTION_TABLE_PRESENT",
         "both", config is not None and (config.struct.GuardFlags & 0x500) == 0x500,
         "0x%X" % config.struct.GuardFlags if config else "none"),
        ("every reachable function in the table", "GuardCFFunctionTable vs exports and code addresses in data",
         "%d functions, none missing" % len(reachable),
         bool(functions) and not missing,
         "%d entries, missing %s" % (len(functions), ", ".join("0x%X" % m for m in missing[:8]) or "none")),
        ("CET shadow-stack compatible", "debug directory type 20 CET_COMPAT", "1",
         cet_compat(pe) == 1, str(cet_compat(pe))),
        ("NX", "DllCharacteristics NX_COMPAT", "set", bool(flags & 0x100), "set" if flags & 0x100 else "clear"),
        ("ASLR with relocations", "DllCharacteristics DYNAMIC_BASE, BaseReloc directory size", "set, > 0",
         bool(flags & 0x40) and relocations > 0, "%s, %d" % ("set" if flags & 0x40 else "clear", relocations)),
        ("no writable code, no shared section", "section Characteristics", "none",
         not writable_code and not shared, ", ".join(writable_code + shared) or "none"),
        ("header checksum", "OptionalHeader.CheckSum", "0x%X" % pe.generate_checksum(),
         header.CheckSum == pe.generate_checksum() and header.CheckSum != 0, "0x%X" % header.CheckSum),
        ("no banned string function imported", "import names", "none", not banned, ", ".join(banned) or "none"),
        ("SHA-256 source checksums", "the PDB's line tables, file checksums", "SHA-256",
         checksum_kinds == {"SHA-256"}, ", ".join(sorted(checksum_kinds)) or "none"),
    ]
    if arch == "x64":
        rows += [
            ("high-entropy ASLR above 4 GB", "DllCharacteristics HIGH_ENTROPY_VA, ImageBase", "set, > 0xFFFFFFFF",
             bool(flags & 0x20) and header.ImageBase > 0xFFFFFFFF,
             "%s, 0x%X" % ("set" if flags & 0x20 else "clear", header.ImageBase)),
        ]
    else:
        rows += [
            ("no SEH handlers", "DllCharacteristics NO_SEH", "set", bool(flags & 0x400),
             "set" if flags & 0x400 else "clear"),
        ]
    return rows


def unchecked_calls(pe, arch, objdump, path):
    """Indirect calls Control Flow Guard does not check: every call through a
    register or memory other than an import slot or a guard pointer, unless
    (x86) a check ran before it and no other indirect call since."""
    config = load_config(pe)
    if config is None:
        return None
    header_base = pe.OPTIONAL_HEADER.ImageBase
    iat = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IAT"]]
    iat_range = range(header_base + iat.VirtualAddress, header_base + iat.VirtualAddress + iat.Size)
    guards = {config.struct.GuardCFCheckFunctionPointer, config.struct.GuardCFDispatchFunctionPointer} - {0}
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], capture_output=True, text=True,
                             check=True).stdout
    count = 0
    checked_recently = 99
    import_registers = set()  # registers an import slot was loaded into, within the function
    for line in listing.splitlines():
        match = re.match(r"\s*[0-9a-f]+:\s+(call|jmp)\s+\*(\S+)", line)
        if not match:
            checked_recently += 1 if re.match(r"\s*[0-9a-f]+:\s", line) else 0
            load = re.match(r"\s*[0-9a-f]+:\s+mov\s+(?:0x([0-9a-f]+)|0x[0-9a-f]+\(%rip\)),(%\w+)(?:\s+#\s*0x([0-9a-f]+))?", line)
            if load:
                slot = int(load.group(1) or load.group(3) or "0", 16)
                (import_registers.add if slot in iat_range else import_registers.discard)(load.group(2))
            elif re.match(r"\s*[0-9a-f]+:\s+(ret|int3)", line):
                import_registers.clear()
            continue
        operand = match.group(2)
        if operand in import_registers:
            continue
        address = None
        absolute = re.match(r"^(?:%ds:)?0x([0-9a-f]+)$", operand)
        relative = re.search(r"#\s*0x([0-9a-f]+)", line)
        if absolute:
            address = int(absolute.group(1), 16)
        elif relative and "(%rip)" in operand:
            address = int(relative.group(1), 16)
        if address is not None and address in guards:
            checked_recently = 0
            continue
        if address is not None and address in iat_range:
            continue
        if match.group(1) == "jmp":
            continue  # a switch's jump table or a tail call through a register: not counted as a call
        if arch == "x86" and checked_recently <= 40:
            checked_recently = 99
            continue
        count += 1
    return count


def main():
    arch, objdump, pdbutil, dll, tool = sys.argv[1:6]
    probe = sys.argv[6] if len(sys.argv) > 6 else None
    failures = 0
    for path in (dll, tool):
        pe = pefile.PE(path)
        name = path.rsplit("/", 1)[-1]
        pdb = path.rsplit(".", 1)[0] + ".pdb"
        own = function_starts(pe, pdbutil, pdb, "-symbols")
        for rule, field, expected, passed, actual in rules(pe, arch, own, source_checksum_kinds(pdbutil, pdb)):
            if passed:
                print("ok %s: %s (%s = %s)" % (name, rule, field, actual))
            else:
                print("FAILED %s: %s: %s is %s, expected %s" % (name, rule, field, actual, expected))
                failures += 1
        # The GCC runtime's functions stored in data (its classes' vtables,
        # its TLS and exit callbacks) that lld leaves out of the table: only
        # the runtime's own unchecked calls reach them.
        runtime_only = (code_addresses_in_data(pe) & function_starts(pe, pdbutil, pdb, "-publics")) - own
        print("info %s: %d indirect calls not checked by Control Flow Guard (the GCC runtime's); "
              "%d of the runtime's functions stored in data, %d of them not in the table"
              % (name, unchecked_calls(pe, arch, objdump, path), len(runtime_only),
                 len(runtime_only - guard_functions(pe, arch))))
    if probe:
        # The DLL mapped under Wine with nothing of it run: the loader seeded the cookie.
        windows_path = subprocess.run(["winepath", "-w", dll], capture_output=True, text=True).stdout.strip()
        run = subprocess.run(["wine", probe, windows_path], capture_output=True, text=True)
        seen = run.stdout.strip()
        if run.returncode == 0 and seen and int(seen, 16) not in (0, DEFAULT_COOKIE[arch]):
            print("ok NUVOEM.dll: the loader seeded the cookie (mapped without running its code: %s, default 0x%X)"
                  % (seen, DEFAULT_COOKIE[arch]))
        else:
            print("FAILED NUVOEM.dll: cookie after mapping without running its code is '%s' (default 0x%X): %s"
                  % (seen, DEFAULT_COOKIE[arch], run.stderr.strip()[-400:]))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
