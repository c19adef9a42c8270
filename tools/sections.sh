#!/usr/bin/env bash
# Where NUVOEM.dll's bytes come from: each section of the image, by the
# origin of what lld put in it, as the linker's map (NUVOEM.map beside the
# DLL, written by every clang build) lists it. The table in
# docs/performance.md comes from here, as the sizes from tools/sizes.sh.
#
# sections.sh [BUILD-TREE...]   (default: every build/<preset> holding NUVOEM.map)
set -euo pipefail
cd "$(dirname "$0")/.."

trees=("$@")
if [ ${#trees[@]} -eq 0 ]; then
    for tree in build/*/; do
        [ -f "$tree/NUVOEM.map" ] && trees+=("${tree%/}")
    done
fi
[ ${#trees[@]} -gt 0 ] || { echo "sections.sh: no build tree holds NUVOEM.map; build a preset with clang first" >&2; exit 1; }

exec python3 - "${trees[@]}" <<'EOF'
import os
import re
import sys

# The copies of the GCC runtime's archives a shipped image links
# (cmake/NuvoemSettings.cmake, nuvoem_lean_runtime), by what they bring.
ARCHIVES = [
    ("libstdc++.a", "libstdc++: exception support, operator new"),
    ("libgcc_eh.a", "libgcc: the unwinder"),
    ("libgcc.a", "libgcc: helpers"),
    ("libmingw32.a", "MinGW-w64: start-up"),
    ("libmingwex.a", "MinGW-w64: start-up"),
    ("libmsvcrt.a", "MinGW-w64: start-up"),
]
LIBRARY_FOLDERS = ["framework", "oeminfo", "vendors", "support", "runtime"]
# Members of the import libraries, one an imported function (the DLL's own
# import table is the linker's).
IMPORT_STUB = re.compile(r"^lib\w+?(_def)?[sht]\d*\.o$")
LINKER = "the linker: imports, exports, relocations, guard tables, padding"
LINE = re.compile(r"^([0-9a-f]+) ([0-9a-f]+) +\d+ (\s*)(.*)$")


def archive_members(path):
    """Member names of a GNU or BSD ar archive."""
    names = []
    with open(path, "rb") as archive:
        data = archive.read()
    position, long_names = 8, b""
    while position + 60 <= len(data):
        header = data[position:position + 60]
        name, size = header[:16].decode().rstrip(), int(header[48:58])
        body = data[position + 60:position + 60 + size]
        if name == "//":
            long_names = body
        elif name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            names.append(long_names[start:long_names.index(b"/\n", start)].decode())
        elif name not in ("/", "/SYM64/"):
            names.append(name.rstrip("/"))
        position += 60 + size + (size & 1)
    return names


def origin_of(file, members):
    match = re.match(r"CMakeFiles/[^/]+\.dir/(.*)$", file)
    if match:
        path = match.group(1)
        if path.endswith(".res"):
            return "the version resource"
        folder = path.split("/")[0]
        return "the library: " + folder + "/" if folder in LIBRARY_FOLDERS else "the library: " + path
    base = os.path.basename(file)
    if base in ("dllcrt2.o", "crtbegin.o", "crtend.o"):
        return "MinGW-w64: start-up"
    if IMPORT_STUB.match(base):
        return "import libraries: kernel32, msvcrt"
    return members.get(base, "other: " + base)


def table(tree):
    members = {}
    for archive, origin in ARCHIVES:
        path = os.path.join(tree, "lean-runtime", archive)
        if os.path.exists(path):
            for member in archive_members(path):
                members.setdefault(member, origin)
    sections, sizes = [], {}
    current = None
    with open(os.path.join(tree, "NUVOEM.map")) as map_file:
        for line in map_file:
            match = LINE.match(line.rstrip("\n"))
            if not match:
                continue
            size, indent, rest = int(match.group(2), 16), len(match.group(3)), match.group(4)
            if indent == 0:
                current = rest
                sections.append((current, size))
            elif indent == 8 and ":(" in rest:
                origin = origin_of(rest[:rest.rindex(":(")], members)
                sizes.setdefault(origin, {}).setdefault(current, 0)
                sizes[origin][current] += size
    for name, total in sections:
        inputs = sum(by_section.get(name, 0) for by_section in sizes.values())
        if total > inputs:
            sizes.setdefault(LINKER, {})[name] = total - inputs

    names = [name for name, _ in sections]
    order = ["the library: " + folder + "/" for folder in LIBRARY_FOLDERS]
    rows = sorted(sizes, key=lambda origin: (order.index(origin) if origin in order else len(order),
                                             origin == LINKER, origin))
    number = lambda value: format(value, ",") if value else ""
    dll = os.path.join(tree, "NUVOEM.dll")
    print("%s: %s bytes in the file; bytes of each section as lld's map gives them, before the file's"
          " 512-byte alignment" % (dll, format(os.path.getsize(dll), ",")))
    print()
    print("| origin | " + " | ".join(names) + " | all |")
    print("|---|" + "---:|" * (len(names) + 1))
    for origin in rows:
        cells = [sizes[origin].get(name, 0) for name in names]
        print("| %s | %s | %s |" % (origin, " | ".join(number(cell) for cell in cells), number(sum(cells))))
    totals = [size for _, size in sections]
    print("| all | %s | %s |" % (" | ".join(number(total) for total in totals), number(sum(totals))))
    print()


for tree in sys.argv[1:]:
    table(tree)
EOF
