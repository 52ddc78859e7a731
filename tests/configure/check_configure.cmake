# One configure of the project in a folder of its own, as on a machine that lacks a library,
# checked: whether it succeeds, that it says what to install, and that a part left out is not
# made.
#
#   cmake -DSOURCE=<source tree> -DWORK=<folder> -DSUCCEEDS=<ON|OFF> -DSAYS=<text>
#         [-DNOT_MADE=<folder in the build>] [-DENVIRONMENT=<NAME=VALUE>,...]
#         -P check_configure.cmake -- <configure argument>...
#
# SAYS is looked for in what configure prints, with each run of blanks and line ends read as one
# blank (CMake wraps its error messages). ENVIRONMENT is set for the configure alone.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/command_after_dashes.cmake)
zor_command_after_dashes(arguments)

string(REPLACE "," ";" environment "${ENVIRONMENT}")
foreach(entry IN LISTS environment)
    string(FIND "${entry}" "=" equals)
    string(SUBSTRING "${entry}" 0 ${equals} name)
    math(EXPR value_start "${equals} + 1")
    string(SUBSTRING "${entry}" ${value_start} -1 value)
    set(ENV{${name}} "${value}")
endforeach()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" ${arguments}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
string(REGEX REPLACE "[ \n]+" " " said "${output}")

set(failures)
if(SUCCEEDS AND NOT status EQUAL 0)
    string(APPEND failures "configure failed (${status})\n")
elseif(NOT SUCCEEDS AND status EQUAL 0)
    string(APPEND failures "configure succeeded\n")
endif()
string(FIND "${said}" "${SAYS}" at)
if(at EQUAL -1)
    string(APPEND failures "it did not say \"${SAYS}\"\n")
endif()
if(NOT_MADE AND EXISTS "${WORK}/${NOT_MADE}")
    string(APPEND failures "it made ${NOT_MADE}\n")
endif()
if(failures)
    message(FATAL_ERROR "cmake -S ${SOURCE} -B ${WORK} ${arguments}:\n${failures}--- it printed\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
