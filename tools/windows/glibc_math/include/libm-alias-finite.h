/* glibc's __*_finite names are compatibility symbols of its shared libm;
   this DLL exports only the standard names. */
#ifndef LUMIVARRE_GLIBC_LIBM_ALIAS_FINITE_H
#define LUMIVARRE_GLIBC_LIBM_ALIAS_FINITE_H
#define libm_alias_finite(from, to)
#endif
