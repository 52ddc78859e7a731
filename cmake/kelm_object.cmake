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
#
# Where Pd's header is found (ZOR_PD_BUILT), an object that is not a TEST's is a Pd external
# as well, built from the same sources through the framework's Pd flavour (kelm/pd), as
# kelm_add_pd_external below tells; its class is recorded in ZOR_PD_OBJECTS.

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
        LIBRARY_OUTPUT_DIRECTORY ${ZOR_EXTERNALS_DIR})
    zor_plugin_code(${name})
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

    if(ZOR_PD_BUILT AND NOT object_TEST)
        kelm_add_pd_external(${name} SOURCES ${object_SOURCES} LIBS ${object_LIBS})
    endif()
endfunction()

# The name of the routine Pd calls when it loads the external of `class_name`: the class name
# with every character that is not a letter, a digit or '_' written as "0x" and two lowercase
# hex digits, after "setup_" (zor.solokey: setup_zor0x2esolokey); a name with no such character
# is followed by "_setup" instead.
function(kelm_pd_setup_name class_name out)
    set(mangled "")
    set(escaped OFF)
    string(LENGTH "${class_name}" length)
    math(EXPR last "${length} - 1")
    foreach(at RANGE ${last})
        string(SUBSTRING "${class_name}" ${at} 1 character)
        if(character MATCHES "^[A-Za-z0-9_]$")
            string(APPEND mangled "${character}")
        else()
            string(HEX "${character}" hex)
            string(APPEND mangled "0x${hex}")
            set(escaped ON)
        endif()
    endforeach()
    if(escaped)
        set(${out} "setup_${mangled}" PARENT_SCOPE)
    else()
        set(${out} "${mangled}_setup" PARENT_SCOPE)
    endif()
endfunction()

# One kelm object as a Pd external, with its help patch, in the build's Pd package folder.
#
#   kelm_add_pd_external(<class name> SOURCES <file>... [LIBS <target>...])
#
# compiles the object's sources once in the framework's Pd flavour (target
# <class name>.pd_objects), and makes of them:
# - the external <class name>.pd_linux in ZOR_PD_PACKAGE_DIR (target <class name>.pd): the
#   objects, the framework and the adapter's Pd side, and a setup routine generated here, the
#   one symbol the external exports, which runs the object's entry point;
# - the program <class name>-pd-help, the same objects with the bridge that needs no Pd, which
#   the build runs to write the help patch <class name>-help.pd beside the external (target
#   <class name>.pd_help, built by default).
# The LIBS must be free of the host interface: they are linked as they are.
function(kelm_add_pd_external name)
    cmake_parse_arguments(PARSE_ARGV 1 object "" "" "SOURCES;LIBS")
    add_library(${name}.pd_objects OBJECT ${object_SOURCES})
    target_link_libraries(${name}.pd_objects PUBLIC ${object_LIBS} qnw::kelm_pd)

    kelm_pd_setup_name(${name} setup)
    set(setup_source ${CMAKE_CURRENT_BINARY_DIR}/${name}.pd_setup.cpp)
    file(CONFIGURE OUTPUT ${setup_source} @ONLY CONTENT [[
// Pd's entry point of the external @name@, generated by the build: Pd calls it by this name
// when it loads the external, and it runs the object's registration through the adapter.

#include "kelm/pd/pd_bridge.h"

extern "C" void ext_main(void* host);

extern "C" __attribute__((visibility("default"))) void @setup@() {
    qnw::kelm::pd::load_external(&ext_main);
}
]])
    set(exports ${CMAKE_CURRENT_BINARY_DIR}/${name}.pd_exports.map)
    file(CONFIGURE OUTPUT ${exports} @ONLY CONTENT [[
{
    global: @setup@;
    local: *;
};
]])

    add_library(${name}.pd MODULE ${setup_source})
    target_link_libraries(${name}.pd PRIVATE ${name}.pd_objects qnw::kelm_pd qnw::kelm_pd_bridge)
    # Everything bound when Pd loads it, so an external that needs what Pd lacks fails there.
    target_link_options(${name}.pd PRIVATE "LINKER:--version-script=${exports}" LINKER:-z,now)
    set_property(TARGET ${name}.pd APPEND PROPERTY LINK_DEPENDS ${exports})

    add_executable(${name}-pd-help)
    target_link_libraries(${name}-pd-help PRIVATE ${name}.pd_objects qnw::kelm_pd_help_program)
    set(help_patch ${ZOR_PD_PACKAGE_DIR}/${name}-help.pd)
    add_custom_command(OUTPUT ${help_patch}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOR_PD_PACKAGE_DIR}
        COMMAND ${name}-pd-help ${help_patch}
        DEPENDS ${name}-pd-help
        COMMENT "Writing the help patch of ${name}"
        VERBATIM)
    add_custom_target(${name}.pd_help ALL DEPENDS ${help_patch})

    zor_plugin_code(${name}.pd_objects ${name}.pd)
    set_target_properties(${name}.pd PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        SUFFIX .pd_linux
        LIBRARY_OUTPUT_DIRECTORY ${ZOR_PD_PACKAGE_DIR})
    set_property(GLOBAL APPEND PROPERTY ZOR_PD_OBJECTS ${name})
endfunction()
