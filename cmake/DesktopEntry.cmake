# The desktop entry of the desktop program, written from data/quillstow.desktop.in for the path the program
# is installed at. Its Exec value is made the way the program makes its own autostart entry
# (desktopEntryExecValue): the path as one argument in double quotes, with ", `, $ and \ taking a backslash
# inside the quotes and % doubled, and then the escapes of every string value (a backslash written twice,
# line breaks and tabs as \n, \t, \r). An install prefix holding such characters still gives a valid entry
# that starts that program.
#
# As a script: cmake -DTEMPLATE=<in> -DOUTPUT=<entry> -DPROGRAM=<program path> -P DesktopEntry.cmake

function(quillstow_desktop_exec_value out path)
    string(REPLACE "\\" "\\\\" quoted "${path}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "\$" "\\\$" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    set(quoted "\"${quoted}\"")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "\n" "\\n" quoted "${quoted}")
    string(REPLACE "\t" "\\t" quoted "${quoted}")
    string(REPLACE "\r" "\\r" quoted "${quoted}")
    set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

function(quillstow_configure_desktop_entry template output program)
    quillstow_desktop_exec_value(QUILLSTOW_EXEC "${program}")
    configure_file("${template}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    quillstow_configure_desktop_entry("${TEMPLATE}" "${OUTPUT}" "${PROGRAM}")
endif()
