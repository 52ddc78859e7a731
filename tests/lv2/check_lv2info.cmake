# lv2info, lilv's own listing of a plug-in, finds zor.solokey by its URI in the installed bundle
# and lists it as its description says: the plug-in, its class, its features and its five ports
# with their symbols, names, ranges, defaults and the titles of their values.
#
# LV2_PATH is the install's lib/lv2 and the folder of LV2's own bundles, as a system's
# default path holds both: the classes (a MIDI plug-in) are defined there.
#
#   cmake -DLV2INFO=<lv2info> -DPREFIX=<install prefix> -DSYSTEM_BUNDLES=<folder of core.lv2>
#         [-DMISSING=<why lv2info is missing>] -P check_lv2info.cmake
#
# lv2info prints each entry as "Label: value" with continuation lines, in an order of its own
# for some (the scale points, the types); so each section, the plug-in's and each port's, is
# read into a sorted list of "Label=value" entries and compared whole.

cmake_minimum_required(VERSION 3.25)

if(MISSING)
    message("check_lv2info.cmake: Skipped\n${MISSING}")
    return()
endif()

set(uri urn:quillonworks:zor.solokey)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${PREFIX}/lib/lv2:${SYSTEM_BUNDLES}" "${LV2INFO}" ${uri}
    OUTPUT_VARIABLE listing ERROR_VARIABLE complained RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT complained STREQUAL "")
    message(FATAL_ERROR "lv2info ${uri}: exit status ${status}\n${listing}${complained}")
endif()

# The sections: the plug-in's before "Port 0:", then each port's.
string(REPLACE ";" "," listing "${listing}")
string(REGEX REPLACE "\n\tPort ([0-9]+):\n" ";\\1\n" sections "${listing}")

# A section's lines as sorted "Label=value" entries; a continuation line has its label's.
function(entries_of section out)
    string(REPLACE "\n" ";" lines "${section}")
    set(entries)
    set(label)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        elseif(line MATCHES "^([A-Z][A-Za-z ]*):[ \t]*(.*)$")
            set(label "${CMAKE_MATCH_1}")
            if(NOT CMAKE_MATCH_2 STREQUAL "")
                list(APPEND entries "${label}=${CMAKE_MATCH_2}")
            endif()
        else()
            list(APPEND entries "${label}=${line}")
        endif()
    endforeach()
    list(SORT entries)
    set(${out} "${entries}" PARENT_SCOPE)
endfunction()

set(lv2 "http://lv2plug.in/ns/lv2core#")
set(atom "http://lv2plug.in/ns/ext/atom#")
set(bundle file://${PREFIX}/lib/lv2/zor.solokey.lv2/)
set(wanted_plugin "=${uri}" "Name=zor.solokey" "Class=MIDI Plugin" "Author=Quillonworks" "Has latency=no"
    "Bundle=${bundle}" "Binary=${bundle}zor.solokey.so" "Data URIs=${bundle}manifest.ttl"
    "Data URIs=${bundle}zor.solokey.ttl" "Required Features=http://lv2plug.in/ns/ext/urid#map"
    "Optional Features=${lv2}hardRTCapable")
set(range "Minimum=0.000000" "Maximum=2.000000" "Default=0.000000")
set(enumeration "Type=${lv2}ControlPort" "Type=${lv2}InputPort" ${range} "Properties=${lv2}enumeration"
    "Properties=${lv2}integer")
set(wanted_port_0 "Type=${atom}AtomPort" "Type=${lv2}InputPort" "Symbol=midi_in" "Name=MIDI In"
    "Designation=${lv2}control")
set(wanted_port_1 "Type=${atom}AtomPort" "Type=${lv2}OutputPort" "Symbol=midi_out" "Name=MIDI Out")
set(wanted_port_2 ${enumeration} "Symbol=legatomode" "Name=Legato Mode" [[Scale Points=0 = "None"]]
    [[Scale Points=1 = "Overlap"]] [[Scale Points=2 = "Orvel-NoVelocity"]])
set(wanted_port_3 ${enumeration} "Symbol=priority" "Name=Priority Mode" [[Scale Points=0 = "Last Note"]]
    [[Scale Points=1 = "Low Note"]] [[Scale Points=2 = "High Note"]])
set(wanted_port_4 "Type=${lv2}ControlPort" "Type=${lv2}InputPort" "Symbol=channel" "Name=Channel"
    "Minimum=0.000000" "Maximum=16.000000" "Default=0.000000" "Properties=${lv2}integer"
    [[Scale Points=0 = "All channels"]])

set(failures)
list(LENGTH sections count)
if(NOT count EQUAL 6)
    math(EXPR ports "${count} - 1")
    string(APPEND failures "${ports} ports, not 5\n")
endif()
set(index -1)
foreach(section IN LISTS sections)
    if(index EQUAL -1)
        set(name plugin)
    else()
        string(REGEX MATCH "^([0-9]+)\n" _ "${section}")
        set(name port_${CMAKE_MATCH_1})
        string(REGEX REPLACE "^[0-9]+\n" "" section "${section}")
    endif()
    math(EXPR index "${index} + 1")
    entries_of("${section}" listed)
    set(wanted ${wanted_${name}})
    list(SORT wanted)
    if(NOT listed STREQUAL wanted)
        list(JOIN listed "\n  " listed)
        list(JOIN wanted "\n  " wanted)
        string(APPEND failures "${name}:\n  ${listed}\n--- expected\n  ${wanted}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "lv2info ${uri}, with LV2_PATH=${PREFIX}/lib/lv2:${SYSTEM_BUNDLES}:\n${failures}")
endif()
