# Installing and packaging, in the folders that GNUInstallDirs names and that
# distributions set (CMAKE_INSTALL_BINDIR, CMAKE_INSTALL_MANDIR, ...): the
# game to ARENA_INSTALL_GAMESDIR, the manual to section 6 (games), and the
# player's documents (the README with its picture, the changelog and the
# licence) to the documentation.
#
#   a plain install and the .tar.gz   bin/arena, share/man/man6/arena.6,
#                                     share/doc/arena/{README.md,CHANGELOG.md,
#                                     LICENSE,docs/arena-turn.svg,
#                                     licenses/{utf8proc,unicode}.txt,
#                                     and the runtimes' licences where the
#                                     game carries them: licenses/
#                                     {gcc-runtime,glibc}.txt},
#                                     share/metainfo/invalid.arena.arena.
#                                     metainfo.xml (AppStream)
#   the Windows .zip                  arena.exe, README.txt, CHANGELOG.txt,
#                                     LICENSE.txt, in licenses/ the notices of
#                                     the width table's sources and the
#                                     licences of the runtime linked into
#                                     arena.exe and,
#                                     where groff is found, the Windows manual
#                                     as arena.txt, all with Windows line ends
#   the web .zip                      the page folder, with README.txt,
#                                     LICENSE.txt and licenses/
#                                     (cmake/web.cmake)
#
# Debian's package is built from debian/ by debhelper, which sets the games
# folder to games: /usr/games/arena.
include(GNUInstallDirs)

include(cmake/manual.cmake)
if(WIN32)
  arena_manual(windows ${CMAKE_BINARY_DIR}/arena.6)
else()
  arena_manual(unix ${CMAKE_BINARY_DIR}/arena.6)
endif()

if(EMSCRIPTEN)
  install(DIRECTORY ${ARENA_WEB_PAGE}/ DESTINATION .)
elseif(WIN32)
  find_program(ARENA_GROFF groff)
  if(ARENA_GROFF)
    set(ARENA_WINDOWS_MANUAL_NOTE "The manual is in arena.txt.")
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/arena.txt
      COMMAND ${ARENA_GROFF} -t -man -Tascii -P-cbou ${CMAKE_BINARY_DIR}/arena.6
        > ${CMAKE_BINARY_DIR}/arena-lf.txt
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/arena-lf.txt
        -DOUT=${CMAKE_BINARY_DIR}/arena.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/arena.6
      COMMENT "The manual as plain text")
    add_custom_target(arena_manual_text ALL DEPENDS ${CMAKE_BINARY_DIR}/arena.txt)
    install(FILES ${CMAKE_BINARY_DIR}/arena.txt DESTINATION .)
  else()
    set(ARENA_WINDOWS_MANUAL_NOTE
      "This build has no plain-text manual (groff was not found where it was made).")
  endif()
  configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  # The changelog as it is, with Windows line ends.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -DOUT=${CMAKE_BINARY_DIR}/CHANGELOG.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND_ERROR_IS_FATAL ANY)
  install(TARGETS arena RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/CHANGELOG.txt
    ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  # The notices of the width table's sources, utf8proc and Unicode's data,
  # with Windows line ends.
  foreach(notice utf8proc unicode)
    configure_file(licenses/${notice}.txt ${CMAKE_BINARY_DIR}/licenses/${notice}.txt
      @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/licenses/${notice}.txt DESTINATION licenses)
  endforeach()
  # A static MinGW-w64 arena.exe carries the C runtime's start-up,
  # winpthreads, libstdc++ and libgcc; it imports only KERNEL32 and msvcrt.
  if(MINGW)
    include(cmake/licences.cmake)
    arena_mingw_licences(${CMAKE_BINARY_DIR}/licenses)
    install(FILES ${CMAKE_BINARY_DIR}/licenses/mingw-w64.txt
      ${CMAKE_BINARY_DIR}/licenses/gcc-runtime.txt DESTINATION licenses OPTIONAL)
  endif()
else()
  set(ARENA_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Where the game is installed, under the prefix (Debian: games)")
  install(TARGETS arena RUNTIME DESTINATION ${ARENA_INSTALL_GAMESDIR})
  install(FILES ${CMAKE_BINARY_DIR}/arena.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  # The player's README, with the picture it shows beside it: the clone's,
  # without the markers that tell CI which commands it must not run, and
  # with its links to the documents installed beside it, which a
  # distribution may name its own way (Debian: copyright, changelog.gz).
  set(ARENA_DOC_LICENSE LICENSE CACHE STRING
    "The licence's file beside the installed README (Debian: copyright)")
  set(ARENA_DOC_CHANGELOG CHANGELOG.md CACHE STRING
    "The changelog's file beside the installed README (Debian: changelog.gz)")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  file(READ README.md readme)
  string(REGEX REPLACE " +# not in CI:[^\n]*" "" readme "${readme}")
  string(REGEX REPLACE "\\[CONTRIBUTING.md\\]\\(CONTRIBUTING.md[^)]*\\)"
    "CONTRIBUTING.md (in the game's source)" readme "${readme}")
  string(REPLACE "[LICENSE](LICENSE)" "[${ARENA_DOC_LICENSE}](${ARENA_DOC_LICENSE})"
    readme "${readme}")
  string(REPLACE "[CHANGELOG.md](CHANGELOG.md)" "[${ARENA_DOC_CHANGELOG}](${ARENA_DOC_CHANGELOG})"
    readme "${readme}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/player/README.md CONTENT "${readme}" @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/player/README.md CHANGELOG.md LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES docs/arena-turn.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # The notices of the width table's sources, utf8proc and Unicode's data.
  install(FILES licenses/utf8proc.txt licenses/unicode.txt
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses)
  # The licences of the runtimes linked into the game (CMakeLists.txt's
  # ARENA_STATIC_RUNTIME), where it carries them.
  if(ARENA_STATIC_CXX_RUNTIME)
    include(cmake/licences.cmake)
    arena_linux_licences(${CMAKE_BINARY_DIR}/licenses ${ARENA_STATIC_C_LIBRARY})
    install(FILES ${CMAKE_BINARY_DIR}/licenses/gcc-runtime.txt
      DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses OPTIONAL)
    if(ARENA_STATIC_C_LIBRARY)
      install(FILES ${CMAKE_BINARY_DIR}/licenses/glibc.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses OPTIONAL)
    endif()
  endif()
  # What software centres list: the game as a console application.
  install(FILES packaging/linux/invalid.arena.arena.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

# Archives: cpack with the package presets (default: .tar.gz, windows and
# web: .zip), after a build.
set(CPACK_PACKAGE_NAME arena)
set(CPACK_PACKAGE_VENDOR "the arena authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based battle game for the text console")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)  # Unpacks as bin/, share/: under any prefix.
if(EMSCRIPTEN)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # A folder of its own to serve.
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-web)
  set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # A folder of its own to unzip.
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
# Every archive packed anew, sorted, with the files' time from
# SOURCE_DATE_EPOCH or the commit and fixed owners and modes
# (cmake/cpack-epoch.cmake, cmake/repack.cmake), so that the same commit
# gives the same bytes.
find_program(ARENA_PYTHON3 NAMES python3 python)
set(CPACK_ARENA_PYTHON ${ARENA_PYTHON3})
set(CPACK_ARENA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-epoch.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/repack.cmake)
include(CPack)
