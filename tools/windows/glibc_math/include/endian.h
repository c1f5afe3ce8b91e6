/* The byte order that glibc's headers ask <endian.h> for; mingw-w64 has no
   such header. x86-64 only. */
#ifndef LUMIVARRE_GLIBC_ENDIAN_H
#define LUMIVARRE_GLIBC_ENDIAN_H
#define __LITTLE_ENDIAN 1234
#define __BIG_ENDIAN 4321
#define __BYTE_ORDER __LITTLE_ENDIAN
#define __FLOAT_WORD_ORDER __BYTE_ORDER
#define LITTLE_ENDIAN __LITTLE_ENDIAN
#define BIG_ENDIAN __BIG_ENDIAN
#define BYTE_ORDER __BYTE_ORDER
/* Which half of a double holds the exponent, as glibc's internal header says. */
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
#endif
