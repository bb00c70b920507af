# Keeps the rooms apart as the compiler sees them. Each room (a folder of
# src/) is a library, and each of its headers includes the room's room.h
# first, which stops the compile with an error unless ARENA_ROOM_<FOLDER> is
# defined. arena_room defines that name for the room's own library and, as a
# usage requirement, for every target that links it: so a file may include
# the headers of its own room and of the rooms that its library links, and
# no others. The compiler finds a header by its own path, however the
# include spells it ("terminal/posix/posix_console.h", "posix/posix_console.h"
# beside the file, "../terminal/stream_console.h"), and reaches the same
# guard, on every generator and every compiler.

# Makes target the library of room folder (under src/, as "terminal/posix").
function(arena_room target folder)
  string(TOUPPER "${folder}" name)
  string(MAKE_C_IDENTIFIER "${name}" name)
  target_compile_definitions(${target} PUBLIC ARENA_ROOM_${name})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE arena_warnings)
endfunction()

# A header that does not include its room's guard is open to every room:
# each one under src/ must, as its first include. CONFIGURE_DEPENDS makes
# the build look again when a header is added.
file(GLOB_RECURSE arena_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
  ${PROJECT_SOURCE_DIR}/src/*.h)
foreach(header ${arena_headers})
  get_filename_component(folder ${header} DIRECTORY)
  if(NOT header STREQUAL "${folder}/room.h")
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${header} includes REGEX "^#include ")
    set(first "")
    if(includes)
      list(GET includes 0 first)
    endif()
    if(NOT first STREQUAL "#include \"${folder}/room.h\"")
      message(FATAL_ERROR "src/${header} must include \"${folder}/room.h\" first, "
        "so that only the rooms that may use it reach it")
    endif()
  endif()
endforeach()
