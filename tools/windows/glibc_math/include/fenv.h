/* mingw-w64's <fenv.h> plus the internal names glibc's math code uses: the
   __fe* spellings of the standard calls and the rounding-mode context of
   SET_RESTORE_ROUND. */
#ifndef LUMIVARRE_GLIBC_FENV_H
#define LUMIVARRE_GLIBC_FENV_H
#include_next <fenv.h>
#include <stdbool.h>
#define __feclearexcept feclearexcept
#define __feraiseexcept feraiseexcept
#define __fegetenv fegetenv
#define __fesetenv fesetenv
#define __feupdateenv feupdateenv
#define __fegetround fegetround
#define __fesetround fesetround
#define __feholdexcept feholdexcept
struct rm_ctx
{
  fenv_t env;
  bool updated_status;
};
#define FE_HAVE_ROUNDING_MODES 1
#endif
