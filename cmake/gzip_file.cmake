# Compresses IN into OUT as Debian compresses manual pages and documents:
# gzip -9n, so that no file name or time stamp goes into the result and the
# same text always gives the same bytes.
#   cmake -DGZIP=... -DIN=... -DOUT=... -P gzip_file.cmake
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip ${IN} failed: ${result}")
endif()
