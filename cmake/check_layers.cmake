# Fails when a file of src/ includes a header of a layer above its own.
#   cmake -DSRC=<src folder> "-DLAYERS=<layer>|<layer>|..." [-DSTAMP=<file>] -P check_layers.cmake
# LAYERS lists the layers lowest first; each layer is a comma-separated list
# of folders under src/. A file belongs to the longest folder that starts its
# path, so platform/gtk can sit above platform. A file may include headers of
# its own layer and of the layers below.
string(REPLACE "|" ";" layers "${LAYERS}")
set(folders "")
set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE "," ";" names "${layer}")
  foreach(name IN LISTS names)
    list(APPEND folders ${name})
    set(rank_of_${name} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The folder of a path relative to src/, or "" when it is in no layer.
function(folder_of path out)
  set(best "")
  set(best_len 0)
  foreach(f IN LISTS folders)
    string(LENGTH "${f}" len)
    if(path MATCHES "^${f}/" AND len GREATER best_len)
      set(best ${f})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults "")
foreach(file IN LISTS files)
  folder_of("${file}" own)
  if(own STREQUAL "")
    string(APPEND faults "\n  ${file}: its folder is in no layer (add it to VESK_LAYERS)")
    continue()
  endif()
  file(STRINGS ${SRC}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    folder_of("${header}" theirs)
    if(theirs STREQUAL "")
      continue()  # a header of the same folder or of a library
    endif()
    if(rank_of_${theirs} GREATER rank_of_${own})
      string(APPEND faults "\n  ${file} (${own}) includes ${header} (${theirs}, a layer above)")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Layers reached upward:${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
