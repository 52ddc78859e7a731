# How a plug-in carries the compiler runtime.
#
# A Windows machine has the host and the system's DLLs, not the toolchain's runtime (its C++
# library, unwinder and threads library), and Windows would not look for it beside a plug-in
# anyway. So a MinGW plug-in links that runtime statically and imports only system DLLs and the
# host's library. Its copy of the runtime is its own: nothing may cross the host interface but
# C, no C++ object and no exception. On 32-bit Windows it also registers its unwind tables with
# its own copy when the process shares the runtime DLL (kelm/wrapper/mingw_unwind_tables.cpp).
#
#   zor_link_runtime_into_plugin(<target>)

function(zor_link_runtime_into_plugin target)
    if(NOT MINGW)
        return()
    endif()
    target_link_options(${target} PRIVATE -static)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kelm/wrapper/mingw_unwind_tables.cpp)
    endif()
endfunction()
