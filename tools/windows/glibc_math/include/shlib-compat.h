/* Which of glibc's compatibility code is built: as in glibc's shared libm
   for x86-64, whose first ABI predates every change these sources test for
   (the SVID error wrappers of asin, acos, atan2, log10 are still what a
   program linked today calls). */
#ifndef LUMIVARRE_GLIBC_SHLIB_COMPAT_H
#define LUMIVARRE_GLIBC_SHLIB_COMPAT_H
#define SHLIB_COMPAT(lib, introduced, obsoleted) 1
#define compat_symbol_reference(lib, local, symbol, version)
#endif
