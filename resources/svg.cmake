# Icons and pictures. The info window draws its picture with QSvgRenderer; the
# tool buttons load their SVG icons through Qt's SVG icon engine.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_link_libraries(brenvik_forms PUBLIC Qt6::Svg)

# The resource file is compiled into object files that every program linking
# brenvik_forms takes in directly: inside the static library its initializer
# would be dropped by the linker, since nothing refers to it by name.
set(BRENVIK_QRC ${PROJECT_SOURCE_DIR}/resources/brenvik.qrc)
set_source_files_properties(${BRENVIK_QRC} PROPERTIES SKIP_AUTORCC ON)
qt6_add_resources(BRENVIK_PICTURE_SOURCES ${BRENVIK_QRC})
add_library(brenvik_pictures OBJECT ${BRENVIK_PICTURE_SOURCES})
set_target_properties(brenvik_pictures PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
target_link_libraries(brenvik_pictures PRIVATE Qt6::Core)
target_sources(brenvik_forms INTERFACE $<TARGET_OBJECTS:brenvik_pictures>)
