# The browser build: the game as WebAssembly in a static page folder,
# build/web/page: index.html and its script, the game's arena.js (with its
# WebAssembly inside, so that the page opens from file:// too), the terminal
# widget (xterm.js, installed by "npm ci" from the
# lockfile, never downloaded here) and a favicon. Blocking reads are awaits
# (Asyncify), so the game's own loop is unchanged.
set(ARENA_WEB_PAGE ${CMAKE_BINARY_DIR}/page)
set(ARENA_XTERM ${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm)
if(NOT EXISTS ${ARENA_XTERM}/lib/xterm.js)
  message(FATAL_ERROR "The terminal widget is missing: run \"npm ci\" in ${PROJECT_SOURCE_DIR}")
endif()

set_target_properties(arena PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARENA_WEB_PAGE} SUFFIX .js)
target_link_options(arena PRIVATE
  -sASYNCIFY
  "-sEXPORTED_FUNCTIONS=['_main','_arenaPlaySeeded']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sSINGLE_FILE=1)

foreach(file index.html arena-page.js favicon.svg)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${ARENA_WEB_PAGE}/${file} COPYONLY)
endforeach()
configure_file(${ARENA_XTERM}/lib/xterm.js ${ARENA_WEB_PAGE}/xterm.js COPYONLY)
configure_file(${ARENA_XTERM}/css/xterm.css ${ARENA_WEB_PAGE}/xterm.css COPYONLY)
