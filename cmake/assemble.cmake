# Puts the interface's documents together from their parts, as listed in
# pages/shell/parts.json: one document per view (bar, side, panel) with its
# style and scripts inline, each carrying only what that view shows, and the
# content-page bridge with the keyboard table it shares with the interface.
# Run at build time, and by the page tests:
#   cmake -DPAGES=<pages folder> -DOUT=<folder> -P assemble.cmake
# Writes shell-<view>.html for each view and bridge.js into OUT.
if(NOT PAGES OR NOT OUT)
  message(FATAL_ERROR "assemble.cmake needs -DPAGES=<pages folder> and -DOUT=<folder>")
endif()
file(READ "${PAGES}/shell/parts.json" parts)

# The contents of the files named by the JSON array at the given path of
# parts.json, one after the other.
function(read_parts out)
  string(JSON n LENGTH "${parts}" ${ARGN})
  set(text "")
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON name GET "${parts}" ${ARGN} ${i})
      file(READ "${PAGES}/${name}" part)
      string(APPEND text "${part}")
    endforeach()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Replaces each marker of the template, in the order they appear, by the
# value of the variable of the same name. One pass: a part's text is never
# searched for markers.
function(fill_markers out tmpl)
  set(rest "${tmpl}")
  set(text "")
  foreach(marker IN LISTS ARGN)
    string(FIND "${rest}" "@@${marker}@@" pos)
    if(pos EQUAL -1)
      message(FATAL_ERROR "marker @@${marker}@@ missing or out of order")
    endif()
    string(SUBSTRING "${rest}" 0 ${pos} before)
    string(LENGTH "@@${marker}@@" mlen)
    math(EXPR after "${pos} + ${mlen}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND text "${before}${${marker}}")
  endforeach()
  set(${out} "${text}${rest}" PARENT_SCOPE)
endfunction()

string(JSON template_name GET "${parts}" template)
file(READ "${PAGES}/${template_name}" template)
read_parts(STYLE style)
read_parts(common common)

# The settings pages that are built, for the views that point at them.
string(JSON npages LENGTH "${parts}" panelPages)
math(EXPR last_page "${npages} - 1")
set(page_names "")
set(page_scripts "")
foreach(i RANGE ${last_page})
  string(JSON name GET "${parts}" panelPages ${i} 0)
  string(JSON file GET "${parts}" panelPages ${i} 1)
  if(page_names)
    string(APPEND page_names ", ")
  endif()
  string(APPEND page_names "\"${name}\"")
  file(READ "${PAGES}/${file}" part)
  string(APPEND page_scripts "${part}")
endforeach()
set(built "const PANEL_PAGES = [${page_names}];\n")

string(JSON nviews LENGTH "${parts}" views)
math(EXPR last_view "${nviews} - 1")
foreach(i RANGE ${last_view})
  string(JSON view GET "${parts}" views ${i} 0)
  string(JSON body_name GET "${parts}" views ${i} 1)
  string(JSON script_name GET "${parts}" views ${i} 2)
  file(READ "${PAGES}/${body_name}" BODY)
  file(READ "${PAGES}/${script_name}" own)
  set(SCRIPT "${built}${common}${own}")
  if(view STREQUAL "panel")
    string(APPEND SCRIPT "${page_scripts}")
  endif()
  fill_markers(doc "${template}" STYLE BODY SCRIPT)
  file(WRITE "${OUT}/shell-${view}.html" "${doc}")
endforeach()

string(JSON bridge_name GET "${parts}" bridge 0)
string(JSON keys_name GET "${parts}" bridge 1)
file(READ "${PAGES}/${bridge_name}" bridge)
file(READ "${PAGES}/${keys_name}" KEYS)
fill_markers(doc "${bridge}" KEYS)
file(WRITE "${OUT}/bridge.js" "${doc}")
