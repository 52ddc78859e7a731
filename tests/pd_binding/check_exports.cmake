# A Pd external exports its setup routine and nothing else, calls Pd's functions as Pd's, and
# defines no symbol of a host function's plain name (host_names.h): each of those is the
# adapter's own, under its own name, local to the external, and none that it calls is missing.
#
#   cmake -DEXTERNAL=FILE -DSETUP=NAME -DNM=nm -DHOST_NAMES=host_names.h -P check_exports.cmake

function(symbols out)
    execute_process(COMMAND ${NM} ${ARGN} ${EXTERNAL} OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} ${ARGN} ${EXTERNAL} failed")
    endif()
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" listed "${listed}")
    set(${out} "${listed}" PARENT_SCOPE)
endfunction()

symbols(exported -D --defined-only)
if(NOT exported MATCHES "^[0-9a-f]+ T ${SETUP}$")
    message(FATAL_ERROR "${EXTERNAL} exports more than ${SETUP}, or not it:\n${exported}")
endif()

symbols(undefined -D --undefined-only)
if(undefined MATCHES "(^|;) +U (kelm_host_[a-z_]+)")
    message(FATAL_ERROR "${EXTERNAL} calls the host function ${CMAKE_MATCH_2}, which the adapter does not define")
endif()
foreach(pd_function class_new gensym outlet_new outlet_float pd_error post clock_new)
    if(NOT undefined MATCHES "(^|;) +U ${pd_function}(;|$)")
        message(FATAL_ERROR "${EXTERNAL} does not call Pd's ${pd_function}")
    endif()
endforeach()

file(STRINGS ${HOST_NAMES} renames REGEX "^#define [a-z_]+ kelm_host_")
symbols(defined --defined-only)
foreach(rename IN LISTS renames)
    string(REGEX REPLACE "^#define ([a-z_]+) .*" "\\1" plain "${rename}")
    if(defined MATCHES "(^|;)[0-9a-f]+ [A-Za-z] ${plain}(;|$)")
        message(FATAL_ERROR "${EXTERNAL} defines ${plain}, a name of Pd's or the host's")
    endif()
    if(defined MATCHES "(^|;)[0-9a-f]+ [A-Z] kelm_host_${plain}(;|$)")
        message(FATAL_ERROR "${EXTERNAL} has kelm_host_${plain} as a global symbol")
    endif()
endforeach()
