# One line on what the last test run did, from the JUnit file CTest wrote: how many tests
# passed and, for the skipped ones, which and why (a test that skips says why on the line after
# its "Skipped"), and when the build left live play out, that its tests were not run and why.
# The test workflow ends with it, so that a skipped test is never missed among hundreds that
# passed.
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
       skipped "${results}")
list(LENGTH passed passed_count)
list(LENGTH failed failed_count)
list(LENGTH skipped skipped_count)

set(summary "tests: ${passed_count} passed")
if(failed_count)
    string(APPEND summary ", ${failed_count} failed")
endif()
if(skipped_count)
    set(reasons)
    foreach(test IN LISTS skipped)
        string(REGEX MATCH "name=\"([^\"]*)\"" _ "${test}")
        set(name "${CMAKE_MATCH_1}")
        set(reason "no reason given")
        if(test MATCHES ": Skipped\n([^\n]+)")
            set(reason "${CMAKE_MATCH_1}")
        endif()
        string(MAKE_C_IDENTIFIER "${reason}" key)
        if(NOT DEFINED skipped_${key})
            list(APPEND reasons "${reason}")
        endif()
        list(APPEND skipped_${key} "${name}")
    endforeach()
    set(groups)
    foreach(reason IN LISTS reasons)
        string(MAKE_C_IDENTIFIER "${reason}" key)
        list(JOIN skipped_${key} ", " names)
        list(APPEND groups "${names} (${reason})")
    endforeach()
    list(JOIN groups "; " groups)
    string(APPEND summary ", ${skipped_count} skipped: ${groups}")
endif()
if(LIVE_MISSING)
    string(APPEND summary "; orvel-host live was not built, so its tests did not run (${LIVE_MISSING})")
endif()
message("${summary}")
