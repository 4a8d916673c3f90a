# The tests run under wine, and gtest_discover_tests runs each test program at build time, so the
# prefix must exist before the build: it lives in the build tree (WINEPREFIX from the preset),
# never in the home directory. tools/check_windows.sh also keeps one wineserver running throughout,
# which makes each start of a test program take 0.05 s instead of 0.6 s.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR OR NOT DEFINED ENV{WINEPREFIX})
  return()
endif()
# The registry files appear only once the wineserver saves them; the Windows folder at once.
if(NOT EXISTS $ENV{WINEPREFIX}/drive_c/windows)
  message(STATUS "Making the wine prefix $ENV{WINEPREFIX}")
  find_program(KORVAL_WINEBOOT wineboot REQUIRED)
  # Files, not pipes: wine's helper services inherit them and outlive wineboot, and a pipe would
  # keep this call waiting for them.
  execute_process(COMMAND ${KORVAL_WINEBOOT} -i INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  RESULT_VARIABLE wineboot_result)
  if(NOT wineboot_result EQUAL 0)
    message(FATAL_ERROR "wineboot -i failed (${wineboot_result}) for $ENV{WINEPREFIX}")
  endif()
endif()
