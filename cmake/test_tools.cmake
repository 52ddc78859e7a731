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
