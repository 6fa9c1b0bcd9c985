# Precompiled Qt headers for the ASan tree of scripts/test (METER_PRECOMPILED_HEADERS=ON): a window file
# spends about half its compile time reading Qt's headers. Every library and program that links Qt Widgets
# itself reads <QtWidgets> from one precompiled header, made once a tree; the window tests read it from
# another, made with their flags. Off by default: a compiler cache finds fewer hits with precompiled
# headers, and a developer's tree is seldom built from scratch. Measured on scripts/test's trees, built as
# unity builds: the ASan tree compiles 9 % faster; the plain tree, with fewer and larger window files, 8 %
# slower (making the header costs more than it saves), and GoogleTest's headers precompiled for the other
# tests saved 1 %: neither is used.
option(METER_PRECOMPILED_HEADERS "Precompile Qt's widget headers once a tree (scripts/test's ASan tree)" OFF)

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
      # The test code has flags of its own, and its own header (suite_qt_test_headers, SuiteTesting.cmake).
      if("Qt6::Widgets" IN_LIST libraries AND TARGET suite_qt_test_headers)
        target_precompile_headers(${target} REUSE_FROM suite_qt_test_headers)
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
