/* Prints a hash of the bits, and of errno, that each function of
   lumivarre-math.dll returns over a million arguments in its everyday range
   and a million arbitrary bit patterns (subnormals, huge, infinite, NaN):
   built natively against glibc and for Windows against the DLL, the two
   outputs must be the same. Depends on the C library only. */
#define _GNU_SOURCE 1
#include <complex.h>
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum { kSamples = 1 << 20 };

static uint64_t state;
static uint64_t next_bits (void)
{
  /* xorshift64*: the same sequence on both systems. */
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

static uint64_t hash;
static void mix_double (double r)
{
  uint64_t b;
  memcpy (&b, &r, sizeof b);
  hash = hash * 31 + b;
}
static void mix_float (float r)
{
  uint32_t b;
  memcpy (&b, &r, sizeof b);
  hash = hash * 31 + b;
}

/* Called through pointers that the compiler cannot see through, so that
   every call goes to the library (mingw-w64's math.h would otherwise inline
   its own powf and expf). */
enum kind { UNARY_D, BINARY_D, SINCOS_D, CEXP_D, CABS_D, UNARY_F, BINARY_F, SINCOS_F };
struct function
{
  const char *name;
  enum kind kind;
  void (*volatile f) (void);
  double lo, hi, y_lo, y_hi; /* everyday range of x (and y, or the imaginary part) */
};
#define F(f) ((void (*) (void)) (f))
static const struct function functions[] = {
  { "sin", UNARY_D, F (sin), -50, 50 },     { "cos", UNARY_D, F (cos), -50, 50 },
  { "tan", UNARY_D, F (tan), -3, 3 },       { "asin", UNARY_D, F (asin), -1, 1 },
  { "acos", UNARY_D, F (acos), -1, 1 },     { "atan", UNARY_D, F (atan), -10, 10 },
  { "exp", UNARY_D, F (exp), -20, 20 },     { "exp2", UNARY_D, F (exp2), -30, 30 },
  { "log", UNARY_D, F (log), 0.001, 1000 }, { "log2", UNARY_D, F (log2), 0.001, 1000 },
  { "log10", UNARY_D, F (log10), 0.001, 1000 },
  { "pow", BINARY_D, F (pow), 0, 10, -4, 4 },
  { "atan2", BINARY_D, F (atan2), -10, 10, -10, 10 },
  { "hypot", BINARY_D, F (hypot), -10, 10, -10, 10 },
  { "sincos", SINCOS_D, F (sincos), -50, 50 },
  { "cexp", CEXP_D, F (cexp), -20, 20, -50, 50 },
  { "cabs", CABS_D, F (cabs), -10, 10, -10, 10 },
  { "sinf", UNARY_F, F (sinf), -50, 50 },   { "cosf", UNARY_F, F (cosf), -50, 50 },
  { "tanf", UNARY_F, F (tanf), -3, 3 },     { "atanf", UNARY_F, F (atanf), -10, 10 },
  { "expf", UNARY_F, F (expf), -20, 20 },   { "exp2f", UNARY_F, F (exp2f), -30, 30 },
  { "logf", UNARY_F, F (logf), 0.001, 1000 }, { "log2f", UNARY_F, F (log2f), 0.001, 1000 },
  { "log10f", UNARY_F, F (log10f), 0.001, 1000 }, { "sinhf", UNARY_F, F (sinhf), -20, 20 },
  { "powf", BINARY_F, F (powf), 0, 10, -4, 4 },
  { "sincosf", SINCOS_F, F (sincosf), -50, 50 },
};

/* The first half of the samples in the everyday range, the rest any bits. */
static double pick_double (int i, double lo, double hi)
{
  uint64_t b = next_bits ();
  double d;
  if (i < kSamples)
    return lo + (hi - lo) * (double) (b >> 11) * 0x1p-53;
  memcpy (&d, &b, sizeof d);
  return d;
}
static float pick_float (int i, double lo, double hi)
{
  uint64_t b = next_bits ();
  uint32_t b32 = (uint32_t) (b >> 32);
  float f;
  if (i < kSamples)
    return (float) (lo + (hi - lo) * (double) (b >> 11) * 0x1p-53);
  memcpy (&f, &b32, sizeof f);
  return f;
}

static void sample (const struct function *fn, int i)
{
  switch (fn->kind)
    {
    case UNARY_D:
      mix_double (((double (*) (double)) fn->f) (pick_double (i, fn->lo, fn->hi)));
      break;
    case BINARY_D:
      {
        double x = pick_double (i, fn->lo, fn->hi);
        mix_double (((double (*) (double, double)) fn->f) (x, pick_double (i, fn->y_lo, fn->y_hi)));
        break;
      }
    case SINCOS_D:
      {
        double s, c;
        ((void (*) (double, double *, double *)) fn->f) (pick_double (i, fn->lo, fn->hi), &s, &c);
        mix_double (s), mix_double (c);
        break;
      }
    case CEXP_D:
    case CABS_D:
      {
        double re = pick_double (i, fn->lo, fn->hi);
        double complex z = __builtin_complex (re, pick_double (i, fn->y_lo, fn->y_hi));
        if (fn->kind == CABS_D)
          mix_double (((double (*) (double complex)) fn->f) (z));
        else
          {
            double complex r = ((double complex (*) (double complex)) fn->f) (z);
            mix_double (creal (r)), mix_double (cimag (r));
          }
        break;
      }
    case UNARY_F:
      mix_float (((float (*) (float)) fn->f) (pick_float (i, fn->lo, fn->hi)));
      break;
    case BINARY_F:
      {
        float x = pick_float (i, fn->lo, fn->hi);
        mix_float (((float (*) (float, float)) fn->f) (x, pick_float (i, fn->y_lo, fn->y_hi)));
        break;
      }
    case SINCOS_F:
      {
        float s, c;
        ((void (*) (float, float *, float *)) fn->f) (pick_float (i, fn->lo, fn->hi), &s, &c);
        mix_float (s), mix_float (c);
        break;
      }
    }
  hash = hash * 31 + (uint64_t) errno;
  errno = 0;
}

int main (void)
{
  for (size_t k = 0; k < sizeof functions / sizeof functions[0]; ++k)
    {
      state = 1 + k, hash = 0, errno = 0;
      for (int i = 0; i < 2 * kSamples; ++i)
        sample (&functions[k], i);
      printf ("%s %016llx\n", functions[k].name, (unsigned long long) hash);
    }
  return 0;
}
