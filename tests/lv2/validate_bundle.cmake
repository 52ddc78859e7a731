# The bundle's description validated against LV2's installed schemas by lv2_validate,
# which runs sord_validate: it must exit with 0 and find no error, and say nothing of one.
#
#   cmake -DLV2_VALIDATE=<lv2_validate> -DSORD_VALIDATE=<sord_validate> -DBUNDLE=<bundle folder>
#         [-DMISSING=<why a program is missing>] -P validate_bundle.cmake
#
# With a program missing, says that it skipped and why.

cmake_minimum_required(VERSION 3.25)

if(MISSING)
    message("validate_bundle.cmake: Skipped\n${MISSING}")
    return()
endif()

file(GLOB descriptions "${BUNDLE}/*.ttl")
list(LENGTH descriptions count)
if(count LESS 2)
    message(FATAL_ERROR "no manifest and description in ${BUNDLE}: ${descriptions}")
endif()
# lv2_validate finds sord_validate on the path.
get_filename_component(sord_folder "${SORD_VALIDATE}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${sord_folder}:$ENV{PATH}" "${LV2_VALIDATE}" ${descriptions}
    OUTPUT_VARIABLE said ERROR_VARIABLE complained RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said MATCHES "^Found 0 errors among [0-9]+ files" OR complained MATCHES "error|warning")
    message(FATAL_ERROR "lv2_validate ${descriptions}: exit status ${status}\n${said}${complained}")
endif()
