# A host program of another project (jalv, Pd) is no sanitized program, so it loads a plug-in of
# a sanitizer build only with the sanitizers' runtime preloaded: clang's shared AddressSanitizer
# runtime, which holds UndefinedBehaviorSanitizer's as well; the tests that run it turn leak
# detection off, as the host's own leaks are not the plug-in's. ThreadSanitizer's runtime
# cannot be preloaded (a program it is preloaded into crashes at start).
#
#   zor_host_preload(<host> <preload variable> <cannot run variable> [<why it does not matter>])
#
# sets the preload variable to the runtime to preload, or to "" in a build without sanitizers
# and where the host cannot load this build's plug-ins; the cannot-run variable to why it
# cannot, or to "" where it can. The last argument, when given, ends the reason for
# ThreadSanitizer in parentheses.

include_guard(GLOBAL)

function(zor_host_preload host preload_var cannot_run_var)
    set(preload "")
    set(cannot_run "")
    if(ZOR_SANITIZERS)
        set(runtime libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE preload OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(ZOR_SANITIZERS MATCHES "thread")
            set(cannot_run "${host} cannot load a plug-in built with ThreadSanitizer: it is not built with it, \
and the runtime cannot be preloaded into it")
            if(ARGN)
                string(APPEND cannot_run " (${ARGN})")
            endif()
        elseif(NOT ZOR_SANITIZERS MATCHES "address" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
               OR NOT EXISTS "${preload}")
            set(cannot_run "${host} loads a sanitized plug-in only with clang's ${runtime} preloaded, which \
this build does not have")
        endif()
        if(cannot_run)
            set(preload "")
        endif()
    endif()
    set(${preload_var} "${preload}" PARENT_SCOPE)
    set(${cannot_run_var} "${cannot_run}" PARENT_SCOPE)
endfunction()
