# The players' list of messages: README.htm's table and the DIAGNOSTICS of
# the manual pages, both made from docs/messages.txt by cmake/messages.awk
# when the build is configured (again whenever either file changes).
find_program(ZRV_AWK NAMES awk mawk gawk REQUIRED)
set(zrv_messages_table ${CMAKE_SOURCE_DIR}/docs/messages.txt)
set(zrv_messages_script ${CMAKE_SOURCE_DIR}/cmake/messages.awk)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${zrv_messages_table} ${zrv_messages_script})

# zrv_messages(VARIABLE html) or zrv_messages(VARIABLE man PROGRAM): the text
# into VARIABLE.
function(zrv_messages variable format)
  set(arguments -v format=${format})
  if(ARGC GREATER 2)
    list(APPEND arguments -v program=${ARGV2})
  endif()
  execute_process(
    COMMAND ${ZRV_AWK} ${arguments} -f ${zrv_messages_script} ${zrv_messages_table}
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The list of messages cannot be made:\n${error}")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
