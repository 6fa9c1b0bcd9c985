# Fuzz targets: one LLVMFuzzerTestOneInput per source file, with its seed inputs in corpus/ and every input
# that once failed in regressions/, both beside the CMakeLists.txt that adds it.
#
# suite_add_fuzzer(<name> SOURCE <file> INSTRUMENT <libraries...> [LIBS <libraries...>])
#   Normally <name>_replay runs every saved input through the target as the CTest test <name>_fuzz_inputs,
#   so the sanitized test run replays them. With -DMETER_FUZZ=ON (clang) it builds <name>_fuzzer for
#   libFuzzer instead, and the same test runs the saved inputs through that. The sources of the INSTRUMENT
#   libraries are compiled into the fuzzer so that libFuzzer sees their coverage; the libraries are still
#   linked for their usage requirements, and the linker takes none of their members whose symbols the
#   fuzzer's own copies already define.

if(METER_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "METER_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

function(suite_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "INSTRUMENT;LIBS" ${ARGN})
  set(inputs)
  foreach(folder corpus regressions)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    endif()
  endforeach()

  if(METER_FUZZ)
    set(target ${name}_fuzzer)
    set(library_sources)
    foreach(library ${ARG_INSTRUMENT})
      get_target_property(sources ${library} SOURCES)
      get_target_property(folder ${library} SOURCE_DIR)
      list(TRANSFORM sources PREPEND "${folder}/")
      list(APPEND library_sources ${sources})
    endforeach()
    add_executable(${target} ${ARG_SOURCE} ${library_sources})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_test(NAME ${name}_fuzz_inputs COMMAND ${target} -runs=0 ${inputs})
  else()
    set(target ${name}_replay)
    add_executable(${target} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/support/fuzz/replay_main.cpp)
    add_test(NAME ${name}_fuzz_inputs COMMAND ${target} ${inputs})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_INSTRUMENT} ${ARG_LIBS})
endfunction()
