"""Writes the MSI of a runtime tree with msitools' wixl.

One component per file, each with a GUID derived from the architecture
and the file's path, so that every build gives a file the same component;
one UpgradeCode per architecture, so that a newer build replaces the
installed one (a major upgrade: one entry in Add/Remove Programs). wixl
leaves the File table's Version empty, which would make Windows Installer
treat the images as unversioned files: msibuild fills it in afterwards.

usage: nuvoem-msi.py --wixl WIXL --msibuild MSIBUILD --architecture x86|x64
                     [--flavour -checked] --version 0.2.0.1 --msi-version 0.2.1
                     --source RUNTIME_TREE --output NUVOEM.msi
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

# Never change these: an installed NUVOEM is found by its UpgradeCode, and a
# file's component by its GUID.
UPGRADE_CODES = {
    "x86": "6A0B8F1E-3D39-4C39-9D9B-1C6F1F0B2A01",
    "x64": "6A0B8F1E-3D39-4C39-9D9B-1C6F1F0B2A02",
}
COMPONENT_NAMESPACE = uuid.UUID("3E4F6C2A-8B1D-4E7A-9C55-0D2B7A61F0C3")
PROGRAM_FILES = {"x86": "ProgramFilesFolder", "x64": "ProgramFiles64Folder"}
VERSIONED_SUFFIXES = (".dll", ".exe")
ENGLISH = "1033"


def identifier(prefix, path):
    return prefix + re.sub(r"[^A-Za-z0-9_.]", "_", path)


def directory_xml(source, relative, architecture, depth):
    """The Directory and Component elements of one folder of the tree."""
    indent = "  " * depth
    lines, components = [], []
    folder = os.path.join(source, relative)
    for name in sorted(os.listdir(folder)):
        path = os.path.join(relative, name) if relative else name
        full = os.path.join(source, path)
        posix = path.replace(os.sep, "/")
        if os.path.isdir(full):
            inner, inner_components = directory_xml(source, path, architecture, depth + 1)
            lines.append("%s<Directory Id=%s Name=%s>" % (indent, quoteattr(identifier("d_", posix)), quoteattr(name)))
            lines.extend(inner)
            lines.append("%s</Directory>" % indent)
            components.extend(inner_components)
            continue
        component = identifier("c_", posix)
        guid = str(uuid.uuid5(COMPONENT_NAMESPACE, "%s/%s" % (architecture, posix))).upper()
        # A 64-bit component on x64, so that Windows Installer keeps it in
        # the 64-bit view of the file system.
        win64 = ' Win64="yes"' if architecture == "x64" else ""
        lines.append("%s<Component Id=%s Guid=%s%s>" % (indent, quoteattr(component), quoteattr(guid), win64))
        lines.append("%s  <File Id=%s Name=%s Source=%s KeyPath=\"yes\"/>"
                     % (indent, quoteattr(identifier("f_", posix)), quoteattr(name), quoteattr(posix)))
        lines.append("%s</Component>" % indent)
        components.append((component, identifier("f_", posix), name))
    return lines, components


def wxs(arguments):
    directories, components = directory_xml(arguments.source, "", arguments.architecture, 5)
    product = "NUVOEM (%s%s)" % (arguments.architecture, arguments.flavour)
    return components, "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        '  <Product Id="*" Name=%s Manufacturer="NUVOEM developers" Language="%s"' % (quoteattr(product), ENGLISH),
        '           Version=%s UpgradeCode="%s">' % (quoteattr(arguments.msi_version),
                                                    UPGRADE_CODES[arguments.architecture]),
        '    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"',
        '             Description=%s Comments=%s/>' % (quoteattr("%s %s" % (product, arguments.version)),
                                                       quoteattr("NUVOEM.dll and nuvoem-tag.exe " + arguments.version)),
        '    <MajorUpgrade DowngradeErrorMessage="A newer NUVOEM is installed."/>',
        '    <Media Id="1" Cabinet="nuvoem.cab" EmbedCab="yes"/>',
        '    <Property Id="ARPNOMODIFY" Value="1"/>',
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        '      <Directory Id="%s">' % PROGRAM_FILES[arguments.architecture],
        '        <Directory Id="INSTALLDIR" Name="NUVOEM">',
    ] + directories + [
        '        </Directory>',
        '      </Directory>',
        '    </Directory>',
        '    <Feature Id="Runtime" Level="1" Title="NUVOEM">',
    ] + ['      <ComponentRef Id=%s/>' % quoteattr(component) for component, _, _ in components] + [
        '    </Feature>',
        '  </Product>',
        '</Wix>',
        '',
    ])


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wixl", "--msibuild", "--architecture", "--version", "--msi-version", "--source", "--output"):
        parser.add_argument(option, required=True)
    parser.add_argument("--flavour", default="")
    arguments = parser.parse_args()
    components, text = wxs(arguments)
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "NUVOEM.wxs")
        with open(source, "w", encoding="utf-8") as out:
            out.write(text)
        # wixl takes the files' sources relative to the folder it runs in.
        subprocess.run([arguments.wixl, "-a", arguments.architecture, "-o", os.path.abspath(arguments.output), source],
                       check=True, cwd=arguments.source)
    queries = ["UPDATE `File` SET `Version` = '%s', `Language` = '%s' WHERE `File` = '%s'"
               % (arguments.version, ENGLISH, file_id)
               for _, file_id, name in components if name.lower().endswith(VERSIONED_SUFFIXES)]
    for query in queries:
        subprocess.run([arguments.msibuild, arguments.output, "-q", query], check=True)


if __name__ == "__main__":
    sys.exit(main())
