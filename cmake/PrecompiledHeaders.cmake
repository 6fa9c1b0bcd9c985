# Precompiled headers for the trees of scripts/test (METER_PRECOMPILED_HEADERS=ON): a window file spends
# about half its compile time reading Qt's headers, a test file a good part of its time reading
# GoogleTest's. Every library and program that links Qt Widgets itself reads <QtWidgets> from one header,
# compiled once a tree; the test programs read theirs from two more, compiled with their flags. Off by
# default: a compiler cache finds fewer hits with precompiled headers, and a developer's tree is seldom
# built from scratch.
option(METER_PRECOMPILED_HEADERS "Precompile the headers most files read (the trees of scripts/test)" OFF)

# Called once every folder has been added; uses suite_targets_below from UnityBuild.cmake.
function(suite_precompile_headers)
  if(NOT METER_PRECOMPILED_HEADERS)
    return()
  endif()
  suite_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(first "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(folder ${target} SOURCE_DIR)
    string(FIND "${folder}/" "${PROJECT_SOURCE_DIR}/tests/" test_at)
    if(test_at EQUAL 0)
      # The test code has flags of its own, and its own headers (suite_test_headers in SuiteTesting.cmake).
      if("Qt6::Widgets" IN_LIST libraries AND TARGET suite_qt_test_headers
         AND NOT target STREQUAL "suite_qt_test_headers")
        target_precompile_headers(${target} REUSE_FROM suite_qt_test_headers)
      elseif("GTest::gtest" IN_LIST libraries AND TARGET suite_gtest_headers
             AND NOT target STREQUAL "suite_gtest_headers")
        # Position-independent, as those that link Qt are made by Qt's flags: the header must not differ.
        target_compile_options(${target} PRIVATE -fPIC)
        target_precompile_headers(${target} REUSE_FROM suite_gtest_headers)
      endif()
    elseif("Qt6::Widgets" IN_LIST libraries AND NOT METER_CORE_ONLY)
      if(first)
        target_precompile_headers(${target} REUSE_FROM ${first})
      else()
        target_precompile_headers(${target} PRIVATE <QtWidgets>)
        set(first ${target})
      endif()
    endif()
  endforeach()
endfunction()
