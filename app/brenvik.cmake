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
# The desktop entry names the launcher by its full path, under the prefix the
# installation goes to (cmake --install --prefix, or /usr in the package):
# so it is written when installing.
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/resources/brenvik.desktop\" entry)
  string(REPLACE \"Exec=brenvik-start\"
         \"Exec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brenvik-start\" entry \"\${entry}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/installed/brenvik.desktop\" \"\${entry}\")")
install(PROGRAMS ${CMAKE_BINARY_DIR}/brenvik-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/BRENVIK_HELP.pdf ${CMAKE_BINARY_DIR}/BRENVIK_HELPen.pdf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/brenvik OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/brenvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/installed/brenvik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Building the program also writes the help documents it opens.
add_dependencies(brenvik brenvik_help)
