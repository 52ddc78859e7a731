# Readies the wine prefix that the tests of a cross build run in; CTest runs this before the
# tests (CTestCustom.cmake, written by the top CMakeLists.txt).
#
# - The prefix is made when it is missing, so that no test meets wine's first-start messages.
# - Its server is started to stay for a while after its last program, together with wine's
#   system programs, all with their output away from the tests'. Otherwise the first program of
#   each burst starts them, they keep that program's output pipes open until they leave, and
#   CTest waits seconds for every such test and for every listing of a program's tests.
#
#   cmake -DPREFIX=<dir> -DWINEARCH=<win64|win32> "-DWINE=<wine command line>" -DWINESERVER=<wineserver>
#         -P wine_session.cmake

cmake_minimum_required(VERSION 3.25)

separate_arguments(wine UNIX_COMMAND "${WINE}")
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} "${WINEARCH}")
set(ENV{WINEDEBUG} "-all")
set(detached INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)

if(NOT EXISTS "${PREFIX}/system.reg")
    execute_process(COMMAND ${wine} wineboot --init ${detached} RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "wine cannot make the prefix ${PREFIX}")
    endif()
    execute_process(COMMAND "${WINESERVER}" --wait ${detached}) # the prefix is written out
endif()
# A server that runs already (from a test run just before) is kept.
execute_process(COMMAND "${WINESERVER}" --persistent=30 ${detached})
execute_process(COMMAND ${wine} cmd /c exit ${detached} RESULT_VARIABLE started)
if(NOT started EQUAL 0)
    message(FATAL_ERROR "wine cannot run programs in the prefix ${PREFIX}")
endif()
