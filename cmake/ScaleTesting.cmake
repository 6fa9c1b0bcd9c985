# Runs a Qt test again at the screen scales a desktop offers (1.25, 1.5, 2); the test itself, run by
# suite_add_qtest, is the run at scale 1. Each scale is a run of its own, since Qt reads the scale once at start.
function(suite_add_scaled_runs target)
  foreach(scale 1.25 1.5 2)
    add_test(NAME ${target}_${scale} COMMAND ${target})
    set_tests_properties(${target}_${scale} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1;QT_SCALE_FACTOR=${scale}"
      ENVIRONMENT_MODIFICATION
        "QT_QPA_PLATFORMTHEME=unset:;QT_STYLE_OVERRIDE=unset:;QT_SCREEN_SCALE_FACTORS=unset:;QT_ENABLE_HIGHDPI_SCALING=unset:;QT_FONT_DPI=unset:;QT_IM_MODULE=unset:")
  endforeach()
endfunction()
