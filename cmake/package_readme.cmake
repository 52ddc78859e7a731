# The package's README, made by the build once the reference pages are: the template with a
# line for each object the package holds, its class name and the digest of its reference page,
# so that the list names every object kelm_add_object made and says of each what its own page
# says.
#
#   cmake -DTEMPLATE=<README.in> -DOUTPUT=<README> -DDOCS=<package docs folder>
#         -DOBJECTS=<class>,<class>... -DPROJECT_VERSION=<version> -DZOR_PLUGIN_SUFFIX=<ext>
#         -P package_readme.cmake

cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" objects "${OBJECTS}")
set(width 0)
foreach(object IN LISTS objects)
    string(LENGTH "${object}" length)
    if(length GREATER width)
        set(width ${length})
    endif()
endforeach()

set(ZOR_PACKAGE_OBJECT_LINES)
foreach(object IN LISTS objects)
    file(READ "${DOCS}/${object}.orvelref.xml" page)
    set(digest "")
    if(page MATCHES "<digest>([^<]*)</digest>") # the page's first digest is the class's
        set(digest "${CMAKE_MATCH_1}")
        # The page escapes these; "&amp;" comes back last, so that it never starts another.
        string(REPLACE "&lt;" "<" digest "${digest}")
        string(REPLACE "&gt;" ">" digest "${digest}")
        string(REPLACE "&quot;" "\"" digest "${digest}")
        string(REPLACE "&apos;" "'" digest "${digest}")
        string(REPLACE "&amp;" "&" digest "${digest}")
    endif()
    string(LENGTH "${object}" length)
    math(EXPR padding "${width} - ${length} + 2")
    string(REPEAT " " ${padding} gap)
    string(APPEND ZOR_PACKAGE_OBJECT_LINES "  ${object}${gap}${digest}\n")
endforeach()
string(REGEX REPLACE "\n$" "" ZOR_PACKAGE_OBJECT_LINES "${ZOR_PACKAGE_OBJECT_LINES}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
