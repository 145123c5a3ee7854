# Program pictures (window icon, button frame) are embedded into the binary:
# every file under resources/ becomes a byte array in generated/kq_resources.cpp.
file(GLOB KQ_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(KQ_RESOURCES_CPP ${CMAKE_BINARY_DIR}/generated/kq_resources.cpp)
# The file list travels to the script as one argument, joined with '|', since a
# CMake list would be split into several command-line words on the way.
string(REPLACE ";" "|" KQ_RESOURCE_LIST "${KQ_RESOURCE_FILES}")
add_custom_command(
  OUTPUT ${KQ_RESOURCES_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${KQ_RESOURCES_CPP} "-DIN=${KQ_RESOURCE_LIST}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
  DEPENDS ${KQ_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
  VERBATIM)
target_sources(kq_engine PRIVATE ${KQ_RESOURCES_CPP})
