# What the package checks do with folders: make a fresh one outside the build tree, and compare
# the files a folder holds with the files it should hold.
#
#   zor_fresh_folder(<variable> <name>)
#
# sets the variable to a new, empty folder <name>-<random> in TMPDIR (or /tmp).
#
#   zor_check_files(<folder> <wanted files> <failures variable> <what it is>)
#
# appends to the failures variable, when the files below the folder (relative to it) are not
# just the wanted ones, which files it holds and which it should.

function(zor_fresh_folder variable name)
    if(DEFINED ENV{TMPDIR})
        set(temporary "$ENV{TMPDIR}")
    else()
        set(temporary /tmp)
    endif()
    string(RANDOM LENGTH 12 random)
    set(folder "${temporary}/${name}-${random}")
    file(MAKE_DIRECTORY "${folder}")
    set(${variable} "${folder}" PARENT_SCOPE)
endfunction()

function(zor_check_files folder wanted failures_var what)
    file(GLOB_RECURSE found RELATIVE "${folder}" "${folder}/*")
    list(SORT found)
    list(SORT wanted)
    if(NOT found STREQUAL wanted)
        list(JOIN found "\n  " found)
        list(JOIN wanted "\n  " wanted)
        set(${failures_var} "${${failures_var}}${what} holds\n  ${found}\nand should hold\n  ${wanted}\n" PARENT_SCOPE)
    endif()
endfunction()
