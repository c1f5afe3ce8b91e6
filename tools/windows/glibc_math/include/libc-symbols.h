/* Read first by every glibc math source built for Windows (as glibc's own
   build does with its libc-symbols.h): glibc's build-system macros for a PE
   DLL without symbol versions, hidden aliases or ifuncs. Depends on nothing. */
#ifndef LUMIVARRE_GLIBC_SYMBOLS_H
#define LUMIVARRE_GLIBC_SYMBOLS_H

#define _LIBC 1
#define IS_IN(lib) IS_IN_##lib
#define IS_IN_libm 1
#define IS_IN_libc 0
#define IS_IN_rtld 0
#define __glibc_likely(cond) __builtin_expect ((cond), 1)
#define __glibc_unlikely(cond) __builtin_expect ((cond), 0)
#ifndef __always_inline
# define __always_inline __inline __attribute__ ((__always_inline__))
#endif
#define attribute_hidden
#define __extern_always_inline extern __always_inline __attribute__ ((__gnu_inline__))
#define __extern_inline extern __inline __attribute__ ((__gnu_inline__))
#define __NTH(fct) fct
#define __THROW
#define __attribute_pure__ __attribute__ ((__pure__))
#define __attribute_const__ __attribute__ ((__const__))
#define __nonnull(params) __attribute__ ((__nonnull__ params))
#define __GNUC_PREREQ(maj, min) ((__GNUC__ << 16) + __GNUC_MINOR__ >= ((maj) << 16) + (min))
#define attribute_tls_model_ie
#define internal_function

/* One name for another in the same object: an assembler symbol, since the
   names that the ifunc thunks define are not C functions. */
#define strong_alias(name, aliasname) \
  __asm__ (".globl " #aliasname "\n\t.set " #aliasname ", " #name);
#define weak_alias(name, aliasname) strong_alias (name, aliasname)

#define hidden_proto(name, ...)
#define hidden_def(name)
#define hidden_ver(local, name)
#define libm_hidden_proto(name, ...)
#define libm_hidden_def(name)
#define libc_hidden_proto(name, ...)
#define libc_hidden_def(name)
#define rtld_hidden_proto(name, ...)
#define __hidden_ver1(local, internal, name)
/* No symbol versions: the default version of a name is the name. */
#define versioned_symbol(lib, local, symbol, version) strong_alias (local, symbol)
#define compat_symbol(lib, local, symbol, version) strong_alias (local, symbol)
#define weak_function

/* An ifunc as PE can have it: the exported name is a jump through a pointer
   that a constructor sets once, when the DLL loads, to the variant the
   selector picks (before any program or library that imports it runs). */
#define libc_ifunc_redirected(redirected_name, name, expr)              \
  void *name##_variant;                                                 \
  static void __attribute__ ((constructor)) name##_choose (void)       \
  {                                                                     \
    name##_variant = (expr);                                            \
  }                                                                     \
  __asm__ (".text\n\t.globl " #name "\n\t.p2align 4\n" #name ":\n\t"     \
           "jmp *" #name "_variant(%rip)");
#define libc_ifunc(name, expr) libc_ifunc_redirected (name, name, expr)

#include <errno.h>
#define __set_errno(val) (errno = (val))

#endif
