# The runner and the package installed under one prefix work with the build tree gone: the
# runner finds the package beside it, its host library beside it, and nothing in the build.
#
# Both are installed from the build into a fresh folder outside the build tree. Each run of the
# installed runner then happens in a mount namespace of its own in which the build tree is an
# empty folder, so for that process alone it is gone; the tree stays as it is for everything
# else, tests running beside this one included. The package's
# README must list the objects the build made (OBJECTS), and the runner must:
# - play an example of the installed package as the build's runner plays it, without rewriting
#   the installed reference page;
# - for a class that is nowhere, name the folders it searched: those of ORVEL_PATH (a package
#   there standing for its externals folder) and the package beside it, once, and no folder of
#   the build.
#
#   cmake -DBUILD=<build tree> -DRUNNER=<the build's runner>
#         -DOBJECTS=<class>,<class>... -DPLUGIN_SUFFIX=<ext> [-DREQUIRED=ON] -P check_install.cmake
#
# Without a way to hide the tree (the system refuses mount namespaces to this user) the check
# says it skipped and why, unless REQUIRED is on.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/folder_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package_readme_check.cmake)

find_program(unshare unshare)
set(hide_build "${unshare}" --user --map-root-user --mount
    sh -c [[mount -t tmpfs tmpfs "$1" && shift && exec "$@"]] hide "${BUILD}")
execute_process(COMMAND ${hide_build} true RESULT_VARIABLE hidden ERROR_VARIABLE why OUTPUT_QUIET)
if(NOT unshare OR NOT hidden EQUAL 0)
    set(reason "cannot hide the build tree from the installed runner: unshare ${why}")
    if(REQUIRED)
        message(FATAL_ERROR "${reason}")
    endif()
    message("check_install.cmake: Skipped\n${reason}")
    return()
endif()

zor_fresh_folder(prefix zor-install-check)
foreach(component runner package)
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component ${component}
        OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(REMOVE_RECURSE "${prefix}")
        message(FATAL_ERROR "cannot install the component ${component} of ${BUILD} into ${prefix}")
    endif()
endforeach()

set(failures)
string(REPLACE "," ";" objects "${OBJECTS}")
zor_check_package_readme("${prefix}/zor/README" "${objects}" failures)
unset(ENV{ORVEL_PATH})
set(example "${prefix}/zor/examples/overlap.txt")
set(page "${prefix}/zor/docs/zor.solokey.orvelref.xml")
file(TIMESTAMP "${page}" page_before "%s" UTC)
execute_process(COMMAND "${RUNNER}" "${example}" OUTPUT_VARIABLE wanted)
string(REPLACE "Updating Reference Page for class zor.solokey\n" "" wanted "${wanted}")
execute_process(COMMAND ${hide_build} "${prefix}/bin/orvel-host" "${example}"
    OUTPUT_VARIABLE played ERROR_VARIABLE played_errors RESULT_VARIABLE status)
file(TIMESTAMP "${page}" page_after "%s" UTC)
if(NOT status EQUAL 0 OR NOT played STREQUAL wanted OR NOT played_errors STREQUAL "")
    string(APPEND failures "playing ${example}: exit status ${status}, standard output\n${played}"
        "--- expected, as the build's runner plays it\n${wanted}--- standard error\n${played_errors}---\n")
endif()
if(NOT page_after STREQUAL page_before)
    string(APPEND failures "the installed reference page ${page} was rewritten\n")
endif()

set(ENV{ORVEL_PATH} "${prefix}/nowhere:${prefix}/zor")
file(WRITE "${prefix}/nowhere.txt" "new x zor.nothing\n")
execute_process(COMMAND ${hide_build} "${prefix}/bin/orvel-host" -
    INPUT_FILE "${prefix}/nowhere.txt" OUTPUT_VARIABLE said ERROR_QUIET RESULT_VARIABLE status)
string(CONCAT wanted "error: zor.nothing: no such object (no plug-in file zor.nothing${PLUGIN_SUFFIX} in the search folders "
    "${prefix}/nowhere, ${prefix}/zor/externals)\n")
if(status EQUAL 0 OR NOT said STREQUAL wanted)
    string(APPEND failures "a class that is nowhere, with ORVEL_PATH ${prefix}/nowhere:${prefix}/zor: exit "
        "status ${status}, standard output\n${said}--- expected\n${wanted}---\n")
endif()

file(REMOVE_RECURSE "${prefix}")
if(failures)
    message(FATAL_ERROR "the runner and the package installed into ${prefix}, with the build tree hidden:\n"
        "${failures}")
endif()
