# Runs at install time, when the install prefix is known: writes the main application's desktop
# entry, whose Exec names the installed program by its absolute path, and installs it into
# share/applications. Set by the caller: AMPORA_DESKTOP_ENTRY (the template) and
# AMPORA_MAIN_PROGRAM (the program, relative to the prefix). Written straight to its destination
# (DESTDIR honoured, listed in the install manifest), so installs into several prefixes at once
# share no file of the build tree.

# One Exec argument in double quotes (", `, $ and \ escaped with a backslash, % doubled), then
# escaped as a string value (backslash and newline), so any prefix gives the right path back.
set(exec "${CMAKE_INSTALL_PREFIX}/${AMPORA_MAIN_PROGRAM}")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(character "\"" "`" "$")
    string(REPLACE "${character}" "\\${character}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" AMPORA_EXEC "${exec}")

cmake_path(GET AMPORA_DESKTOP_ENTRY STEM LAST_ONLY name)
set(entry "${CMAKE_INSTALL_PREFIX}/share/applications/${name}")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${AMPORA_DESKTOP_ENTRY}" "$ENV{DESTDIR}${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
