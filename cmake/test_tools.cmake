# Programs of the build machine that some tests use (midicsv reads rendered files back, for
# example) but that a fresh machine may lack. Without one, the tests that need it are skipped
# with the reason; with ZOR_REQUIRE_TEST_TOOLS (continuous integration sets it) a missing
# program is a configure error instead, so a green run has run every test.
#
#   zor_find_test_tool(<var> <program> <debian package>)
#
# sets <var> to the program's full path, or to "" when it is missing and not required, and
# <var>_MISSING to the reason a test gives when it skips.

function(zor_find_test_tool var program package)
    find_program(${var} ${program})
    set(reason "${program} not found: install Debian's package ${package}")
    if(${var})
        set(${var}_MISSING "" PARENT_SCOPE)
    elseif(ZOR_REQUIRE_TEST_TOOLS)
        message(FATAL_ERROR "${reason} (ZOR_REQUIRE_TEST_TOOLS is on)")
    else()
        message(STATUS "${reason}; the tests that need it are skipped")
        set(${var} "" PARENT_SCOPE)
        set(${var}_MISSING "${reason}" PARENT_SCOPE)
    endif()
endfunction()

# A program of the build machine (jalv, Pd) is no sanitized program, so it loads a plug-in of a
# sanitized build only with the sanitizers' runtime preloaded: clang's shared AddressSanitizer
# runtime, which holds UndefinedBehaviorSanitizer's as well. ThreadSanitizer's cannot be
# preloaded (a program it is preloaded into crashes at start).
#
#   zor_sanitizer_preload(<preload var> <cannot run var> <program> <where the plug-in runs under ThreadSanitizer>)
#
# sets <preload var> to the runtime to preload, "" when the build needs none or has none, and
# <cannot run var> to why the program cannot load this build's plug-ins, "" when it can.
function(zor_sanitizer_preload preload_var cannot_run_var program tested_instead)
    set(preload "")
    set(cannot_run "")
    if(ZOR_SANITIZERS)
        set(runtime libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE preload OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(ZOR_SANITIZERS MATCHES "thread")
            set(cannot_run "${program} cannot load a plug-in built with ThreadSanitizer: it is not built with it, \
and the runtime cannot be preloaded into it (${tested_instead})")
        elseif(NOT ZOR_SANITIZERS MATCHES "address" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
               OR NOT EXISTS "${preload}")
            set(cannot_run "${program} loads a sanitized plug-in only with clang's ${runtime} preloaded, which \
this build does not have")
        endif()
        if(cannot_run)
            set(preload "")
        endif()
    endif()
    set(${preload_var} "${preload}" PARENT_SCOPE)
    set(${cannot_run_var} "${cannot_run}" PARENT_SCOPE)
endfunction()
