# One line on what the last test run did, from the JUnit file CTest wrote: how many tests
# passed and failed; which did not run and why (CTest's reason: a fixture they need failed, a
# program that is not there); which skipped and why (a test that skips says why on the line
# after its "Skipped"); and when the build left live play out, that its tests did not run and
# why. The test workflow ends with it, so that a test that did not run is never missed among
# hundreds that passed.
#
#   cmake -DRESULTS=<junit file> [-DLIVE_MISSING=<why live was not built>] -P test_summary.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${RESULTS}")
    message("tests: no results in ${RESULTS} yet: run the tests first")
    return()
endif()
file(READ "${RESULTS}" results)
string(REPLACE ";" "," results "${results}") # the matches below become a CMake list

string(REGEX MATCHALL "<testcase [^>]*status=\"run\"" passed "${results}")
string(REGEX MATCHALL "<testcase [^>]*status=\"fail\"" failed "${results}")
string(REGEX MATCHALL "<testcase name=\"[^\"]*\"[^>]*status=\"notrun\">[^<]*<skipped[^>]*/>[^<]*(<system-out>[^<]*)?"
       not_run "${results}")
list(LENGTH passed passed_count)
list(LENGTH failed failed_count)

# The tests that did not run of one kind, `skipped` (the test said so) or `not_run` (CTest did
# not run them), as "NAMES (REASON)" groups joined by "; " in the order met, and their count.
function(zor_not_run_groups out_groups out_count kind)
    set(reasons)
    set(count 0)
    foreach(test IN LISTS not_run)
        string(REGEX MATCH "name=\"([^\"]*)\"" _ "${test}")
        set(name "${CMAKE_MATCH_1}")
        string(REGEX MATCH "<skipped message=\"([^\"]*)\"" _ "${test}")
        set(reason "${CMAKE_MATCH_1}")
        if(reason STREQUAL "SKIP_REGULAR_EXPRESSION_MATCHED")
            set(test_kind skipped)
        else()
            set(test_kind not_run)
        endif()
        if(NOT test_kind STREQUAL kind)
            continue()
        endif()
        if(kind STREQUAL "skipped")
            set(reason "no reason given")
            if(test MATCHES ": Skipped\n([^\n]+)")
                set(reason "${CMAKE_MATCH_1}")
            endif()
        endif()
        string(MAKE_C_IDENTIFIER "${reason}" key)
        if(NOT DEFINED tests_${key})
            list(APPEND reasons "${reason}")
        endif()
        list(APPEND tests_${key} "${name}")
        math(EXPR count "${count} + 1")
    endforeach()
    set(groups)
    foreach(reason IN LISTS reasons)
        string(MAKE_C_IDENTIFIER "${reason}" key)
        list(JOIN tests_${key} ", " names)
        list(APPEND groups "${names} (${reason})")
    endforeach()
    list(JOIN groups "; " groups)
    set(${out_groups} "${groups}" PARENT_SCOPE)
    set(${out_count} ${count} PARENT_SCOPE)
endfunction()

set(summary "tests: ${passed_count} passed")
if(failed_count)
    string(APPEND summary ", ${failed_count} failed")
endif()
zor_not_run_groups(groups count not_run)
if(count)
    string(APPEND summary ", ${count} did not run: ${groups}")
endif()
zor_not_run_groups(groups count skipped)
if(count)
    string(APPEND summary ", ${count} skipped: ${groups}")
endif()
if(LIVE_MISSING)
    string(APPEND summary "; orvel-host live was not built, so its tests did not run (${LIVE_MISSING})")
endif()
message("${summary}")
