/* The processor features glibc's variant selectors test, read once with
   CPUID and XGETBV: AVX and the instruction sets that need its registers
   count only when the system saves those registers. Depends on init-arch.h. */
#include <cpuid.h>
#include <init-arch.h>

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
  features.usable = usable;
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
