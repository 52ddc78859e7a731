# The runner component installs the manual page the build made where man looks for it:
# PREFIX/share/man/man1/orvel-host.1.
#
#   cmake -DBUILD=<build folder> -DPAGE=<the build's page> -DPREFIX=<folder> -P check_manual_page_installed.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --component runner --prefix "${PREFIX}"
    OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot install the runner: ${errors}")
endif()
set(installed "${PREFIX}/share/man/man1/orvel-host.1")
if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "no manual page at ${installed}")
endif()
file(SHA256 "${installed}" installed_hash)
file(SHA256 "${PAGE}" built_hash)
if(NOT installed_hash STREQUAL built_hash)
    message(FATAL_ERROR "${installed} is not the page the build made, ${PAGE}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
