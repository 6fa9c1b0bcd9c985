# The hardening that Debian's dpkg-buildflags gives a package, for every build without a sanitizer (the
# plain build the package is made from, the demo's build): checked string and memory functions, stack
# protection, format-string checks, control-flow protection where the compiler has it, position-independent
# executables, and relocations that are resolved at start-up and then made read-only. The sanitizer builds go
# without: their own instrumentation does these checks better, and fortified calls would hide overflows from
# it.

if(METER_SANITIZE OR METER_TSAN OR METER_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Position-independent executables, as Debian's compiler makes them anyway, said outright for a compiler
# that does not. -fPIE rather than CMake's POSITION_INDEPENDENT_CODE, which compiles the static libraries
# with -fPIC: that would let their functions be replaced at load time and so keep them from being inlined.
add_compile_options(-fPIE)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
# glibc checks the calls only in optimised code, and warns in a build without optimisation.
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
check_cxx_compiler_flag(-fcf-protection METER_HAVE_CF_PROTECTION)
if(METER_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
