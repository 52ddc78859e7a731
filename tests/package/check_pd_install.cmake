# The Pd package as `cmake --install` lays it out: the component "pd", installed into a fresh
# prefix, must be the folder lib/pd-externals/zor holding exactly each object's external and
# help patch and a README listing the objects, and that folder must play in Debian's Pd, named
# on Pd's path or copied into a folder Pd searches (pd_package_check.cmake).
#
#   cmake -DBUILD=<build tree> -DPD=<pd> [-DPD_MISSING=<reason>] [-DPD_PRELOAD=<runtime>]
#         [-DPD_CANNOT_RUN=<reason>] -DOBJECTS=<class>,<class>... -P check_pd_install.cmake
#
# Without pd, the check says it skipped and PD_MISSING, why; likewise where Pd cannot load the
# build's externals (PD_CANNOT_RUN, a sanitizer build's). PD_PRELOAD is the sanitizers' runtime
# Pd runs with (cmake/host_preload.cmake).

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/folder_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package_readme_check.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pd_package_check.cmake)

if(NOT PD OR PD_CANNOT_RUN)
    message("check_pd_install.cmake: Skipped\n${PD_MISSING}${PD_CANNOT_RUN}")
    return()
endif()

zor_fresh_folder(prefix zor-pd-install-check)
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}/installed" --component pd
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${prefix}")
    message(FATAL_ERROR "cannot install the component pd of ${BUILD} into ${prefix}/installed")
endif()

set(failures)
string(REPLACE "," ";" objects "${OBJECTS}")
set(wanted lib/pd-externals/zor/README)
foreach(object IN LISTS objects)
    list(APPEND wanted lib/pd-externals/zor/${object}.pd_linux lib/pd-externals/zor/${object}-help.pd)
endforeach()
zor_check_files("${prefix}/installed" "${wanted}" failures "the component pd installed")
set(folder "${prefix}/installed/lib/pd-externals/zor")
zor_check_package_readme("${folder}/README" "${objects}" failures)
zor_check_pd_package("${PD}" "${folder}" "${prefix}/played" failures ${PD_PRELOAD})

file(REMOVE_RECURSE "${prefix}")
if(failures)
    message(FATAL_ERROR "the Pd package installed into ${prefix}/installed:\n${failures}")
endif()
