"""Writes a ZIP again with every entry at one time and in name order.

CPack's ZIP carries each file's modification, access and change times and
its owner, so that two builds of the same files differ. This one keeps the
names, the contents and the permission bits only.

usage: nuvoem-zip-fixed-times.py ZIP EPOCH
"""
import os
import sys
import time
import zipfile

# The earliest time a ZIP entry can hold (1980-01-01 00:00:00).
ZIP_EARLIEST = (1980, 1, 1, 0, 0, 0)
UNIX_SYSTEM = 3


def main(path, epoch):
    stamp = max(tuple(time.gmtime(epoch))[:6], ZIP_EARLIEST)
    with zipfile.ZipFile(path) as original:
        entries = [(info, original.read(info)) for info in original.infolist()]
    rewritten = path + ".fixed-times"
    with zipfile.ZipFile(rewritten, "w") as out:
        for info, data in sorted(entries, key=lambda entry: entry[0].filename):
            fixed = zipfile.ZipInfo(info.filename, date_time=stamp)
            fixed.create_system = UNIX_SYSTEM
            # The Unix mode bits, and the MS-DOS directory flag.
            fixed.external_attr = info.external_attr & 0xFFFF0010
            fixed.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
            out.writestr(fixed, data)
    os.replace(rewritten, path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
