# The package a user drops into the host's packages folder, and its release archive.
#
# `cmake --install <build> --prefix <packages folder>` lays out zor/: externals/ the plug-ins,
# docs/ their reference pages (made by the build, so the host finds them up to date),
# examples/, a README listing the objects and the licence. The parts that install them name the component "package"; the runner
# and its host library are the component "runner", installed only when asked for. The LV2
# bundle (component "lv2") and the Pd package folder (component "pd") install under lib/ of
# the prefix.
#
# `cpack` (the package presets) archives that folder for the build's target:
# zor-<version>-linux-x86_64.tar.gz, zor-<version>-windows-x64.zip or
# zor-<version>-windows-x86.zip, in <build>/archives; the Linux one holds the LV2 bundle and the
# Pd package beside it. The target `check-archive` unpacks it into an empty folder and plays a
# note from there, in the stand-in host and in Pd (tests/package/check_archive.cmake).

# The objects kelm_add_object made, each with its reference page.
get_property(zor_objects GLOBAL PROPERTY ZOR_PACKAGE_OBJECTS)
list(JOIN zor_objects "," zor_object_words) # one word on a command line
set(zor_pages)
set(zor_page_targets)
foreach(object IN LISTS zor_objects)
    list(APPEND zor_pages ${ZOR_PACKAGE_DIR}/docs/${object}.orvelref.xml)
    list(APPEND zor_page_targets ${object}.reference_page)
endforeach()

# A README lists the objects with the digests of their pages (cmake/package_readme.cmake):
# the target <target> writes <output> from the template cmake/packaging/<template>, listing the
# objects <objects> (words separated by commas).
function(zor_add_package_readme target template output objects)
    set(template ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/packaging/${template})
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_readme.cmake)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${output}
                -DDOCS=${ZOR_PACKAGE_DIR}/docs -DOBJECTS=${objects} -DPROJECT_VERSION=${PROJECT_VERSION}
                -DZOR_PLUGIN_SUFFIX=${ZOR_PLUGIN_SUFFIX} -P ${script}
        DEPENDS ${template} ${script} ${zor_pages} ${zor_page_targets}
        COMMENT "Listing the objects in ${output}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(zor_readme ${PROJECT_BINARY_DIR}/packaging/README)
zor_add_package_readme(package-readme README.in ${zor_readme} ${zor_object_words})
install(FILES ${zor_readme} ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ZOR_INSTALL_PACKAGE_DIR} COMPONENT package)

# The Pd package folder, where Pd's headers are found: kelm_add_object builds each object's
# external, <class>.pd_linux, and its help patch, <class>-help.pd, into ZOR_PD_PACKAGE_DIR
# (recording the class in ZOR_PD_OBJECTS), and its README lists the objects. The three kinds of
# file install into ZOR_INSTALL_PD_DIR, component "pd"; zor_pd_files names them, relative to the
# folder.
get_property(zor_pd_objects GLOBAL PROPERTY ZOR_PD_OBJECTS)
set(zor_pd_files)
if(ZOR_PD_BUILT)
    list(JOIN zor_pd_objects "," zor_pd_object_words)
    zor_add_package_readme(pd-package-readme README-pd.in ${ZOR_PD_PACKAGE_DIR}/README ${zor_pd_object_words})
    set(zor_pd_files README)
    foreach(object IN LISTS zor_pd_objects)
        list(APPEND zor_pd_files ${object}.pd_linux ${object}-help.pd)
    endforeach()
    list(TRANSFORM zor_pd_files PREPEND ${ZOR_PD_PACKAGE_DIR}/ OUTPUT_VARIABLE zor_pd_built_files)
    install(FILES ${zor_pd_built_files} DESTINATION ${ZOR_INSTALL_PD_DIR} COMPONENT pd)
endif()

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
set(zor_archive_beside) # what the archive holds beside zor/
if(ZOR_LV2_BUILT)
    list(APPEND CPACK_COMPONENTS_ALL lv2)
    foreach(file manifest.ttl zor.solokey.so zor.solokey.ttl)
        list(APPEND zor_archive_beside lib/lv2/zor.solokey.lv2/${file})
    endforeach()
endif()
if(ZOR_PD_BUILT)
    list(APPEND CPACK_COMPONENTS_ALL pd)
    list(TRANSFORM zor_pd_files PREPEND ${ZOR_INSTALL_PD_DIR}/ OUTPUT_VARIABLE zor_pd_archived_files)
    list(APPEND zor_archive_beside ${zor_pd_archived_files})
endif()
list(JOIN zor_archive_beside "," zor_archive_beside)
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
# The Pd package of the archive is played in Debian's Pd.
set(zor_pd_check)
if(ZOR_PD_BUILT)
    find_program(ZOR_PD pd)
    set(zor_pd_check -DPD=${ZOR_PD} -DPD_PACKAGE=${ZOR_INSTALL_PD_DIR} -DPD_OBJECTS=${zor_pd_object_words})
endif()
add_custom_target(check-archive
    ${zor_wine_session}
    COMMAND ${CMAKE_COMMAND}
            -DARCHIVE=${CPACK_PACKAGE_DIRECTORY}/${zor_archive}${zor_archive_extension}
            -DWORK=${PROJECT_BINARY_DIR}/archive-check -DOBJECTS=${zor_object_words}
            -DPLUGIN_SUFFIX=${ZOR_PLUGIN_SUFFIX} -DBESIDE=${zor_archive_beside}
            ${zor_import_check} ${zor_pd_check}
            -P ${PROJECT_SOURCE_DIR}/tests/package/check_archive.cmake
            -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvel-host>
    VERBATIM
    COMMENT "Checking the archive ${zor_archive}${zor_archive_extension}")
