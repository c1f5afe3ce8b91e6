/* What glibc's math code takes from glibc's public <math.h> and
   mingw-w64's lacks: the type-generic dispatch of its internal macros and
   issignaling (its float form is inline in glibc's include/math.h). */
#ifndef LUMIVARRE_GLIBC_PUBLIC_MATH_H
#define LUMIVARRE_GLIBC_PUBLIC_MATH_H
#define __MATH_TG(TG_ARG, FUNC, ARGS) \
  _Generic ((TG_ARG), float: FUNC ## f ARGS, long double: FUNC ## l ARGS, default: FUNC ARGS)
#define issignaling(x) __MATH_TG ((x), __issignaling, (x))
#endif
