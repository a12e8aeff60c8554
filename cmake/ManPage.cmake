# Writes OUT.gz, the manual page of PROGRAM made by help2man from its --help and --version.
# For a program whose --help lists "Commands:", every command's own --help becomes a
# subsection of COMMANDS. Run in script mode:
#   cmake -DPROGRAM=path -DNAME=name -DWHAT="one-line description" -DHELP2MAN=path -DGZIP=path
#         -DOUT=path/name.1 -P ManPage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE _help RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${_rc})")
endif()

set(_include ${OUT}.h2m)
set(_text "[SEE ALSO]\n")
if(NAME STREQUAL "lumbo-course")
  string(APPEND _text ".BR lumboplayer (1)\n")
else()
  string(APPEND _text ".BR lumbo-course (1)\n")
endif()

string(FIND "${_help}" "\nCommands:\n" _at)
if(_at GREATER -1)
  math(EXPR _at "${_at} + 11")
  string(SUBSTRING "${_help}" ${_at} -1 _list)
  string(REGEX REPLACE "\n\n.*" "" _list "${_list}")
  string(REPLACE "\n" ";" _lines "${_list}")
  string(APPEND _text "[COMMANDS]\n")
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "^  ([a-z][a-z-]*) ")
      continue()
    endif()
    set(_name ${CMAKE_MATCH_1})
    execute_process(COMMAND ${PROGRAM} ${_name} --help OUTPUT_VARIABLE _sub RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${_name} --help failed (${_rc})")
    endif()
    # Plain text inside a no-fill block: backslashes and leading dots must not act as requests,
    # and dashes are the ASCII ones of the options.
    string(REPLACE "\\" "\\e" _sub "${_sub}")
    string(REPLACE "-" "\\-" _sub "${_sub}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" _sub "${_sub}")
    string(APPEND _text ".SS \"${NAME} ${_name}\"\n.nf\n${_sub}.fi\n")
  endforeach()
endif()
file(WRITE ${_include} "${_text}")

execute_process(COMMAND ${HELP2MAN} --no-info --section=1 "--name=${WHAT}"
                        --include=${_include} --output=${OUT} ${PROGRAM}
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
execute_process(COMMAND ${GZIP} -9nf ${OUT} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUT}")
endif()
