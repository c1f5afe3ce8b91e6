/* What glibc's math code takes from glibc's public <math.h> and
   mingw-w64's lacks or has otherwise: the type-generic dispatch of its
   internal macros, issignaling, the classification macros and the __ names
   of the functions that these sources call. */
#ifndef LUMIVARRE_GLIBC_PUBLIC_MATH_H
#define LUMIVARRE_GLIBC_PUBLIC_MATH_H
#define __MATH_TG(TG_ARG, FUNC, ARGS) \
  _Generic ((TG_ARG), float: FUNC ## f ARGS, long double: FUNC ## l ARGS, default: FUNC ARGS)
#define issignaling(x) __MATH_TG ((x), __issignaling, (x))

/* glibc's classification, as its math.h gives it to GCC: its code relies on
   the order of the FP_ values (cexp tests "class >= FP_ZERO"), which
   mingw-w64 numbers otherwise. */
#undef FP_NAN
#undef FP_INFINITE
#undef FP_ZERO
#undef FP_SUBNORMAL
#undef FP_NORMAL
#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
#undef fpclassify
#define fpclassify(x) __builtin_fpclassify (FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
#undef signbit
#define signbit(x) __builtin_signbit (x)
#undef isfinite
#define isfinite(x) __builtin_isfinite (x)
#undef isnormal
#define isnormal(x) __builtin_isnormal (x)
#undef isnan
#define isnan(x) __builtin_isnan (x)
#undef isinf
#define isinf(x) __builtin_isinf_sign (x)

/* glibc's math.h declares a __ twin of each function; these are the ones
   the sources built here call. */
extern int __issignaling (double);
extern int __issignalingl (long double);
extern double __hypot (double, double);
extern void __sincos (double, double *, double *);
extern float __expm1f (float);
#endif
