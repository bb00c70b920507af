# The hardening that Debian's dpkg-buildflags gives with hardening=+all, for
# every build of the game where the compiler has it: a stack protector, format
# checks, fortified C library calls in optimised builds, a position-independent
# executable, and relocations made read-only at start-up (relro, bindnow).
# The sanitizer and fuzz builds turn it off: their runtimes do this work.
option(ARENA_HARDENING "Build with the distribution's hardening flags" ON)

# Whether the compiler defines _FORTIFY_SOURCE by itself when optimising, as
# some distributions' compilers do; asked without the user's flags.
function(arena_compiler_fortifies result)
  include(CheckCXXSourceCompiles)
  set(CMAKE_CXX_FLAGS "")
  set(CMAKE_REQUIRED_FLAGS -O2)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("
    #ifdef _FORTIFY_SOURCE
    #error defined by the compiler
    #endif
    int main() { return 0; }" ARENA_COMPILER_LEAVES_FORTIFY_UNSET)
  if(ARENA_COMPILER_LEAVES_FORTIFY_UNSET)
    set(${result} OFF PARENT_SCOPE)
  else()
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

# Fortified calls need the optimiser (a debug build would only warn), so
# level 2 goes to the optimised builds, unless a level is set already: by the
# user's flags (distributions pass -D_FORTIFY_SOURCE=2 or 3 in CPPFLAGS, which
# reach CMake in CXXFLAGS) or by the compiler. That level stands. Nothing is
# added then, not even a -U: it would come after the user's flags on the
# compile line and overrule them.
function(arena_fortify)
  arena_compiler_fortifies(by_compiler)
  if(by_compiler)
    return()
  endif()
  set(configs "")
  foreach(config Release RelWithDebInfo MinSizeRel)
    string(TOUPPER ${config} upper)
    # -D, -U or -Wp,-D: any mention is the user's choice.
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" MATCHES "_FORTIFY_SOURCE")
      list(APPEND configs ${config})
    endif()
  endforeach()
  if(configs)
    string(REPLACE ";" "," configs "${configs}")
    add_compile_definitions($<$<CONFIG:${configs}>:_FORTIFY_SOURCE=2>)
  endif()
endfunction()

if(ARENA_HARDENING AND NOT WIN32 AND NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  arena_fortify()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
