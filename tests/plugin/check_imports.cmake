# A Windows plug-in loads on a machine that has only Windows and the host: it may import the
# host's library and DLLs of the system, and no other, such as the compiler's runtime, which
# such a machine lacks. Reads the plug-in's import table with objdump and fails naming any other
# DLL it imports.
#
#   cmake -DPLUGIN=<plug-in file> -DOBJDUMP=<objdump of the toolchain> -P check_imports.cmake

cmake_minimum_required(VERSION 3.25)

# The host's library, and the system's: the kernel, the C runtime every Windows has, and the
# system libraries a plug-in may reasonably call.
set(allowed orvelapi.dll kernel32.dll msvcrt.dll user32.dll advapi32.dll shell32.dll ole32.dll ws2_32.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${PLUGIN}"
    OUTPUT_VARIABLE table ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${PLUGIN}: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${table}")
if(NOT imports)
    message(FATAL_ERROR "${PLUGIN} has no import table")
endif()
set(foreign)
foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" dll_key)
    if(NOT dll_key IN_LIST allowed AND NOT dll_key MATCHES "^api-ms-win-")
        list(APPEND foreign "${dll}")
    endif()
endforeach()
if(foreign)
    list(JOIN foreign ", " foreign)
    message(FATAL_ERROR "${PLUGIN} imports DLLs a machine with only Windows and the host lacks: ${foreign}")
endif()
