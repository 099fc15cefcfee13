# Writes a C++ source holding one file's bytes as an array.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name [-DCODE=xx] -P EmbedTable.cmake
# With CODE, the source also defines the edition's language code and the carried-table accessors.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " bytes "${bytes}")
set(body "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace wendle {\n\n")
string(APPEND body "extern const unsigned char ${SYMBOL}[] = {\n  ${bytes}0x00};\n")
string(APPEND body "extern const size_t ${SYMBOL}Size = ${size};\n")
if(CODE)
  string(APPEND body "extern const char kEditionLanguageCode[] = \"${CODE}\";\n")
endif()
string(APPEND body "\n}  // namespace wendle\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
