/* The x87 control word as glibc's x86 fenv_private.h drives it (long double
   paths only; float and double work in SSE registers). mingw-w64 has no
   <fpu_control.h>. */
#ifndef LUMIVARRE_GLIBC_FPU_CONTROL_H
#define LUMIVARRE_GLIBC_FPU_CONTROL_H
typedef unsigned int fpu_control_t __attribute__ ((__mode__ (__HI__)));
#define _FPU_EXTENDED 0x300
#define _FPU_DOUBLE 0x200
#define _FPU_RC_ZERO 0xc00
#define _FPU_GETCW(cw) __asm__ __volatile__ ("fnstcw %0" : "=m" (*&cw))
#define _FPU_SETCW(cw) __asm__ __volatile__ ("fldcw %0" : : "m" (*&cw))
#endif
