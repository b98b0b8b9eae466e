# The help documents. A small build-time program turns each help source into a
# PDF in the build folder, next to the programs, where the program opens it.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(make_help_pdf ${PROJECT_SOURCE_DIR}/tools/make_help_pdf.cpp)
target_link_libraries(make_help_pdf PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(make_help_pdf PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

set(BRENVIK_HELP_SOURCES ${PROJECT_SOURCE_DIR}/resources/help)
file(GLOB BRENVIK_HELP_PICTURES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/resources/icons/*.svg ${PROJECT_SOURCE_DIR}/resources/pictures/*.svg)
set(BRENVIK_HELP_PDFS)
foreach(document "help_de.html|BRENVIK_HELP.pdf" "help_en.html|BRENVIK_HELPen.pdf")
  string(REPLACE "|" ";" document ${document})
  list(GET document 0 source)
  list(GET document 1 pdf)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${pdf}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:make_help_pdf> ${BRENVIK_HELP_SOURCES}/${source}
            ${CMAKE_BINARY_DIR}/${pdf} ${PROJECT_SOURCE_DIR}/resources
    DEPENDS make_help_pdf ${BRENVIK_HELP_SOURCES}/${source} ${BRENVIK_HELP_SOURCES}/help.css
            ${BRENVIK_HELP_PICTURES}
    COMMENT "Writing the help document ${pdf}"
    VERBATIM)
  list(APPEND BRENVIK_HELP_PDFS ${CMAKE_BINARY_DIR}/${pdf})
endforeach()
add_custom_target(brenvik_help ALL DEPENDS ${BRENVIK_HELP_PDFS})

# The window tests read the built documents back; the test target is made
# later in the including folder, so this step waits until it exists.
function(brenvik_attach_help_to_tests)
  if(TARGET brenvik_forms_tests)
    target_compile_definitions(brenvik_forms_tests PRIVATE
      BRENVIK_HELP_FOLDER="${CMAKE_BINARY_DIR}")
    add_dependencies(brenvik_forms_tests brenvik_help)
  endif()
endfunction()
cmake_language(DEFER CALL brenvik_attach_help_to_tests)
