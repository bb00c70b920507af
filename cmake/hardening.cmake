# The hardening that Debian's dpkg-buildflags gives with hardening=+all, for
# every build of the game where the compiler has it: a stack protector, format
# checks, fortified C library calls in optimised builds, a position-independent
# executable, and relocations made read-only at start-up (relro, bindnow).
# The sanitizer and fuzz builds turn it off: their runtimes do this work.
option(ARENA_HARDENING "Build with the distribution's hardening flags" ON)
if(ARENA_HARDENING AND NOT WIN32 AND NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortified calls need the optimiser; a debug build would only warn.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
