# A render written to standard output is the file and nothing else, even when the plug-in prints
# while it plays: a fresh copy of the plug-in, whose reference page is missing, announces that it
# writes one as it loads. The bytes must equal those of the same render written to a file.
#
#   cmake -DRUNNER=<orvel-host> -DPLUGIN=<plug-in file> -DINPUT=<file.mid> -DWORK=<folder>
#         -P render_to_stdout.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/package/externals")
file(COPY "${PLUGIN}" DESTINATION "${WORK}/package/externals")

execute_process(COMMAND "${RUNNER}" render --path "${WORK}/package/externals" "${INPUT}" -o /dev/stdout
    OUTPUT_FILE "${WORK}/piped.mid" ERROR_VARIABLE piped_errors RESULT_VARIABLE piped_status)
execute_process(COMMAND "${RUNNER}" render --path "${WORK}/package/externals" "${INPUT}" -o "${WORK}/written.mid"
    RESULT_VARIABLE written_status)
if(NOT piped_status EQUAL 0 OR NOT written_status EQUAL 0)
    message(FATAL_ERROR "render failed: ${piped_status} / ${written_status}\n${piped_errors}")
endif()
if(NOT piped_errors MATCHES "Updating Reference Page for class zor.solokey")
    message(FATAL_ERROR "the fresh plug-in printed no notice, so nothing was tested:\n${piped_errors}")
endif()
file(SHA256 "${WORK}/piped.mid" piped)
file(SHA256 "${WORK}/written.mid" written)
if(NOT piped STREQUAL written)
    message(FATAL_ERROR "what went to standard output is not the rendered file")
endif()
