# `-` as render's input and as a file to write: a MIDI file read from standard input and written
# to standard output, and a piano roll written to standard output, are byte for byte what the
# same render reads from and writes to files, where the system would translate line ends too.
#
#   cmake -DINPUT=<file.mid> -DWORK=<folder> -P standard_streams.cmake -- <runner> [ARG...]
#
# The runner is the command after --: orvel-host, under the emulator of a cross build.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/command_after_dashes.cmake)
zor_command_after_dashes(runner)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# render <args>: runs the render, standard input from `from` (none: nothing), standard output
# into `to`.
function(render from to)
    set(streams OUTPUT_FILE "${WORK}/${to}")
    if(from)
        list(APPEND streams INPUT_FILE "${from}")
    endif()
    execute_process(COMMAND ${runner} render ${ARGN} ${streams} ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
        message(FATAL_ERROR "render ${ARGN}: exit status ${status}\n${errors}")
    endif()
endfunction()

function(expect_same a b)
    file(SHA256 "${WORK}/${a}" first)
    file(SHA256 "${WORK}/${b}" second)
    file(SIZE "${WORK}/${a}" size)
    if(NOT first STREQUAL second OR size EQUAL 0)
        message(FATAL_ERROR "${a} (${size} bytes) is not ${b}")
    endif()
endfunction()

render("" nothing.txt "${INPUT}" -o "${WORK}/written.mid" --svg "${WORK}/written.svg")
render("${INPUT}" piped.mid - -o -)
expect_same(piped.mid written.mid)
render("" piped.svg "${INPUT}" -o "${WORK}/beside.mid" --svg -)
expect_same(piped.svg written.svg)
expect_same(beside.mid written.mid)
