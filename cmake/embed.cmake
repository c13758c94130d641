# Turns the files in FILES into one C++ source of byte arrays, so that the
# pages and scripts are part of the executable. Run at build time:
#   cmake -DOUT=x.cpp -DFILES="a|b" -DROOT=dir -P embed.cmake
# Each file becomes an entry of embedded_files(), keyed by its path under ROOT.
set(body "// Generated at build time from the pages folder. Do not edit.\n#include \"util/embedded.h\"\n\nnamespace vesk {\nnamespace {\n")
set(table "")
set(i 0)
string(REPLACE "|" ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char file_${i}[] = {${bytes}0x00};\n")
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  string(APPEND table "    {\"${rel}\", std::string_view(reinterpret_cast<const char*>(file_${i}), ${size})},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst std::vector<EmbeddedFile>& embedded_files() {\n  static const std::vector<EmbeddedFile> files = {\n${table}  };\n  return files;\n}\n\n}  // namespace vesk\n")
file(WRITE "${OUT}.new" "${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
