# A release archive, checked the way a user meets it: unpacked into an empty folder, it must
# hold the package folder zor/ with exactly the files of the package (nothing the host provides,
# such as its library), its README must list every object, a Windows plug-in must import only the host's library and system DLLs,
# and the runner, loading the plug-in from the unpacked folder, must play a note and find the
# reference page up to date: no "Updating Reference Page" line, and the page untouched.
#
#   cmake -DARCHIVE=<archive> -DWORK=<folder> -DOBJECTS=<class>,<class>... -DPLUGIN_SUFFIX=<ext>
#         [-DBESIDE=<file>,<file>...] [-DOBJDUMP=<objdump>]
#         [-DPD_PACKAGE=<folder> -DPD_OBJECTS=<class>,<class>... -DPD=<pd>]
#         -P check_archive.cmake -- <runner>
#
# OBJECTS are the classes the build made with kelm_add_object: each has its plug-in and its
# page in the archive and a line in its README. BESIDE are the other files the archive holds
# beside zor/ (the plug-ins of other standards), relative to its top.
#
# OBJDUMP is given for Windows plug-ins. The runner is a command line (a cross build's runs
# under its emulator). WORK is emptied first.
#
# PD_PACKAGE is given where the archive holds the Pd package folder, relative to its top: its
# README must list every object of PD_OBJECTS, the classes made Pd externals, and it must play
# in Debian's Pd, the program PD (pd_package_check.cmake); without pd, the check says so and
# leaves that out.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/command_after_dashes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/folder_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package_readme_check.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pd_package_check.cmake)
zor_command_after_dashes(runner)
if(NOT runner OR NOT EXISTS "${ARCHIVE}")
    message(FATAL_ERROR "check_archive.cmake: needs an archive (${ARCHIVE}) and a runner after --")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ARCHIVE}" WORKING_DIRECTORY "${WORK}/unpacked"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${ARCHIVE}")
endif()

set(package "${WORK}/unpacked/zor")
string(REPLACE "," ";" objects "${OBJECTS}")
set(wanted zor/LICENSE zor/README zor/examples/chords.mid
    zor/examples/legato_modes.txt zor/examples/novelocity.txt zor/examples/overlap.txt
    zor/examples/priorities.txt)
foreach(object IN LISTS objects)
    list(APPEND wanted zor/docs/${object}.orvelref.xml zor/externals/${object}${PLUGIN_SUFFIX})
endforeach()
string(REPLACE "," ";" beside "${BESIDE}")
list(APPEND wanted ${beside})
set(failures)
zor_check_files("${WORK}/unpacked" "${wanted}" failures "${ARCHIVE}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()

if(OBJDUMP)
    foreach(object IN LISTS objects)
        execute_process(COMMAND ${CMAKE_COMMAND} -DPLUGIN=${package}/externals/${object}${PLUGIN_SUFFIX}
            -DOBJDUMP=${OBJDUMP} -P ${CMAKE_CURRENT_LIST_DIR}/../plugin/check_imports.cmake RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "the plug-in ${object} in ${ARCHIVE} imports what it may not")
        endif()
    endforeach()
endif()

# One note through both objects: solokey's velocity shaped by the curve.
file(WRITE "${WORK}/one_note.txt" "new k zor.solokey\nnew v zor.velocurve @curve 0.5\nconnect k 1 v 0\n"
    "send k 1 int 100\nsend k 0 int 60\n")
set(pages_before)
foreach(object IN LISTS objects)
    file(TIMESTAMP "${package}/docs/${object}.orvelref.xml" page_time "%Y-%m-%dT%H:%M:%S" UTC)
    list(APPEND pages_before ${page_time})
endforeach()
execute_process(COMMAND ${runner} --path "${package}/externals" -
    INPUT_FILE "${WORK}/one_note.txt"
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status)
string(REPLACE "\r" "" stdout "${stdout}")
set(pages_after)
foreach(object IN LISTS objects)
    file(TIMESTAMP "${package}/docs/${object}.orvelref.xml" page_time "%Y-%m-%dT%H:%M:%S" UTC)
    list(APPEND pages_after ${page_time})
endforeach()

zor_check_package_readme("${package}/README" "${objects}" failures)
if(NOT status EQUAL 0)
    string(APPEND failures "exit status ${status}\n")
endif()
if(NOT stdout STREQUAL "out k 1 100\nout v 0 113\nout k 0 60\n")
    string(APPEND failures "standard output:\n${stdout}--- expected the note's velocity, shaped, and number only\n")
endif()
if(NOT stderr STREQUAL "")
    string(APPEND failures "standard error:\n${stderr}\n")
endif()
if(NOT pages_after STREQUAL pages_before)
    string(APPEND failures "a reference page was rewritten (${objects}: ${pages_before}, now ${pages_after})\n")
endif()
if(PD_PACKAGE)
    string(REPLACE "," ";" pd_objects "${PD_OBJECTS}")
    zor_check_package_readme("${WORK}/unpacked/${PD_PACKAGE}/README" "${pd_objects}" failures)
    if(PD)
        zor_check_pd_package("${PD}" "${WORK}/unpacked/${PD_PACKAGE}" "${WORK}/pd" failures)
    else()
        message(STATUS "${ARCHIVE}: the Pd package is not played: pd not found: install Debian's package puredata-core")
    endif()
endif()
if(failures)
    message(FATAL_ERROR "the package of ${ARCHIVE}, played from ${package}:\n${failures}")
endif()
if(PD_PACKAGE AND PD)
    message(STATUS "${ARCHIVE}: the unpacked package plays a note and keeps its pages; its Pd package plays in Pd")
else()
    message(STATUS "${ARCHIVE}: the unpacked package plays a note and keeps its pages")
endif()
