# The test run's last line, made from results.xml (a pass, a failure, two tests CTest did not
# run, two tests skipped for one reason and one for another), as a build with live play and as
# one without it.
#
#   cmake -P check_summary.cmake

cmake_minimum_required(VERSION 3.25)

string(CONCAT counts "tests: 1 passed, 1 failed, 2 did not run: Render.ThreeNotes (Fixture dependency failed)"
              "; Render.FourNotes (Unable to find executable), 3 skipped: LiveJack.OneNote, LiveJack.TwoNotes (jackd not found: install "
              "Debian's package jackd2); package.installed (cannot hide the build tree from the installed runner: "
              "unshare: Operation not permitted)")
set(jack_missing "JACK not found: install Debian's package libjack-jackd2-dev")
set(with_live "${counts}\n")
set(without_live "${counts}; orvel-host live was not built, so its tests did not run (${jack_missing})\n")

set(failures)
foreach(build with_live without_live)
    set(live_missing)
    if(build STREQUAL "without_live")
        set(live_missing "${jack_missing}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DRESULTS=${CMAKE_CURRENT_LIST_DIR}/results.xml
                            "-DLIVE_MISSING=${live_missing}" -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/test_summary.cmake
        ERROR_VARIABLE said RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT said STREQUAL "${${build}}")
        string(APPEND failures "${build}: exit status ${status}, said\n${said}--- expected\n${${build}}---\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
