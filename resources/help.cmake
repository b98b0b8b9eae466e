# The help documents. A small build-time program turns each help source into a
# PDF in the build folder, next to the programs, where the program opens it.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(make_help_pdf ${PROJECT_SOURCE_DIR}/tools/make_help_pdf.cpp)
target_link_libraries(make_help_pdf PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(make_help_pdf PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
target_include_directories(make_help_pdf PRIVATE ${PROJECT_BINARY_DIR}/generated)

set(BRENVIK_HELP_SOURCES ${PROJECT_SOURCE_DIR}/resources/help)
set(BRENVIK_HELP_PICTURES
    ${PROJECT_SOURCE_DIR}/resources/icons/brenvik.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/font.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/hit_list.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/open_folder.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/print.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/quit.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/save.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/search.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/show_results.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/show_results_disabled.svg
    ${PROJECT_SOURCE_DIR}/resources/pictures/disk_magnifier.svg
)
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

# The window tests read the built documents back.
if(TARGET brenvik_forms_tests)
  target_compile_definitions(brenvik_forms_tests PRIVATE BRENVIK_HELP_FOLDER="${CMAKE_BINARY_DIR}")
  add_dependencies(brenvik_forms_tests brenvik_help)
endif()
