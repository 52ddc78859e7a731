# GoogleTest for the test programs, as the targets GTest::gtest and GTest::gtest_main: Debian's
# installed build for native builds (found by cmake/dependencies.cmake), and for cross builds
# Debian's sources (package googletest) built with the target's toolchain.

if(CMAKE_CROSSCOMPILING)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ZOR_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its own code and flags: our warnings policy is not its. Its build names the targets
    # GTest::gtest and GTest::gtest_main itself.
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endif()
