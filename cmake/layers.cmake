# Keeps the rooms apart: a file of one room that includes a header of a room
# it must not reach stops the build, naming the file and the line.
#
# In a CMakeLists: arena_keep_out(src/game FORBIDDEN terminal text) checks
# every .h and .cpp in src/game at every build that touches one of them. A
# room's check reads its own files only: a folder inside it is a room of its
# own, with a check of its own.
# As a script: cmake -DROOM=src/game -DFORBIDDEN=terminal,text -P layers.cmake,
# with -DSTAMP=file to write that file (and its folder) once the room is clean.

function(arena_check_room room forbidden)
  file(GLOB files ${room}/*.h ${room}/*.cpp)
  set(crossings "")
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      foreach(other ${forbidden})
        if(line MATCHES "[\"<]${other}/")
          string(APPEND crossings "\n  ${file}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(crossings)
    message(FATAL_ERROR "${room} must not include from ${forbidden}:${crossings}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" forbidden "${FORBIDDEN}")
  arena_check_room(${ROOM} "${forbidden}")
  if(DEFINED STAMP)
    # file(WRITE) makes the folder too: Make, unlike Ninja, makes none for an output.
    file(WRITE ${STAMP} "")
  endif()
  return()
endif()

function(arena_keep_out room)
  cmake_parse_arguments(PARSE_ARGV 1 keep "" "" FORBIDDEN)
  arena_check_room(${PROJECT_SOURCE_DIR}/${room} "${keep_FORBIDDEN}")
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${room}/*.h
    ${PROJECT_SOURCE_DIR}/${room}/*.cpp)
  string(MAKE_C_IDENTIFIER ${room} name)
  string(REPLACE ";" "," forbidden "${keep_FORBIDDEN}")
  set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${PROJECT_SOURCE_DIR}/${room}
      -DFORBIDDEN=${forbidden} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
    COMMENT "Checking that ${room} keeps out of ${keep_FORBIDDEN}")
  add_custom_target(arena_layers_${name} ALL DEPENDS ${stamp})
endfunction()
