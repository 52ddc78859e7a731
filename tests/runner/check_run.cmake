# One run of orvel-host, checked: its exit status and, when EXPECTED names a file base, its
# standard output against <base>.expected and its standard error against <base>.stderr (a
# missing file expects nothing). The plug-in's note that it rewrote its reference page is
# dropped first: whether a run writes the page depends on the runs before it.
#
#   cmake -DSTATUS=<n> [-DEXPECTED=<base>] [-DINPUT=<file>] [-DPLUGIN_SUFFIX=<ext>]
#         [-DEXTERNALS_DIR=<dir>] [-DTEST_PLUGIN_DIR=<dir>] -P check_run.cmake -- <runner> [ARG...]
#
# INPUT is fed to standard input. PLUGIN_SUFFIX, the plug-in file extension, stands for
# @PLUGIN_SUFFIX@ in the expected texts, and the search folders the runner names, the build's
# externals folder and the host tests' plug-in folder, for @EXTERNALS_DIR@ and
# @TEST_PLUGIN_DIR@. The runner runs without ORVEL_PATH, so that its search is the build's own.
# What the runner prints is compared as text: the CR LF line ends of Windows programs come back
# as LF.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/command_after_dashes.cmake)
zor_command_after_dashes(command)
if(NOT command)
    message(FATAL_ERROR "check_run.cmake: no command after --")
endif()

set(input)
if(DEFINED INPUT)
    set(input INPUT_FILE "${INPUT}")
endif()
unset(ENV{ORVEL_PATH})
execute_process(COMMAND ${command} ${input}
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status)
string(REPLACE "Updating Reference Page for class zor.solokey\n" "" stdout "${stdout}")

set(failures)
if(NOT status STREQUAL STATUS)
    string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()
if(DEFINED EXPECTED)
    foreach(stream stdout stderr)
        set(file "${EXPECTED}.expected")
        if(stream STREQUAL "stderr")
            set(file "${EXPECTED}.stderr")
        endif()
        set(wanted "")
        if(EXISTS "${file}")
            file(READ "${file}" wanted)
        endif()
        foreach(placeholder PLUGIN_SUFFIX EXTERNALS_DIR TEST_PLUGIN_DIR)
            string(REPLACE "@${placeholder}@" "${${placeholder}}" wanted "${wanted}")
        endforeach()
        if(NOT "${${stream}}" STREQUAL "${wanted}")
            string(APPEND failures "${stream} differs from ${file}:\n--- got\n${${stream}}--- expected\n${wanted}---\n")
        endif()
    endforeach()
endif()
if(failures)
    message(FATAL_ERROR "${command}\n${failures}")
endif()
