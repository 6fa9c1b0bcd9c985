# Test helpers shared by every folder under tests/; tests/support holds headers every test may use.
#
# suite_add_gtest(<target> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
#   A GoogleTest executable whose cases are registered with CTest one by one.
# suite_add_qtest(<target> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [SCALES <factors...>])
#   A Qt Test executable run under the offscreen platform; with SCALES, once at each screen scale factor
#   (QT_SCALE_FACTOR), as the tests <target>_scale_<factor>.
#
# Label `tsan` marks the tests of threaded code, which also run under the thread sanitizer; the target
# `tsan-tests` builds just their programs, so that the thread-sanitizer tree compiles nothing else
# (cmake --build <tree> --target tsan-tests && ctest -L tsan).

add_custom_target(tsan-tests)

function(suite_register_labels target)
  if("tsan" IN_LIST ARGN)
    add_dependencies(tsan-tests ${target})
  endif()
endfunction()

function(suite_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_LIST ${target}_cases)
  if(ARG_LABELS)
    # gtest_discover_tests(PROPERTIES LABELS ...) keeps only the first of several labels, so the cases are
    # labelled by a script that CTest reads after the list of cases that discovery wrote.
    set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${label_script}"
      "if(DEFINED ${target}_cases)\n"
      "  set_tests_properties(\${${target}_cases} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
  endif()
  suite_register_labels(${target} ${ARG_LABELS})
endfunction()

# With METER_PRECOMPILED_HEADERS, Qt's widget headers are precompiled once with the test code's flags for
# the window tests (cmake/PrecompiledHeaders.cmake gives the header to them). Qt Test gives each test
# program its folders as macros, which a shared precompiled header may not differ in, so the header is made
# by a library of its own that leaves Qt Test out; the first window test creates it, in a folder of the
# tests, whose flags it takes.
function(suite_qt_test_headers)
  if(NOT METER_PRECOMPILED_HEADERS OR TARGET suite_qt_test_headers)
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/suite_qt_test_headers.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled header of the window tests.\n")
  add_library(suite_qt_test_headers OBJECT "${source}")
  target_link_libraries(suite_qt_test_headers PRIVATE Qt6::Widgets)
  target_precompile_headers(suite_qt_test_headers PRIVATE <QtWidgets>)
endfunction()

function(suite_add_qtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;SCALES" ${ARGN})
  suite_qt_test_headers()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  # The same windows with a display or without one: the offscreen platform, kept from opening the
  # display for OpenGL, and none of the theme, style, scaling or input-method choices a desktop session
  # puts in the environment. A test run at a scale factor sets that factor itself.
  set(desktop_choices QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
      QT_FONT_DPI QT_IM_MODULE)
  set(unset_choices "")
  foreach(variable IN LISTS desktop_choices)
    list(APPEND unset_choices "${variable}=unset:")
  endforeach()
  if(ARG_SCALES)
    foreach(scale IN LISTS ARG_SCALES)
      add_test(NAME ${target}_scale_${scale} COMMAND ${target})
      set_tests_properties(${target}_scale_${scale} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1;QT_SCALE_FACTOR=${scale}"
        ENVIRONMENT_MODIFICATION "${unset_choices}"
        LABELS "${ARG_LABELS}")
    endforeach()
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1"
      ENVIRONMENT_MODIFICATION "QT_SCALE_FACTOR=unset:;${unset_choices}"
      LABELS "${ARG_LABELS}")
  endif()
  suite_register_labels(${target} ${ARG_LABELS})
endfunction()
