# Read by cpack before it makes an archive (CPACK_PROJECT_CONFIG_FILE): the
# time that the archive's files carry, SOURCE_DATE_EPOCH where it is set
# (an empty one is taken as not set), else the time of the commit, put into
# cpack's own environment, so that what cpack runs reads it too (the strip
# of arena.exe stamps its header with it) and cmake/repack.cmake stamps the
# files with it. The commit is the source's own only where the source folder
# is the top of its repository: a source unpacked inside another repository
# (a tarball in someone's home, say) is not that repository's commit.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_ARENA_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE arena_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE arena_git)
  if(arena_git EQUAL 0 AND NOT arena_top STREQUAL "")
    file(REAL_PATH ${arena_top} arena_top)
    file(REAL_PATH ${CPACK_ARENA_SOURCE_DIR} arena_source)
    if(arena_top STREQUAL arena_source)
      execute_process(COMMAND git -C ${CPACK_ARENA_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE arena_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE arena_git)
      if(arena_git EQUAL 0 AND NOT arena_epoch STREQUAL "")
        set(ENV{SOURCE_DATE_EPOCH} ${arena_epoch})
      endif()
    endif()
  endif()
endif()
