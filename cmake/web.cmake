# The browser build: the game as WebAssembly in a static page folder,
# build/web/page: index.html and its scripts, the game's arena.js (with its
# WebAssembly inside, so that the page opens from file:// too), the terminal
# widget (xterm.js, installed by "npm ci" from the
# lockfile, never downloaded here), a favicon and an icon, the manifest and
# the service worker of a hosted copy, the player's README.txt, and
# the licences: arena's
# LICENSE.txt, and in licenses/ xterm.js's and those of the runtime that
# Emscripten links into arena.js. Blocking reads are awaits (Asyncify), so
# the game's own loop is unchanged.
set(ARENA_WEB_PAGE ${CMAKE_BINARY_DIR}/page)
set(ARENA_XTERM ${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm)
if(NOT EXISTS ${ARENA_XTERM}/lib/xterm.js)
  message(FATAL_ERROR "The terminal widget is missing: run \"npm ci\" in ${PROJECT_SOURCE_DIR}")
endif()

set(arena_page_links
  # The page's calls into the game; the name shown in the list of kept
  # games passes its bytes through the module's memory.
  "-sEXPORTED_FUNCTIONS=['_arenaPlaySeeded','_arenaReplaySeeded','_arenaCharacterColumns','_arenaPrintable','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','HEAPU8']"
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web)

# Asyncify makes a function able to pause only where it must: the game is
# first linked without it, with its names (arena_calls), and the functions
# that can be on the stack while the page awaits a line, a key or the kept
# games' store are read from its calls (tools/page_awaits.py). The rest of
# the game, a third of arena.js when every function could pause, stays as
# it compiles.
find_program(ARENA_WASM_DIS wasm-dis REQUIRED)
find_program(ARENA_PYTHON3 NAMES python3 python REQUIRED)
get_target_property(arena_sources arena SOURCES)
add_executable(arena_calls EXCLUDE_FROM_ALL ${arena_sources})
target_link_libraries(arena_calls PRIVATE arena_program arena_terminal_web arena_results_web
  arena_warnings)
target_link_options(arena_calls PRIVATE ${arena_page_links} --profiling-funcs)
set(arena_awaits ${CMAKE_BINARY_DIR}/page-awaits.json)
add_custom_command(OUTPUT ${arena_awaits}
  COMMAND ${ARENA_WASM_DIS} $<TARGET_FILE_DIR:arena_calls>/arena_calls.wasm
    -o ${CMAKE_BINARY_DIR}/arena_calls.wat
  COMMAND ${ARENA_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/page_awaits.py
    ${CMAKE_BINARY_DIR}/arena_calls.wat pageReadLine,pageReadKey,pageKeepLine > ${arena_awaits}
  DEPENDS arena_calls ${PROJECT_SOURCE_DIR}/tools/page_awaits.py
  COMMENT "The functions of the page's game that can pause for the player"
  VERBATIM)
add_custom_target(arena_page_awaits DEPENDS ${arena_awaits})
add_dependencies(arena arena_page_awaits)

set_target_properties(arena PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARENA_WEB_PAGE} SUFFIX .js
  LINK_DEPENDS ${arena_awaits})
target_link_options(arena PRIVATE ${arena_page_links}
  -sASYNCIFY
  "-sASYNCIFY_ONLY=@${arena_awaits}"
  -sSINGLE_FILE=1)

foreach(file index.html arena-page.js favicon.svg icon-maskable.svg manifest.webmanifest)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${ARENA_WEB_PAGE}/${file} COPYONLY)
endforeach()
# The address of a published copy of the page, which a link shared from a
# page opened from its folder names (empty: the terminal's replay command).
set(ARENA_PAGE_URL "" CACHE STRING
  "The address of a published copy of the page, for links shared from file://")
# The offline copy's worker names its cache after the version.
foreach(file page-games.js service-worker.js)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${ARENA_WEB_PAGE}/${file} @ONLY)
endforeach()
# The minified widget names its licence in its first line, as MIT asks.
file(READ ${ARENA_XTERM}/package.json xterm_package)
string(JSON xterm_version GET "${xterm_package}" version)
file(READ ${ARENA_XTERM}/lib/xterm.js xterm_script)
include(${PROJECT_SOURCE_DIR}/cmake/licences.cmake)
arena_write_text(${ARENA_WEB_PAGE}/xterm.js
  "/*! xterm.js ${xterm_version}, (c) the xterm.js authors, MIT licence: licenses/xterm.js.txt */\n${xterm_script}")
configure_file(${ARENA_XTERM}/LICENSE ${ARENA_WEB_PAGE}/licenses/xterm.js.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${ARENA_WEB_PAGE}/LICENSE.txt COPYONLY)
# The width table's sources: utf8proc and Unicode's data.
foreach(notice utf8proc unicode)
  configure_file(${PROJECT_SOURCE_DIR}/licenses/${notice}.txt
    ${ARENA_WEB_PAGE}/licenses/${notice}.txt COPYONLY)
endforeach()
# The player's notes: what the page is, how to open it, seeds and share links.
configure_file(${PROJECT_SOURCE_DIR}/packaging/web/README.txt.in ${ARENA_WEB_PAGE}/README.txt @ONLY)
arena_emscripten_licences(${EMSCRIPTEN_ROOT_PATH} ${ARENA_WEB_PAGE}/licenses)
configure_file(${ARENA_XTERM}/css/xterm.css ${ARENA_WEB_PAGE}/xterm.css COPYONLY)
