/* <math.h> for glibc's math sources: mingw-w64's header, then glibc's own
   internal additions (include/math.h, which reads math/math.h beside this
   file in place of glibc's public header). */
#ifndef LUMIVARRE_GLIBC_MATH_H
#define LUMIVARRE_GLIBC_MATH_H
#include_next <math.h>
/* glibc declares its own SVID matherr and error kinds (math-svid-compat.h);
   mingw-w64 maps them to msvcrt's. */
#undef matherr
#undef DOMAIN
#undef SING
#undef OVERFLOW
#undef UNDERFLOW
#undef TLOSS
#undef PLOSS
#undef HUGE
/* sqrt, floor, fma... stay compiler built-ins or mingw-w64's exact ones. */
#define NO_MATH_REDIRECT 1
#include <include/math.h>
#endif
