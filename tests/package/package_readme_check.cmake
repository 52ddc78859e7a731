# The package's README names every object the package holds, each on a line of its own list.
#
#   zor_check_package_readme(<README file> <objects> <failures variable>)
#
# appends what is missing to the failures variable.

function(zor_check_package_readme readme objects failures_var)
    file(READ "${readme}" text)
    set(failures "${${failures_var}}")
    foreach(object IN LISTS objects)
        string(FIND "${text}" "\n  ${object}  " at)
        if(at EQUAL -1)
            string(APPEND failures "${readme} does not list the object ${object}\n")
        endif()
    endforeach()
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()
