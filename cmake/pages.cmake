# Pages and scripts, compiled into the program. The interface's documents and
# the content-page bridge are first put together from their parts
# (assemble.cmake, after pages/shell/parts.json); the parts themselves are not
# embedded. Sets EMBED_OUT, the generated source holding every embedded file.
set(PAGES_DIR ${CMAKE_SOURCE_DIR}/pages)
set(ASSEMBLED_DIR ${CMAKE_BINARY_DIR}/generated/pages)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAGES_DIR}/shell/parts.json)
file(READ ${PAGES_DIR}/shell/parts.json parts_json)
string(JSON view_count LENGTH "${parts_json}" views)
math(EXPR last_view "${view_count} - 1")
set(ASSEMBLED ${ASSEMBLED_DIR}/bridge.js)
foreach(i RANGE ${last_view})
  string(JSON view GET "${parts_json}" views ${i} 0)
  list(APPEND ASSEMBLED ${ASSEMBLED_DIR}/shell-${view}.html)
endforeach()
file(GLOB_RECURSE SHELL_PARTS CONFIGURE_DEPENDS ${PAGES_DIR}/shell/*)
add_custom_command(OUTPUT ${ASSEMBLED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ASSEMBLED_DIR}
  COMMAND ${CMAKE_COMMAND} -DPAGES=${PAGES_DIR} -DOUT=${ASSEMBLED_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/assemble.cmake
  DEPENDS ${SHELL_PARTS} ${PAGES_DIR}/bridge.js ${CMAKE_SOURCE_DIR}/cmake/assemble.cmake
  COMMENT "Assembling the interface pages" VERBATIM)

file(GLOB_RECURSE PAGE_FILES CONFIGURE_DEPENDS ${PAGES_DIR}/*)
list(FILTER PAGE_FILES EXCLUDE REGEX "^${PAGES_DIR}/shell/")
list(REMOVE_ITEM PAGE_FILES ${PAGES_DIR}/bridge.js)
set(EMBED_OUT ${CMAKE_BINARY_DIR}/generated/embedded_pages.cpp)
string(REPLACE ";" "|" EMBED_LIST "${PAGE_FILES};${ASSEMBLED}")
add_custom_command(OUTPUT ${EMBED_OUT}
  COMMAND ${CMAKE_COMMAND} -DOUT=${EMBED_OUT} "-DFILES=${EMBED_LIST}" "-DROOTS=${PAGES_DIR}|${ASSEMBLED_DIR}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  DEPENDS ${PAGE_FILES} ${ASSEMBLED} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  COMMENT "Embedding pages" VERBATIM)
