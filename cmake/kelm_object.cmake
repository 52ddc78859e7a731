# One kelm object as a plug-in of the package, built and laid out like every other.
#
#   kelm_add_object(<class name> SOURCES <file>... [LIBS <target>...] [TEST])
#
# makes the plug-in target <class name>: a module named after the class with the host's
# extension (.so, .qxo64, .qxo; a .qxo bundle on macOS), in <package>/externals, linking the
# framework, the given libraries and the host's API library (bound by the host itself on
# macOS), carrying the compiler runtime on Windows and exporting nothing but `ext_main`. It is
# installed into the package's externals/. An object of the TESTs is built and laid out the same
# way, so that the runner finds it, but is neither installed nor part of the package.
#
# The build loads the plug-in once after building it, through `orvel-host --describe`, so it
# writes its reference page to <package>/docs/<class name>.orvelref.xml (target
# <class name>.reference_page, built by default); the host finds that page up to date and
# keeps it, and the package installs it into docs/.
#
# Every class it makes is recorded, in the order made, in the global property
# ZOR_PACKAGE_OBJECTS: the package's README lists them and the archive check expects them.

include_guard(GLOBAL)

function(kelm_add_object name)
    cmake_parse_arguments(PARSE_ARGV 1 object "TEST" "" "SOURCES;LIBS")
    if(NOT object_SOURCES)
        message(FATAL_ERROR "kelm_add_object(${name}): no SOURCES")
    endif()

    add_library(${name} MODULE ${object_SOURCES})
    # The framework comes before the host library: a static link on Windows resolves the
    # framework's host calls only from libraries after it.
    target_link_libraries(${name} PRIVATE ${object_LIBS} qnw::kelm)
    if(NOT APPLE)
        target_link_libraries(${name} PRIVATE orvel::host)
    endif()
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ${ZOR_PLUGIN_SUFFIX}
        LIBRARY_OUTPUT_DIRECTORY ${ZOR_EXTERNALS_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    # macOS: a loadable bundle whose host functions are bound when the host loads it (see
    # kelm/CMakeLists.txt). Not built or tested on our machines.
    if(APPLE)
        set_target_properties(${name} PROPERTIES BUNDLE ON BUNDLE_EXTENSION qxo)
        target_link_options(${name} PRIVATE "LINKER:-undefined,dynamic_lookup")
    endif()
    # The plug-in loads on a machine that has only Windows and the host.
    zor_link_runtime_into_plugin(${name})
    # The host needs nothing from the plug-in but its entry point.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(exports ${PROJECT_SOURCE_DIR}/kelm/wrapper/ext_main.map)
        target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}")
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
    endif()
    if(NOT object_TEST)
        install(TARGETS ${name} LIBRARY DESTINATION ${ZOR_INSTALL_PACKAGE_DIR}/externals COMPONENT package)
        set_property(GLOBAL APPEND PROPERTY ZOR_PACKAGE_OBJECTS ${name})
    endif()

    # Loading the plug-in once brings its page up to date; what --describe prints is kept
    # beside the build's other files, out of the way.
    set(page ${ZOR_PACKAGE_DIR}/docs/${name}.orvelref.xml)
    set(wine_session)
    if(ZOR_WINE_SESSION)
        set(wine_session COMMAND ${ZOR_WINE_SESSION})
    endif()
    add_custom_command(OUTPUT ${page}
        ${wine_session}
        COMMAND orvel-host --describe ${name} > ${CMAKE_CURRENT_BINARY_DIR}/${name}.describe
        DEPENDS ${name} orvel-host
        COMMENT "Bringing the reference page of ${name} up to date")
    add_custom_target(${name}.reference_page ALL DEPENDS ${page})
    if(NOT object_TEST)
        install(FILES ${page} DESTINATION ${ZOR_INSTALL_PACKAGE_DIR}/docs COMPONENT package)
    endif()
endfunction()
