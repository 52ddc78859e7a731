# The libraries the build uses, all from Debian's packages, each looked for once, here. One that
# what is being built cannot do without fails configure naming the package to install; one that
# only a part of the build needs leaves that part out and says so.
#
#   GoogleTest        libgtest-dev (cross builds: its sources, googletest)  the test suite
#   libxml2           libxml2-dev        the tests read pages and piano rolls back with its parser
#   Google Benchmark  libbenchmark-dev   the benchmarks, built only where it is found
#   JACK              libjack-jackd2-dev, through pkg-config (pkgconf)      orvel-host live, Linux
#   LV2               lv2-dev, through pkg-config       the LV2 plug-in, Linux
#   lilv              liblilv-dev, through pkg-config   the LV2 plug-in's test and benchmark host
#   Pd                puredata-dev (m_pd.h)             the Pd externals, Linux
#
# A continuous-integration build (ZOR_REQUIRE_TEST_TOOLS) must have JACK, which the live tests
# need, LV2 and lilv, and Pd's header. Sets ZOR_LIVE_BUILT, and ZOR_LIVE_MISSING to why live is not built
# when it is not; ZOR_LV2_BUILT and ZOR_LV2_MISSING likewise for the LV2 plug-in, and
# ZOR_LILV_FOUND; ZOR_PD_BUILT and ZOR_PD_MISSING for the Pd externals, and ZOR_PD_INCLUDE_DIR.

include_guard(GLOBAL)

# Why a library is missing: what it is and the Debian package that holds it.
function(zor_missing_library out what debian_package)
    set(${out} "${what} not found: install Debian's package ${debian_package}" PARENT_SCOPE)
endfunction()

# A library the test suite cannot do without is missing: configure fails.
function(zor_test_library_missing what debian_package)
    zor_missing_library(reason "${what}" ${debian_package})
    message(FATAL_ERROR "${reason}, or configure with -DZOR_BUILD_TESTS=OFF")
endfunction()

if(ZOR_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # Built for the target with its toolchain (cmake/googletest.cmake).
        set(ZOR_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
        if(NOT EXISTS ${ZOR_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
            zor_test_library_missing("GoogleTest's sources" googletest)
        endif()
    else()
        find_package(GTest QUIET)
        if(NOT GTest_FOUND)
            zor_test_library_missing(GoogleTest libgtest-dev)
        endif()
    endif()
    if(NOT WIN32) # Debian has no libxml2 for mingw-w64: the Windows tests skip that check
        find_package(LibXml2 QUIET)
        if(NOT LibXml2_FOUND)
            zor_test_library_missing(libxml2 libxml2-dev)
        endif()
    endif()
endif()

if(ZOR_BUILD_BENCHMARKS)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        zor_missing_library(reason "Google Benchmark" libbenchmark-dev)
        message(STATUS "${reason}; the benchmarks are not built")
    endif()
endif()

# A part of the build left out for a missing library: with ZOR_REQUIRE_TEST_TOOLS configure
# fails, else it says so.
function(zor_part_missing reason left_out)
    if(ZOR_REQUIRE_TEST_TOOLS)
        message(FATAL_ERROR "${reason} (ZOR_REQUIRE_TEST_TOOLS is on)")
    endif()
    message(STATUS "${reason}; ${left_out}")
endfunction()

# A library found through pkg-config, as the imported target PkgConfig::<prefix> (and the
# variables pkg_check_modules sets); sets <missing_var> to why it is missing, or to "".
macro(zor_find_pkg_library prefix module what debian_package missing_var)
    set(${missing_var} "")
    if(NOT PkgConfig_FOUND)
        zor_missing_library(${missing_var} "pkg-config (which finds ${what})" pkgconf)
    else()
        pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
        if(NOT ${prefix}_FOUND)
            zor_missing_library(${missing_var} "${what}" ${debian_package})
        endif()
    endif()
endmacro()

# JACK, LV2, lilv and Pd are there on Linux only (Debian has no Pd import library for
# mingw-w64, and macOS is not built here).
set(ZOR_LIVE_BUILT OFF)
set(ZOR_LIVE_MISSING "")
set(ZOR_LV2_BUILT OFF)
set(ZOR_LV2_MISSING "")
set(ZOR_LILV_FOUND OFF)
set(ZOR_PD_BUILT OFF)
set(ZOR_PD_MISSING "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig QUIET)

    zor_find_pkg_library(JACK jack JACK libjack-jackd2-dev ZOR_LIVE_MISSING)
    if(ZOR_LIVE_MISSING)
        zor_part_missing("${ZOR_LIVE_MISSING}" "orvel-host live is not built")
    else()
        set(ZOR_LIVE_BUILT ON)
    endif()

    zor_find_pkg_library(LV2 lv2 LV2 lv2-dev ZOR_LV2_MISSING)
    if(ZOR_LV2_MISSING)
        zor_part_missing("${ZOR_LV2_MISSING}" "the LV2 plug-in is not built")
    else()
        set(ZOR_LV2_BUILT ON)
    endif()
    # The LV2 plug-in's test host and its benchmark's; only a test build requires it.
    if(ZOR_BUILD_TESTS OR benchmark_FOUND)
        zor_find_pkg_library(LILV lilv-0 lilv liblilv-dev lilv_missing)
        if(NOT lilv_missing)
            set(ZOR_LILV_FOUND ON)
        elseif(ZOR_BUILD_TESTS)
            zor_part_missing("${lilv_missing}" "the LV2 plug-in's tests and benchmark in a lilv host are left out")
        else()
            message(STATUS "${lilv_missing}; the LV2 plug-in's benchmark in a lilv host is left out")
        endif()
    endif()

    find_path(ZOR_PD_INCLUDE_DIR m_pd.h PATH_SUFFIXES pd DOC "the folder of Pd's header m_pd.h")
    if(ZOR_PD_INCLUDE_DIR)
        set(ZOR_PD_BUILT ON)
    else()
        zor_missing_library(ZOR_PD_MISSING "Pd's header m_pd.h" puredata-dev)
        zor_part_missing("${ZOR_PD_MISSING}" "the Pd externals are not built")
    endif()
endif()
