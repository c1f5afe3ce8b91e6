/* The processor test behind glibc's run-time choice of a variant, for a
   Windows DLL: the same CPUID features glibc calls usable, read once when
   the DLL loads (cpu_features.c). Depends on glibc's ifunc-init.h. */
#ifndef LUMIVARRE_GLIBC_INIT_ARCH_H
#define LUMIVARRE_GLIBC_INIT_ARCH_H
#include <ifunc-init.h>

enum
{
  lumivarre_cpu_AVX = 1 << 0,
  lumivarre_cpu_AVX2 = 1 << 1,
  lumivarre_cpu_FMA = 1 << 2,
  lumivarre_cpu_FMA4 = 1 << 3,
  lumivarre_cpu_SSE4_1 = 1 << 4,
};
struct cpu_features
{
  unsigned int usable;
};
extern const struct cpu_features *__get_cpu_features (void);
#define CPU_FEATURE_USABLE_P(features, name) (((features)->usable & lumivarre_cpu_##name) != 0)
#define INIT_ARCH()
#endif
