# Writes the bytes of IN as a C++ array NAME (and NAME_SIZE) into OUT.
# Usage: cmake -DIN=file -DOUT=file.cpp -DNAME=kName -P embed_bytes.cmake
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN} by resources/embed_bytes.cmake.\n#include <cstddef>\n\n"
  "extern const unsigned char ${NAME}[${size}] = {\n    ${bytes}\n};\n"
  "extern const std::size_t ${NAME}Size = ${size};\n")
