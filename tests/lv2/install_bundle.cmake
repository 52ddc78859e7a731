# Installs the LV2 bundle of a build as a user does, `cmake --install` of the component lv2, into
# an empty prefix, and checks that the prefix holds the bundle under lib/lv2/ and nothing else:
# its manifest, its description and its library.
#
#   cmake -DBUILD=<build tree> -DPREFIX=<folder, emptied first> -P install_bundle.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}" --component lv2
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot install the component lv2 of ${BUILD} into ${PREFIX}:\n${said}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(wanted lib/lv2/zor.solokey.lv2/manifest.ttl lib/lv2/zor.solokey.lv2/zor.solokey.so
    lib/lv2/zor.solokey.lv2/zor.solokey.ttl)
if(NOT installed STREQUAL wanted)
    list(JOIN installed "\n  " installed)
    list(JOIN wanted "\n  " wanted)
    message(FATAL_ERROR "the component lv2 installed into ${PREFIX}:\n  ${installed}\nand not\n  ${wanted}")
endif()
