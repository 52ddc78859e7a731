# The Pd package folder zor/ played in Debian's Pd the ways a user reaches it: named on Pd's
# path (pd -path <folder>), and copied into ~/pd-externals, a folder Pd searches by itself,
# where a patch finds it with [declare -stdpath zor], or names its boxes with the folder,
# [zor/zor.solokey].
#
#   zor_check_pd_package(<pd> <folder> <work folder> <failures variable> [<preload>])
#
# A sanitizer build's externals play in Pd with the sanitizers' runtime <preload> preloaded,
# and leak detection off (cmake/host_preload.cmake).
#
# Each way, a patch plays a note through zor.solokey into zor.velocurve and opens the help
# patch of each box as right-click Help does; Pd must print the note's shaped velocity and its
# number, then what each help patch's example plays when it opens, and no error. The copy and
# Pd's home folder (HOME, so that no preferences of the machine's user count) are made in the
# work folder. Appends what went wrong to the failures variable.

# `declare` is what the patch adds to Pd's search path, `folder` what its boxes' names start with.
function(zor_play_in_pd pd work name declare folder environment failures_var)
    set(failures "${${failures_var}}")
    set(patch "${work}/${name}.pd")
    set(declaration "")
    set(declaration_box "")
    if(declare)
        set(declaration "#X declare ${declare};\n")
        set(declaration_box "#X obj 250 250 declare ${declare};\n")
    endif()
    # Boxes 0 and 1 are the objects, whose top left corners the popups point into; [t b b]
    # plays the note before it opens the help patches.
    file(WRITE "${patch}" "#N canvas 0 50 450 300 12;\n${declaration}"
        "#X obj 30 30 ${folder}zor.solokey;\n"
        "#X obj 30 90 ${folder}zor.velocurve @curve 0.5;\n"
        "#X obj 30 150 print velocity;\n"
        "#X obj 200 150 print note;\n"
        "#X obj 200 30 loadbang;\n"
        "#X obj 200 60 t b b;\n"
        "#X msg 250 90 60 100;\n"
        "#X msg 300 120 \\; pd-${name}.pd done-popup 2 33 33 \\; pd-${name}.pd done-popup 2 33 93 \\; pd quit;\n"
        "${declaration_box}"
        "#X connect 0 0 3 0;\n#X connect 0 1 1 0;\n#X connect 1 0 2 0;\n#X connect 4 0 5 0;\n"
        "#X connect 5 0 7 0;\n#X connect 5 1 6 0;\n#X connect 6 0 0 0;\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} "${pd}" -nogui -batch -noprefs -stderr
                            ${ARGN} -open "${patch}"
        TIMEOUT 60 OUTPUT_VARIABLE stdout ERROR_VARIABLE said RESULT_VARIABLE status)
    string(APPEND said "${stdout}")
    set(played "velocity: 113\nnote: 60\n")
    string(FIND "${said}" "${played}" note_at)
    string(FIND "${said}" "outlet1: 40\noutlet0: 64\n" solokey_help_at)
    string(FIND "${said}" "outlet0: 40\n" velocurve_help_at)
    list(JOIN ARGN " " arguments)
    list(JOIN environment " " environment)
    if(NOT status EQUAL 0 OR NOT note_at EQUAL 0 OR solokey_help_at EQUAL -1 OR velocurve_help_at EQUAL -1
       OR said MATCHES "error|couldn't|sorry|fail")
        string(APPEND failures "${name}: pd ${arguments} -open ${patch} (${environment}): exit status ${status}, "
            "Pd's console\n${said}--- expected ${played}then the examples of both help patches, and no error\n")
    endif()
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()

function(zor_check_pd_package pd folder work failures_var)
    set(failures "${${failures_var}}")
    file(REMOVE_RECURSE "${work}")
    set(home "${work}/home")
    file(MAKE_DIRECTORY "${home}/pd-externals")
    file(COPY "${folder}/" DESTINATION "${home}/pd-externals/zor")
    set(environment HOME=${home})
    if(ARGN)
        list(APPEND environment LD_PRELOAD=${ARGN} "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0")
    endif()
    zor_play_in_pd("${pd}" "${work}" on_the_path "" "" "${environment}" failures -path "${folder}")
    zor_play_in_pd("${pd}" "${work}" declared "-stdpath zor" "" "${environment}" failures)
    zor_play_in_pd("${pd}" "${work}" in_its_folder "" "zor/" "${environment}" failures)
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()
