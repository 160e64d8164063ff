# cmake -DOUT=file.cpp -DNAMESPACE=ns -DFILES="a;b" -DDIR=folder -P EmbedAssets.cmake
# Writes a C++ file with the bytes of each file and
#   std::string_view EmbeddedAsset(std::string_view name)  // "" for an unknown name
# in namespace NAMESPACE, so text assets are kept and edited as files of their own.
set(_text "// Made by cmake/EmbedAssets.cmake from ${DIR}; do not edit.\n")
string(APPEND _text "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nnamespace {\n")
set(_table "")
set(_index 0)
foreach(_file IN LISTS FILES)
  file(READ "${DIR}/${_file}" _hex HEX)
  string(LENGTH "${_hex}" _length)
  math(EXPR _bytes "${_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _hex "${_hex}")
  # Lines of 32 bytes keep the generated file readable by tools.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" _hex "${_hex}")
  string(APPEND _text "const char kAsset${_index}[] = {\n${_hex}0};\n")
  string(APPEND _table "        {\"${_file}\", std::string_view(kAsset${_index}, ${_bytes})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
string(APPEND _text "struct Asset {\n    std::string_view name, bytes;\n};\n}  // namespace\n\n")
string(APPEND _text "std::string_view EmbeddedAsset(std::string_view name) {\n")
string(APPEND _text "    static constexpr Asset kAssets[] = {\n${_table}    };\n")
string(APPEND _text "    for (const Asset& asset : kAssets)\n        if (asset.name == name) return asset.bytes;\n    return {};\n}\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}.tmp" "${_text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
