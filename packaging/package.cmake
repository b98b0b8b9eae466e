# What an installation holds besides the libraries' targets: every program
# with its manual pages in English and German, the file types of the disk
# images, the AppStream metadata with pictures of the windows, and the Debian
# package made from it all (bash scripts/package.sh).
include(GNUInstallDirs)

# The English pages are made from each program's --help at build time, so
# they say what the program says; the German pages are written
# (packaging/man/de/PROGRAM.1) and a test checks that each names every
# option of --help.
find_program(BRENVIK_HELP2MAN help2man)
find_package(Python3 COMPONENTS Interpreter)
find_program(BRENVIK_GZIP gzip)
if(NOT BRENVIK_HELP2MAN)
  message(STATUS "help2man not found: the English manual pages are not made")
endif()
set(BRENVIK_MAN_FOLDER ${CMAKE_BINARY_DIR}/man)
set(BRENVIK_MAN_PAGES)
set(BRENVIK_MAN_PROGRAMS)

# One program: installed, its two manual pages made and installed, and the
# test of the German page. A program this configuration does not build (the
# desktop program without BRENVIK_GUI, a program still to come) is passed over.
function(brenvik_program target summary)
  if(NOT TARGET ${target})
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(german_source ${PROJECT_SOURCE_DIR}/packaging/man/de/${target}.1)
  if(NOT EXISTS ${german_source})
    message(FATAL_ERROR "${target} has no German manual page: write ${german_source}")
  endif()
  # The version number comes from project() as in every other place.
  set(BRENVIK_VERSION ${PROJECT_VERSION})
  configure_file(${german_source} ${BRENVIK_MAN_FOLDER}/de/${target}.1 @ONLY)
  set(pages ${BRENVIK_MAN_FOLDER}/de/${target}.1)
  if(BRENVIK_HELP2MAN)
    add_custom_command(
      OUTPUT ${BRENVIK_MAN_FOLDER}/en/${target}.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BRENVIK_MAN_FOLDER}/en
      COMMAND ${BRENVIK_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
              --name=${summary} --output=${BRENVIK_MAN_FOLDER}/en/${target}.1
              $<TARGET_FILE:${target}>
      DEPENDS ${target}
      COMMENT "Writing the manual page of ${target}"
      VERBATIM)
    list(APPEND pages ${BRENVIK_MAN_FOLDER}/en/${target}.1)
  endif()
  # Installed compressed, as Debian keeps manual pages.
  foreach(page ${pages})
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${BRENVIK_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      VERBATIM)
  endforeach()
  install(FILES ${BRENVIK_MAN_FOLDER}/de/${target}.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
  if(BRENVIK_HELP2MAN)
    install(FILES ${BRENVIK_MAN_FOLDER}/en/${target}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  list(TRANSFORM pages APPEND .gz)
  set(BRENVIK_MAN_PAGES ${BRENVIK_MAN_PAGES} ${pages} PARENT_SCOPE)
  set(BRENVIK_MAN_PROGRAMS ${BRENVIK_MAN_PROGRAMS} ${target} PARENT_SCOPE)

  if(BRENVIK_TESTS AND BRENVIK_HELP2MAN AND Python3_Interpreter_FOUND)
    add_test(NAME ManualPages.${target}
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/package/check_manual_page.py
                     $<TARGET_FILE:${target}> ${BRENVIK_MAN_FOLDER}/en/${target}.1
                     ${BRENVIK_MAN_FOLDER}/de/${target}.1)
  endif()
endfunction()

# The programs, each once.
brenvik_program(brenvik "find Atari 8-bit files inside folders of disk images (desktop program)")
brenvik_program(brenvik-find "search the Atari disk images of a folder tree for files by name")
brenvik_program(brenvik-ls "list the files of Atari disk images")
brenvik_program(brenvik-get "write one file of an Atari disk image")
brenvik_program(brenvik-dupes "list identical Atari disks and files in a folder tree of disk images")
brenvik_program(brenvik-catalog "write a CSV catalogue of the Atari disk images of a folder tree")
brenvik_program(brenvik-extract "write every file of an Atari disk image into a folder")
brenvik_program(brenvik-cat "show one file of an Atari disk image as text, listing or dump")

add_custom_target(brenvik_manual_pages ALL DEPENDS ${BRENVIK_MAN_PAGES})
list(JOIN BRENVIK_MAN_PROGRAMS ", " BRENVIK_PROGRAM_NAMES)
# The metadata names every program installed.
set(BRENVIK_PROVIDED_BINARIES)
foreach(program ${BRENVIK_MAN_PROGRAMS})
  string(APPEND BRENVIK_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
endforeach()

# The file types: shared-mime-info reads the definitions, the desktop entry
# names them, so a file manager opens an image with Brenvik.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brenvik-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME brenvik.xml)

# AppStream: the identifier needs a domain of the project's own, and the
# pictures an address on the web where software centres fetch them; the
# pictures themselves are made from the program (below) and installed too.
set(BRENVIK_APP_ID "org.example.brenvik" CACHE STRING "AppStream identifier (reverse domain)")
set(BRENVIK_HOMEPAGE "https://brenvik.example.org" CACHE STRING "The project's web address")
set(BRENVIK_METAINFO ${CMAKE_BINARY_DIR}/${BRENVIK_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/brenvik.metainfo.xml.in ${BRENVIK_METAINFO} @ONLY)
install(FILES ${BRENVIK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(TARGET brenvik)
  # The pictures of the windows: the program itself started on Qt's
  # offscreen platform on a folder of sample disks, looked at and closed by
  # the window probe. Made by the package script (not by every build).
  add_library(brenvik_window_probe MODULE ${PROJECT_SOURCE_DIR}/tools/window_probe/window_probe.cpp)
  target_link_libraries(brenvik_window_probe PRIVATE Qt6::Widgets)
  set_target_properties(brenvik_window_probe PROPERTIES
    AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probe_plugins/generic)
  set(BRENVIK_SCREENSHOTS ${CMAKE_BINARY_DIR}/screenshots)
  set(BRENVIK_SAMPLES ${CMAKE_BINARY_DIR}/screenshot_disks)
  set(BRENVIK_SCREENSHOT_FILES)
  foreach(language en de)
    list(APPEND BRENVIK_SCREENSHOT_FILES ${BRENVIK_SCREENSHOTS}/main-window-${language}.png
         ${BRENVIK_SCREENSHOTS}/image-contents-${language}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${BRENVIK_SCREENSHOT_FILES}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRENVIK_SAMPLES} ${BRENVIK_SCREENSHOTS}/home
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/sample_disks.py ${BRENVIK_SAMPLES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRENVIK_SCREENSHOTS}/home
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            QT_PLUGIN_PATH=${CMAKE_BINARY_DIR}/probe_plugins
            QT_QPA_GENERIC_PLUGINS=brenvikprobe:${BRENVIK_SCREENSHOTS}/home
            XDG_CACHE_HOME=${BRENVIK_SCREENSHOTS}/home
            ${PROJECT_SOURCE_DIR}/packaging/take_screenshots.sh $<TARGET_FILE:brenvik>
            ${BRENVIK_SAMPLES} ${BRENVIK_SCREENSHOTS}
    DEPENDS brenvik brenvik_window_probe ${PROJECT_SOURCE_DIR}/packaging/sample_disks.py
            ${PROJECT_SOURCE_DIR}/packaging/take_screenshots.sh
    COMMENT "Taking the pictures of the windows"
    VERBATIM)
  add_custom_target(brenvik_screenshots DEPENDS ${BRENVIK_SCREENSHOT_FILES})
  install(FILES ${BRENVIK_SCREENSHOT_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/brenvik/screenshots OPTIONAL)
endif()

# The Debian package: cpack from this build's install rules. Its
# dependencies are the Debian packages of the libraries the programs link
# (found by dpkg-shlibdeps; libqt6svg6 also brings the plugin that draws the
# icons).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brenvik")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find Atari 8-bit files inside folders of disk images")
set(CPACK_PACKAGE_DESCRIPTION
    "Brenvik searches folders of Atari 8-bit disk images (ATR, XFD, DCM, ATX, PRO,\n"
    "gzip-compressed images and the images inside zip and 7z archives) for files\n"
    "by name and reports where each is. It reads Atari DOS 1, 2, 2.5, MyDOS,\n"
    "SpartaDOS, BW-DOS, SpartaDOS X, DOS 3, LiteDOS and DOS XE disks.\n"
    "Programs: ${BRENVIK_PROGRAM_NAMES}.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brenvik developers <brenvik@example.org>" CACHE STRING
    "The Debian package's maintainer")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BRENVIK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n, xdg-utils")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
