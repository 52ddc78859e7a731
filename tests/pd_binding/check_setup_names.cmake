# The names Pd looks for a loaded external's setup routine by.
include(${KELM_OBJECT})

foreach(case "zor.solokey=setup_zor0x2esolokey" "zor.velocurve=setup_zor0x2evelocurve" "solokey=solokey_setup"
             "a_b9=a_b9_setup" "a-b~=setup_a0x2db0x7e")
    string(REPLACE "=" ";" case "${case}")
    list(GET case 0 class_name)
    list(GET case 1 expected)
    kelm_pd_setup_name("${class_name}" setup)
    if(NOT setup STREQUAL expected)
        message(FATAL_ERROR "the setup name of ${class_name} is ${setup}, not ${expected}")
    endif()
endforeach()
