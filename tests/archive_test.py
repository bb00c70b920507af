#!/usr/bin/env python3
"""Lists an archive that cpack made and fails when a file it must carry is
missing, or a licence does not name what it covers.
Usage: archive_test.py ARCHIVE web|windows|linux
(the .tar.gz for linux, a .zip for the others)
"""
import sys
import tarfile
import zipfile

# Each file the archive holds under its top folder, and for a licence a text
# that it must contain.
MUST_HOLD = {
    "web": {
        "index.html": "", "arena-page.js": "", "arena.js": "", "xterm.css": "",
        "favicon.svg": "", "page-games.js": "", "service-worker.js": "arena-",
        "manifest.webmanifest": "maskable", "icon-maskable.svg": "",
        "README.txt": "licenses folder",
        "xterm.js": "MIT licence: licenses/xterm.js.txt",
        "LICENSE.txt": "MIT License",
        "licenses/xterm.js.txt": "The xterm.js authors",
        "licenses/emscripten.txt": "Emscripten",
        "licenses/musl.txt": "musl",
        "licenses/libc++.txt": "LLVM Exception",
        "licenses/libc++abi.txt": "LLVM Exception",
        "licenses/compiler-rt.txt": "LLVM Exception",
        "licenses/utf8proc.txt": "SPDX-License-Identifier: MIT",
        "licenses/unicode.txt": "SPDX-License-Identifier: Unicode-DFS-2016",
    },
    "windows": {
        "arena.exe": "", "README.txt": "licenses folder", "arena.txt": "",
        "LICENSE.txt": "MIT License",
        "licenses/mingw-w64.txt": "winpthreads",
        "licenses/gcc-runtime.txt": "GCC RUNTIME LIBRARY EXCEPTION",
        "licenses/utf8proc.txt": "SPDX-License-Identifier: MIT",
        "licenses/unicode.txt": "SPDX-License-Identifier: Unicode-DFS-2016",
    },
    # The tarball has no top folder: it unpacks under a prefix.
    "linux": {
        "bin/arena": "", "share/man/man6/arena.6": "",
        "share/doc/arena/README.md": "",
        "share/doc/arena/LICENSE": "MIT License",
        "share/doc/arena/licenses/utf8proc.txt": "SPDX-License-Identifier: MIT",
        "share/doc/arena/licenses/unicode.txt": "SPDX-License-Identifier: Unicode-DFS-2016",
        "share/doc/arena/licenses/gcc-runtime.txt": "GCC RUNTIME LIBRARY EXCEPTION",
        "share/metainfo/invalid.arena.arena.metainfo.xml": "<provides>",
    },
}


class TarArchive:
    """A .tar.gz read as the checks below read a zip."""

    def __init__(self, path):
        self.tar = tarfile.open(path, "r:gz")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.tar.close()

    def namelist(self):
        return [member.name + ("/" if member.isdir() else "") for member in self.tar.getmembers()]

    def read(self, name):
        return self.tar.extractfile(name).read()

    def size(self, name):
        return self.tar.getmember(name).size


def main():
    path, kind = sys.argv[1], sys.argv[2]
    opened = TarArchive(path) if kind == "linux" else zipfile.ZipFile(path)
    with opened as archive:
        names = [name for name in archive.namelist() if not name.endswith("/")]
        top = "" if kind == "linux" else names[0].split("/")[0] + "/"
        print(f"{path}: {len(names)} files under {top or 'the prefix'}")
        failures = 0
        for name, text in MUST_HOLD[kind].items():
            held = f"{top}{name}"
            if held not in names:
                print(f"FAIL missing: {name}")
                failures += 1
            elif text and text.lower() not in archive.read(held).decode(errors="replace").lower():
                print(f"FAIL {name} does not say '{text}'")
                failures += 1
            else:
                size = archive.size(held) if kind == "linux" else archive.getinfo(held).file_size
                print(f"ok   {name} ({size} bytes)")
    if failures:
        print(f"{failures} file(s) missing or wrong")
        sys.exit(1)


if __name__ == "__main__":
    main()
