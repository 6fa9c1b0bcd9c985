# Unity builds for the trees of scripts/test (METER_UNITY_BUILD=ON): each target's sources are compiled as
# one file, so that the headers they share (Qt's and GoogleTest's above all) are read once a target instead
# of once a file. The code and its flags are the same; only the number of compiler runs falls. The tests
# run on the same grouping of files as the package's programs are built from. Developers' trees compile
# file by file.
#
# Files of one target share one translation unit, so two files of a target may not both define a name of
# their own (an anonymous namespace, a static function) that means different things. Such a file is
# compiled on its own instead (suite_unity_build_apart below); a new clash shows as a compile error in the
# unity trees only, naming both files.
option(METER_UNITY_BUILD "Compile each target's sources as one file (the trees of scripts/test)" OFF)

if(METER_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_MODE BATCH)
  if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)  # the whole target
  endif()
endif()

# suite_unity_build_apart(<folder> <files...>): the files (relative to <folder>, which is relative to the
# source root and holds the CMakeLists.txt that makes their target) are compiled on their own.
function(suite_unity_build_apart folder)
  if(NOT "${PROJECT_SOURCE_DIR}/${folder}" IN_LIST suite_folders)
    return()  # not in this tree (the benchmarks, in the sanitizer trees)
  endif()
  set(paths "")
  foreach(file IN LISTS ARGN)
    list(APPEND paths "${PROJECT_SOURCE_DIR}/${folder}/${file}")
  endforeach()
  set_source_files_properties(${paths} DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}"
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# <folder> and the folders below it that the build has added.
function(suite_folders_below folder result)
  set(folders "${folder}")
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    suite_folders_below("${subfolder}" below)
    list(APPEND folders ${below})
  endforeach()
  set(${result} ${folders} PARENT_SCOPE)
endfunction()

# The targets of <folder> and the folders below it.
function(suite_targets_below folder result)
  suite_folders_below("${folder}" folders)
  set(targets "")
  foreach(each IN LISTS folders)
    get_property(here DIRECTORY "${each}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${here})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Called once every folder has been added.
function(suite_unity_build_exceptions)
  if(NOT METER_UNITY_BUILD)
    return()
  endif()
  # Each dialog names its control table kControls (and kTemplate, its controls ID_...): the first dialog
  # of a target joins its unity file, the others are compiled apart.
  suite_folders_below("${PROJECT_SOURCE_DIR}" suite_folders)
  suite_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(dialogs 0)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}")
      if(NOT EXISTS "${source}")
        continue()  # generated later, by the build
      endif()
      file(STRINGS "${source}" tables REGEX "kControls\\[\\]")
      if(tables)
        math(EXPR dialogs "${dialogs} + 1")
        if(dialogs GREATER 1)
          set_source_files_properties("${source}" DIRECTORY "${folder}"
                                      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endforeach()

  suite_unity_build_apart(common atomic_file.cpp)                       # LastError(), as file_access.cpp
  suite_unity_build_apart(meter/link exact_speed.cpp                     # the kernel's termios, not libc's
                          port_display.cpp)                              # BY_ID_FOLDER
  suite_unity_build_apart(meter/afm sweep_analysis.cpp)                  # SECTION
  suite_unity_build_apart(meter/hexedit hex_search.cpp)                  # AddressText()
  suite_unity_build_apart(meter/programmer hex_text.cpp chip_check.cpp)  # CTRL_Z, Address()
  # Inlined into the file before it, a buffer's size is no longer known to fit snprintf's output.
  suite_unity_build_apart(meter/programmer buffer_file.cpp)
  suite_unity_build_apart(meter/cli scpi_session.cpp)                    # kCommands, VOLT_DECIMALS
  suite_unity_build_apart(benchmarks cli_child.cpp)                      # MillisecondsUntil()
  suite_unity_build_apart(tests/meter/control close_question_test.cpp)   # Kind
  suite_unity_build_apart(tests/meter/hexedit hex_finder_test.cpp hex_layout_test.cpp) # CW, CH
  suite_unity_build_apart(tests/meter/programmer hex_file_test.cpp       # kUntouched
                          chip_image_test.cpp)                           # Bytes()
  suite_unity_build_apart(tests/meter/scpi parameter_values_test.cpp)    # Case
  suite_unity_build_apart(tests/meter/production state_file_numbers_test.cpp # kSerial, Event()
                          database_numbers_test.cpp)
endfunction()
