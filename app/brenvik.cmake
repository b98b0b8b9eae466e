# The desktop program. It is built into the top of the build folder, where the
# help documents lie, so that starting it there finds them.
include(GNUInstallDirs)

add_executable(brenvik ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(brenvik PRIVATE brenvik_forms)
set_target_properties(brenvik PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Installed, the program keeps its settings in a folder of the
# user's own; a small launcher starts it there, next to links to the help files.
# The launcher finds the program and the help files relative to itself, so the
# installed tree may be moved (cmake --install --prefix).
file(RELATIVE_PATH BRENVIK_HELP_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/brenvik)
configure_file(${PROJECT_SOURCE_DIR}/app/brenvik-start.in
               ${CMAKE_BINARY_DIR}/brenvik-start @ONLY)
file(READ ${PROJECT_SOURCE_DIR}/resources/brenvik.desktop BRENVIK_DESKTOP_ENTRY)
string(REPLACE "Exec=brenvik-start" "Exec=${CMAKE_INSTALL_FULL_BINDIR}/brenvik-start"
       BRENVIK_DESKTOP_ENTRY "${BRENVIK_DESKTOP_ENTRY}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/brenvik.desktop CONTENT "${BRENVIK_DESKTOP_ENTRY}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/resources/brenvik.desktop)

install(TARGETS brenvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/brenvik-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/BRENVIK_HELP.pdf ${CMAKE_BINARY_DIR}/BRENVIK_HELPen.pdf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/brenvik OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/brenvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/brenvik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Building the program also writes the help documents it opens.
add_dependencies(brenvik brenvik_help)
