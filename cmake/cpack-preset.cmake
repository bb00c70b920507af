# What "cpack --preset NAME" reads: the configuration that the configure step
# wrote into the preset's build folder, or, where there is none yet, a line
# that says what to run first (CPack alone would say only "CPack project name
# not specified"). CPack reads this in the build folder when there is one,
# and in the source folder otherwise.
file(REAL_PATH . arena_folder)
if(EXISTS ${arena_folder}/CPackConfig.cmake)
  include(${arena_folder}/CPackConfig.cmake)
elseif(EXISTS ${arena_folder}/CMakePresets.json)
  message(FATAL_ERROR "Nothing to package yet: build the preset first, with "
    "cmake --workflow --preset NAME (default, windows or web), then run "
    "cpack --preset NAME again.")
else()
  get_filename_component(arena_preset ${arena_folder} NAME)
  message(FATAL_ERROR "Nothing to package yet in ${arena_folder}: build it first, with "
    "cmake --workflow --preset ${arena_preset}, then run cpack --preset ${arena_preset} again.")
endif()
