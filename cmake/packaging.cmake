# Installing and packaging. The game goes where its platform keeps games, the
# manual to section 6 (games), and the player's documents (the README with
# its picture, the changelog and the licence) to the documentation.
#
#   a plain install and the .tar.gz   games/arena, share/man/man6/arena.6,
#                                     share/doc/arena/{README.md,CHANGELOG.md,
#                                     LICENSE,docs/arena-turn.svg}
#   the .deb (ARENA_DEBIAN, the deb preset)
#                                     /usr/games/arena, a gzipped manual, the
#                                     README and its picture, the changelog as
#                                     changelog.gz, Debian's copyright and
#                                     changelog.Debian.gz
#   the Windows .zip                  arena.exe, README.txt, CHANGELOG.txt,
#                                     LICENSE.txt, the licences of the runtime
#                                     linked into arena.exe in licenses/ and,
#                                     where groff is found, the Windows manual
#                                     as arena.txt, all with Windows line ends
#   the web .zip                      the page folder, with LICENSE.txt and
#                                     licenses/ (cmake/web.cmake)
include(GNUInstallDirs)
option(ARENA_DEBIAN "Install the Debian package's layout" OFF)
set(ARENA_MAINTAINER "The arena authors <arena@arena.invalid>" CACHE STRING
  "The Debian package's maintainer, as Name <address>")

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
  # A static MinGW-w64 arena.exe carries the C runtime's start-up,
  # winpthreads, libstdc++ and libgcc; it imports only KERNEL32 and msvcrt.
  if(MINGW)
    include(cmake/licences.cmake)
    arena_mingw_licences(${CMAKE_BINARY_DIR}/licenses)
    install(FILES ${CMAKE_BINARY_DIR}/licenses/mingw-w64.txt
      ${CMAKE_BINARY_DIR}/licenses/gcc-runtime.txt DESTINATION licenses OPTIONAL)
  endif()
else()
  set(ARENA_INSTALL_GAMESDIR games CACHE STRING "Where the game is installed, under the prefix")
  install(TARGETS arena RUNTIME DESTINATION ${ARENA_INSTALL_GAMESDIR})
  # The player's README, with the picture it shows beside it.
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES docs/arena-turn.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  if(ARENA_DEBIAN)
    # Debian's strip: no compiler notes left in the binary.
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
          --remove-section=.note --strip-unneeded
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ARENA_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:arena>\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
    find_program(ARENA_GZIP gzip REQUIRED)
    configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
    # -n: no name or time stamp in the archive, so the package builds the same twice.
    # The upstream changelog is changelog.gz, the name Debian gives it.
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz ${CMAKE_BINARY_DIR}/debian/arena.6.gz
        ${CMAKE_BINARY_DIR}/debian/changelog.gz
      COMMAND ${ARENA_GZIP} -9nkf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
      COMMAND ${ARENA_GZIP} -9nc ${CMAKE_BINARY_DIR}/arena.6 > ${CMAKE_BINARY_DIR}/debian/arena.6.gz
      COMMAND ${ARENA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        > ${CMAKE_BINARY_DIR}/debian/changelog.gz
      DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian ${CMAKE_BINARY_DIR}/arena.6
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md
      COMMENT "The manual and the changelogs, gzipped as Debian keeps them")
    add_custom_target(arena_debian_files ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
      ${CMAKE_BINARY_DIR}/debian/arena.6.gz ${CMAKE_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/debian/arena.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES packaging/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
      ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES packaging/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME arena)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/arena.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# Packages: cpack with the package presets (default: .tar.gz, deb: .deb,
# windows: .zip).
set(CPACK_PACKAGE_NAME arena)
set(CPACK_PACKAGE_VENDOR "the arena authors")
set(CPACK_PACKAGE_CONTACT "${ARENA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based battle game for the text console")
set(CPACK_PACKAGE_DESCRIPTION "Name your fighter, choose the Swordsman, and beat five
computer-controlled swordsmen of rising levels, one turn at a time: attack,
leap, heal or drink magic water. The game plays in any terminal, in its
alternate screen, and can be driven from scripts through pipes.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)  # Unpacks as games/, share/: under any prefix.
if(EMSCRIPTEN)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # A folder of its own to serve.
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-web)
  set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # A folder of its own to unzip.
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-windows-x86_64)
elseif(ARENA_DEBIAN)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME arena-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
