# The Windows build's tests beyond those GoogleTest lists, included by
# CMakeLists.txt for a Windows build. Run them through tests/windows/run.sh
# (make test-windows), which gives wine its own prefix.

# The take-back of a write refused part-way: the unit test under a file-size
# limit of 1 KiB, which wine holds the test program to (SIGXFSZ ignored, so
# that the write is refused instead of the program ended).
set(PLAXEL_LIMITED_TEST Win32FileSystemTest.AWriteRefusedPartWayIsTakenBackWholly)
add_test(NAME ${PLAXEL_LIMITED_TEST}.UnderAFileSizeLimit
         COMMAND bash -c "trap '' XFSZ; ulimit -f 1; exec \"$@\"" limited
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:plaxel_unit_tests>
                 --gtest_filter=${PLAXEL_LIMITED_TEST})
set_tests_properties(${PLAXEL_LIMITED_TEST}.UnderAFileSizeLimit PROPERTIES
                     LABELS unit TIMEOUT 300 ENVIRONMENT PLAXEL_FILE_SIZE_LIMIT=1024)

# The end-to-end tests: plaxel.exe under wine (the toolchain's emulator) in
# the same tmux panes as on Linux, with the Linux build of the same sources
# writing the sample databases and checking what a repair changed.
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
#                          rest, with Ctrl+C in a pass)
#   test_no_tty            isatty and TERM (test_windows_console has the
#                          console's refusal)
#   test_signals           SIGTERM and SIGHUP, which no Windows program gets:
#                          wine ends the program at once itself (SIGINT is
#                          in test_windows_exit_status)
#   test_small_terminal    a window resized while the program runs, which
#                          wine's console does not follow (the notice at the
#                          start is in test_windows_console)
#   test_suspend_and_interrupt  Ctrl+Z, which stops wine, not the program
#   test_typed_characters  LC_ALL=C, which Windows has no notion of (the
#                          combining mark is in test_windows_console)
#   test_unwritable_files  another user's permissions (test_windows_
#                          unwritable_files has the read-only attribute)
# test_special_files runs: its FIFO and link to a device are refused by the
# Win32 file system as they are by the POSIX one (the SIGTERM that ends its
# first recovery ends wine at once).
set(PLAXEL_WINDOWS_E2E_TESTS
    tests/e2e/test_banner.sh
    tests/e2e/test_blank_words.sh
    tests/e2e/test_county.sh
    tests/e2e/test_dangling_levels.sh
    tests/e2e/test_directory.sh
    tests/e2e/test_escape_sequences.sh
    tests/e2e/test_file_size_limit.sh
    tests/e2e/test_move.sh
    tests/e2e/test_repairs_flow.sh
    tests/e2e/test_second_program.sh
    tests/e2e/test_special_files.sh)
file(GLOB PLAXEL_WINDOWS_ONLY_E2E_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/windows/test_*.sh)
foreach(e2e_test ${PLAXEL_WINDOWS_E2E_TESTS} ${PLAXEL_WINDOWS_ONLY_E2E_TESTS})
  get_filename_component(e2e_test ${e2e_test} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  get_filename_component(e2e_name ${e2e_test} NAME_WE)
  add_test(NAME e2e.${e2e_name}
           COMMAND bash ${e2e_test} $<TARGET_FILE:plaxel> ${PLAXEL_HOST_BUILD_DIR}/plaxel-sample)
  set_tests_properties(
    e2e.${e2e_name}
    PROPERTIES LABELS e2e TIMEOUT 120
               ENVIRONMENT "E2E_RUNNER=${CMAKE_CROSSCOMPILING_EMULATOR};E2E_BATCH_RUNNER=${PLAXEL_WINE_BATCH_RUNNER}")
endforeach()
