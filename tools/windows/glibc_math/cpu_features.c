/* The processor features glibc's variant selectors test, read once with
   CPUID and XGETBV: AVX and the instruction sets that need its registers
   count only when the system saves those registers. glibc's own switch,
   GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,..., turns features off here as
   it does on Linux, so both programs can be made to take the same variant.
   Depends on init-arch.h. */
#include <cpuid.h>
#include <stdlib.h>
#include <string.h>
#include <init-arch.h>

/* Clears the features that a glibc.cpu.hwcaps tunable lists as "-NAME"
   (the names of glibc's tunable; others are not ours to read). */
static unsigned int
without_disabled (unsigned int usable)
{
  static const struct { const char *name; unsigned int bit; } names[] = {
    { "AVX", lumivarre_cpu_AVX },   { "AVX2", lumivarre_cpu_AVX2 },
    { "FMA", lumivarre_cpu_FMA },   { "FMA4", lumivarre_cpu_FMA4 },
    { "SSE4_1", lumivarre_cpu_SSE4_1 },
  };
  const char *tunables = getenv ("GLIBC_TUNABLES");
  const char *key = "glibc.cpu.hwcaps=";
  const char *p = tunables ? strstr (tunables, key) : NULL;
  if (p == NULL)
    return usable;
  p += strlen (key);
  while (*p != '\0' && *p != ':')
    {
      size_t len = strcspn (p, ",:");
      if (*p == '-')
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
          if (len - 1 == strlen (names[i].name) && strncmp (p + 1, names[i].name, len - 1) == 0)
            usable &= ~names[i].bit;
      p += len;
      if (*p == ',')
        ++p;
    }
  return usable;
}

static struct cpu_features features;
static int features_read;

static void
read_features (void)
{
  unsigned int eax, ebx, ecx, edx, max_leaf;
  unsigned int usable = 0;

  max_leaf = __get_cpuid_max (0, 0);
  if (max_leaf >= 1)
    {
      __cpuid (1, eax, ebx, ecx, edx);
      if (ecx & bit_SSE4_1)
        usable |= lumivarre_cpu_SSE4_1;
      int avx_state = 0;
      if ((ecx & bit_OSXSAVE) && (ecx & bit_AVX))
        {
          unsigned int xcr0_lo, xcr0_hi;
          __asm__ ("xgetbv" : "=a" (xcr0_lo), "=d" (xcr0_hi) : "c" (0));
          /* SSE and AVX (YMM) state both saved by the system. */
          avx_state = (xcr0_lo & 6) == 6;
        }
      if (avx_state)
        {
          usable |= lumivarre_cpu_AVX;
          if (ecx & bit_FMA)
            usable |= lumivarre_cpu_FMA;
          if (max_leaf >= 7)
            {
              __cpuid_count (7, 0, eax, ebx, ecx, edx);
              if (ebx & bit_AVX2)
                usable |= lumivarre_cpu_AVX2;
            }
          if (__get_cpuid_max (0x80000000, 0) >= 0x80000001)
            {
              __cpuid (0x80000001, eax, ebx, ecx, edx);
              if (ecx & bit_FMA4)
                usable |= lumivarre_cpu_FMA4;
            }
        }
    }
  features.usable = without_disabled (usable);
  features_read = 1;
}

const struct cpu_features *
__get_cpu_features (void)
{
  /* First called from the constructors that pick the variants, while the
     DLL loads: the loader runs them on one thread. */
  if (!features_read)
    read_features ();
  return &features;
}
