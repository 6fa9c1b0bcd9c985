# Fails when a source file reaches upwards through the layers: a page, the wire protocol, the link, the
# settings or a tool including the main window's folder, or window-free code including Qt.
# Run as: cmake -DSOURCE_ROOT=<checkout> -P check_layers.cmake

set(failures "")

function(check_files pattern_list regex what)
  foreach(pattern IN LISTS pattern_list)
    file(GLOB_RECURSE files "${SOURCE_ROOT}/${pattern}")
    foreach(file IN LISTS files)
      file(STRINGS "${file}" hits REGEX "${regex}")
      if(hits)
        file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${file}")
        list(APPEND failures "${shown}: ${what}: ${hits}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(below_control
  meter/afm/*.h meter/afm/*.cpp meter/counter/*.h meter/counter/*.cpp meter/programmer/*.h meter/programmer/*.cpp
  meter/hexedit/*.h meter/hexedit/*.cpp meter/protocol/*.h meter/protocol/*.cpp meter/link/*.h meter/link/*.cpp
  meter/settings/*.h meter/settings/*.cpp tools/*.h tools/*.cpp catalogue/*.h catalogue/*.cpp common/*.h common/*.cpp)
check_files("${below_control}" "#include \"(meter/)?control/" "reaches up into the main window's folder")

set(window_free
  meter/afm/*.h meter/afm/*.cpp meter/counter/*.h meter/counter/*.cpp meter/programmer/*.h meter/programmer/*.cpp
  meter/hexedit/*.h meter/hexedit/*.cpp meter/protocol/*.h meter/protocol/*.cpp meter/link/*.h meter/link/*.cpp
  meter/settings/*.h meter/settings/*.cpp meter/control/*.h meter/control/*.cpp meter/session/*.h
  meter/session/*.cpp catalogue/*.h catalogue/*.cpp korvel/core/*.h korvel/core/*.cpp tools/instrument-sim/*.h tools/instrument-sim/*.cpp)
# GLOB_RECURSE also finds the ui/ folders below these; they may use Qt.
foreach(pattern IN LISTS window_free)
  file(GLOB_RECURSE files "${SOURCE_ROOT}/${pattern}")
  foreach(file IN LISTS files)
    if(file MATCHES "/ui/")
      continue()
    endif()
    file(STRINGS "${file}" hits REGEX "#include <Q")
    if(hits)
      file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${file}")
      list(APPEND failures "${shown}: window-free code includes Qt: ${hits}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "layers hold")
