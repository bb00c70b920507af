#!/usr/bin/env python3
"""Lists a zip that cpack made and fails when a file it must carry is
missing, or a licence does not name what it covers.
Usage: archive_test.py ZIP web|windows
"""
import sys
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
    },
    "windows": {
        "arena.exe": "", "README.txt": "licenses folder", "arena.txt": "",
        "LICENSE.txt": "MIT License",
        "licenses/mingw-w64.txt": "winpthreads",
        "licenses/gcc-runtime.txt": "GCC RUNTIME LIBRARY EXCEPTION",
    },
}


def main():
    path, kind = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(path) as archive:
        names = [name for name in archive.namelist() if not name.endswith("/")]
        top = names[0].split("/")[0]
        print(f"{path}: {len(names)} files under {top}/")
        failures = 0
        for name, text in MUST_HOLD[kind].items():
            held = f"{top}/{name}"
            if held not in names:
                print(f"FAIL missing: {name}")
                failures += 1
            elif text and text.lower() not in archive.read(held).decode(errors="replace").lower():
                print(f"FAIL {name} does not say '{text}'")
                failures += 1
            else:
                print(f"ok   {name} ({archive.getinfo(held).file_size} bytes)")
    if failures:
        print(f"{failures} file(s) missing or wrong")
        sys.exit(1)


if __name__ == "__main__":
    main()
