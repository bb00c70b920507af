# Run by cpack after it has made the archive (CPACK_POST_BUILD_SCRIPTS): packs
# it anew with tools/repack_archive.py, so that two builds of the same commit
# give the same bytes, whatever their folder, time, user or umask. The files'
# time is SOURCE_DATE_EPOCH, which cmake/cpack-epoch.cmake has set to the
# time of the commit where it was not set.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  message(WARNING "Neither SOURCE_DATE_EPOCH nor a git commit: the archive keeps "
    "the files' own times and differs from build to build")
  return()
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', which is not "
    "a count of seconds since 1970")
endif()
if(NOT CPACK_ARENA_PYTHON)
  message(WARNING "Python 3 was not found: the archive is left as cpack made it, "
    "and differs from build to build")
  return()
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_ARENA_PYTHON}
    ${CPACK_ARENA_SOURCE_DIR}/tools/repack_archive.py ${archive} $ENV{SOURCE_DATE_EPOCH}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
