# The Windows build's end-to-end tests, included by CMakeLists.txt for a
# Windows build: plaxel.exe under wine (the toolchain's emulator) in the same
# tmux panes as on Linux, with the Linux build of the same sources writing
# the sample databases and checking what a repair changed. Run them through
# tests/windows/run.sh (make test-windows), which gives wine its own prefix.
set(PLAXEL_HOST_BUILD_DIR "" CACHE PATH
    "A Linux build of these sources, whose plaxel-sample, plaxel-db and plaxel the Windows end-to-end tests use")
if(NOT PLAXEL_HOST_BUILD_DIR)
  message(STATUS "PLAXEL_HOST_BUILD_DIR not set: no end-to-end tests for the Windows build")
  return()
endif()

# The Linux scripts that hold for Windows as they are; the others stay
# Linux-only for what they drive:
#   test_command_line      plaxel-db and plaxel-sample writing LF line ends
#                          (on Windows they write CRLF), setsid, /dev/full
#   test_exit_status       SIGTERM in a pass (wine ends a Windows program at
#                          once on SIGTERM; test_windows_exit_status has the
#                          rest)
#   test_file_size_limit   covered by test_windows_file_size_limit
#   test_no_tty            isatty and TERM (test_windows_console has the
#                          console's refusal)
#   test_signals           SIGTERM and SIGHUP, which Windows does not have
#   test_small_terminal    a window resized while the program runs, which
#                          wine's console does not follow
#   test_special_files     FIFOs and devices of the host
set(PLAXEL_WINDOWS_E2E_TESTS
    tests/e2e/test_banner.sh
    tests/e2e/test_county.sh
    tests/e2e/test_directory.sh
    tests/e2e/test_move.sh
    tests/e2e/test_repairs_flow.sh
    tests/e2e/test_second_program.sh)
file(GLOB PLAXEL_WINDOWS_ONLY_E2E_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/windows/test_*.sh)
foreach(e2e_test ${PLAXEL_WINDOWS_E2E_TESTS} ${PLAXEL_WINDOWS_ONLY_E2E_TESTS})
  get_filename_component(e2e_test ${e2e_test} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  get_filename_component(e2e_name ${e2e_test} NAME_WE)
  add_test(NAME e2e.${e2e_name}
           COMMAND bash ${e2e_test} $<TARGET_FILE:plaxel> ${PLAXEL_HOST_BUILD_DIR}/plaxel-sample)
  set_tests_properties(e2e.${e2e_name} PROPERTIES LABELS e2e TIMEOUT 120
                                                  ENVIRONMENT E2E_RUNNER=${CMAKE_CROSSCOMPILING_EMULATOR})
endforeach()
