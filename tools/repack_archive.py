#!/usr/bin/env python3
"""Packs an archive anew so that the same files always give the same bytes.

    repack_archive.py ARCHIVE EPOCH

ARCHIVE is a .tar.gz or a .zip, as cpack makes them, and is replaced in
place. Its entries come out sorted by name, each stamped with EPOCH (seconds
since 1970, such as SOURCE_DATE_EPOCH or the commit's time), owned by 0:0
with no owner's name, with mode 755 for folders and programs and 644 for the
rest, and compressed with no name or time of their own: what the files hold
is all that the archive depends on, not the folder, the time, the user or
the umask of the build.
"""

import gzip
import io
import sys
import tarfile
import time
import zipfile
from pathlib import Path

# A zip's times are DOS times, which start in 1980.
ZIP_EARLIEST = 315532800


def mode_of(is_folder, mode):
    return 0o755 if is_folder or mode & 0o111 else 0o644


def repack_tar_gz(path, epoch):
    with tarfile.open(path, "r:gz") as source:
        entries = [(member, source.extractfile(member).read() if member.isfile() else None)
                   for member in source.getmembers()]
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=epoch, compresslevel=9) as packed:
        with tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as target:
            for member, data in sorted(entries, key=lambda entry: entry[0].name):
                member.mtime = epoch
                member.uid = member.gid = 0
                member.uname = member.gname = ""
                member.mode = mode_of(member.isdir(), member.mode)
                target.addfile(member, io.BytesIO(data) if data is not None else None)
    Path(path).write_bytes(out.getvalue())


def repack_zip(path, epoch):
    stamp = time.gmtime(max(epoch, ZIP_EARLIEST))[:6]
    with zipfile.ZipFile(path) as source:
        entries = [(info.filename, info.is_dir(), info.external_attr >> 16,
                    b"" if info.is_dir() else source.read(info))
                   for info in source.infolist()]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as target:
        for name, is_folder, mode, data in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read.
            kind = 0o040000 if is_folder else 0o100000
            info.external_attr = (kind | mode_of(is_folder, mode)) << 16 | (0x10 if is_folder else 0)
            info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
            target.writestr(info, data, compresslevel=9)
    Path(path).write_bytes(out.getvalue())


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, epoch = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        repack_tar_gz(path, epoch)
    elif path.endswith(".zip"):
        repack_zip(path, epoch)
    else:
        sys.exit(f"repack_archive.py: {path} is neither a .tar.gz nor a .zip")


if __name__ == "__main__":
    main()
