# The package a user drops into the host's packages folder, and its release archive.
#
# `cmake --install <build> --prefix <packages folder>` lays out zor/: externals/ the plug-in,
# docs/ its reference page (made by the build, so the host finds it up to date), examples/, a
# README and the licence. The parts that install them name the component "package"; the runner
# and its host library are the component "runner", installed only when asked for.
#
# `cpack` (the package presets) archives that folder for the build's target:
# zor-<version>-linux-x86_64.tar.gz, zor-<version>-windows-x64.zip or
# zor-<version>-windows-x86.zip, in <build>/archives. The target `check-archive` unpacks it into
# an empty folder and plays a note from there (tests/package/check_archive.cmake).

configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/README.in ${PROJECT_BINARY_DIR}/packaging/README @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/README ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${ZOR_INSTALL_PACKAGE_DIR} COMPONENT package)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(zor_archive_platform windows-x64)
elseif(WIN32)
    set(zor_archive_platform windows-x86)
else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" zor_archive_platform)
endif()
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(zor_archive_extension .zip)
else()
    set(CPACK_GENERATOR TGZ)
    set(zor_archive_extension .tar.gz)
endif()

set(CPACK_PACKAGE_NAME zor)
set(CPACK_PACKAGE_VENDOR Quillonworks)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(zor_archive zor-${PROJECT_VERSION}-${zor_archive_platform})
set(CPACK_PACKAGE_FILE_NAME ${zor_archive})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/archives)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF) # the archive holds the package folder zor/ itself
set(CPACK_COMPONENTS_ALL package)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

# Windows plug-ins have their imports checked; the runner of a cross build runs under wine.
set(zor_import_check)
set(zor_wine_session)
if(WIN32)
    set(zor_import_check -DOBJDUMP=${CMAKE_OBJDUMP})
endif()
if(ZOR_WINE_SESSION)
    set(zor_wine_session COMMAND ${ZOR_WINE_SESSION})
endif()
add_custom_target(check-archive
    ${zor_wine_session}
    COMMAND ${CMAKE_COMMAND}
            -DARCHIVE=${CPACK_PACKAGE_DIRECTORY}/${zor_archive}${zor_archive_extension}
            -DWORK=${PROJECT_BINARY_DIR}/archive-check -DPLUGIN_SUFFIX=${ZOR_PLUGIN_SUFFIX}
            ${zor_import_check}
            -P ${PROJECT_SOURCE_DIR}/tests/package/check_archive.cmake
            -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvel-host>
    VERBATIM
    COMMENT "Checking the archive ${zor_archive}${zor_archive_extension}")
