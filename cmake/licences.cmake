# The licences of what the archives carry besides arena's own code: the
# runtime libraries linked into arena.js (web) or arena.exe (Windows) and the
# terminal widget. They are written at configure time from the texts that
# Debian's packages install (the machine-readable copyright files in
# /usr/share/doc), and from the upstream files where a toolchain has them;
# nothing is fetched.

# Writes text to path, touching it only when it changes.
function(arena_write_text path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# The paragraph of a Debian copyright file that begins with the line first
# (such as "Files:\n system/lib/libcxx/*"), up to the blank line after it.
function(arena_copyright_paragraph out file first)
  file(READ ${file} text)
  string(FIND "${text}" "\n\n${first}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no paragraph that begins \"${first}\"")
  endif()
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "\n\n" end)
  string(SUBSTRING "${rest}" 0 ${end} paragraph)
  set(${out} "${paragraph}\n" PARENT_SCOPE)
endfunction()

# The licences of the runtime that Emscripten links into arena.js, written
# into folder: Emscripten's own (its JavaScript runtime and system code),
# musl (the C library), libc++ and libc++abi (the C++ library), and
# compiler-rt (the compiler's built-in functions).
function(arena_emscripten_licences root folder)
  set(debian /usr/share/doc/emscripten/copyright)
  file(READ ${root}/system/lib/libc/musl/COPYRIGHT musl)
  arena_write_text(${folder}/musl.txt "${musl}")
  if(EXISTS ${root}/LICENSE)
    file(READ ${root}/LICENSE emscripten)  # An upstream Emscripten keeps its files.
  else()
    arena_copyright_paragraph(files ${debian} "Files:\n *")
    arena_copyright_paragraph(expat ${debian} "License: Expat")
    arena_copyright_paragraph(ncsa ${debian} "License: NCSA~Mozilla")
    set(emscripten "Emscripten, from Debian's copyright file of its package:\n\n${files}\n${expat}\n${ncsa}")
  endif()
  arena_write_text(${folder}/emscripten.txt "${emscripten}")
  file(READ /usr/share/common-licenses/Apache-2.0 apache)
  foreach(library libcxx:libc++ libcxxabi:libc++abi compiler-rt:compiler-rt)
    string(REPLACE ":" ";" names ${library})
    list(GET names 0 source)
    list(GET names 1 name)
    file(READ ${root}/system/lib/${source}/CREDITS.TXT credits)
    if(EXISTS ${root}/system/lib/${source}/LICENSE.TXT)
      file(READ ${root}/system/lib/${source}/LICENSE.TXT licence)
    else()
      arena_copyright_paragraph(files ${debian} "Files:\n system/lib/${source}/*")
      set(licence "${name}, from Debian's copyright file of Emscripten's package:\n\n${files}\n${apache}")
    endif()
    arena_write_text(${folder}/${name}.txt "${licence}\n\n${credits}")
  endforeach()
endfunction()

# GCC's runtime exception, from the copyright file gcc of the compiler's
# package, as the text out that tells what program links libstdc++ and
# libgcc into itself.
function(arena_gcc_runtime_text out program gcc)
  file(READ ${gcc} text)
  string(FIND "${text}" "GCC RUNTIME LIBRARY EXCEPTION" from)
  string(FIND "${text}" "requirements of the license of GCC." to)
  math(EXPR length "${to} - ${from} + 35")
  string(SUBSTRING "${text}" ${from} ${length} exception)
  set(${out} "${program} links GCC's runtime libraries, libstdc++ and libgcc, into itself. They are
under the GNU General Public License, version 3, with the GCC Runtime Library
Exception below, which lets a program compiled with GCC go under its own
licence; the GPL is in /usr/share/common-licenses/GPL-3 on Debian systems and
at https://www.gnu.org/licenses/gpl-3.0.txt.

${exception}\n" PARENT_SCOPE)
endfunction()

# The licences of the MinGW-w64 runtime that a static arena.exe carries,
# written into folder with Windows line ends: the C runtime's start-up and
# winpthreads (mingw-w64), and GCC's libstdc++ and libgcc, whose exception
# lets the program go under its own licence.
function(arena_mingw_licences folder)
  set(mingw /usr/share/doc/mingw-w64-x86-64-dev/copyright)
  set(gcc /usr/share/doc/gcc-mingw-w64-base/copyright)
  if(NOT EXISTS ${mingw} OR NOT EXISTS ${gcc})
    message(WARNING "The MinGW-w64 copyright files are missing (Debian: mingw-w64-x86-64-dev, "
      "gcc-mingw-w64-base): the zip carries no licences of its runtime")
    return()
  endif()
  file(READ ${mingw} runtime)
  arena_write_text(${folder}/mingw-w64.lf "${runtime}")
  arena_gcc_runtime_text(text arena.exe ${gcc})
  arena_write_text(${folder}/gcc-runtime.lf "${text}")
  foreach(name mingw-w64 gcc-runtime)
    configure_file(${folder}/${name}.lf ${folder}/${name}.txt NEWLINE_STYLE CRLF)
  endforeach()
endfunction()

# Whether the texts of glibc's licence are installed where Debian puts them
# (libc6, base-files): the game carries the library only with them.
function(arena_glibc_licence_found result)
  if(EXISTS /usr/share/doc/libc6/copyright AND EXISTS /usr/share/common-licenses/LGPL-2.1)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

# The licences of the runtimes that a Linux arena carries, written into
# folder: GCC's libstdc++ and libgcc (gcc-runtime.txt), and, when the game
# is a static PIE, the GNU C Library (glibc.txt), whose licence, the LGPL,
# asks that a player can link the game again against a changed library:
# the game's own source builds against any, and the file says how.
function(arena_linux_licences folder c_library)
  file(GLOB gcc /usr/share/doc/libstdc++6/copyright)
  set(glibc /usr/share/doc/libc6/copyright)
  set(lgpl /usr/share/common-licenses/LGPL-2.1)
  # GCC's runtime exception asks for no notice: without its text, none.
  if(gcc)
    arena_gcc_runtime_text(text arena ${gcc})
    arena_write_text(${folder}/gcc-runtime.txt "${text}")
  endif()
  if(NOT c_library)
    file(REMOVE ${folder}/glibc.txt)
    return()
  endif()
  # The release linked in: the distribution's source package where dpkg
  # knows it (glibc 2.36-9+deb12u15), else the library's own version.
  execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" libc6-dev
    OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT version)
    execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE version
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT version)
    set(version "the GNU C Library")
  endif()
  file(READ ${glibc} copyright)
  file(READ ${lgpl} licence)
  arena_write_text(${folder}/glibc.txt "\
arena links the GNU C Library (${version}) into itself. The library is
under the GNU Lesser General Public License, version 2.1 or later, below,
with the notices of its parts from the copyright file of its package.

Section 6 of that licence asks that whoever passes this game on lets its
players link it again against a changed library. The game's own source,
under the MIT licence, does so: build it against the changed library's
static archive, or configure it with -DARENA_STATIC_RUNTIME=OFF to share the
system's library. So whoever passes this game on passes on, or offers from
the same place, the source of that release of the library, with every
change that its distribution made (the distribution's source package of
${version}), and the game's own source.

${copyright}
The GNU Lesser General Public License, version 2.1:

${licence}")
endfunction()
