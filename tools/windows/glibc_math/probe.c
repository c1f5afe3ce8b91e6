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
static double uniform (double lo, double hi)
{
  return lo + (hi - lo) * (double) (next_bits () >> 11) * 0x1p-53;
}
static double any_double (void)
{
  uint64_t b = next_bits ();
  double d;
  memcpy (&d, &b, sizeof d);
  return d;
}
static float any_float (void)
{
  uint32_t b = (uint32_t) (next_bits () >> 32);
  float f;
  memcpy (&f, &b, sizeof f);
  return f;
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
static void mix_errno (void)
{
  hash = hash * 31 + (uint64_t) errno;
  errno = 0;
}

/* Called through pointers that the compiler cannot see through, so that
   every call goes to the library (mingw-w64's math.h would otherwise inline
   its own powf and expf). */
typedef double (*unary_d) (double);
typedef double (*binary_d) (double, double);
typedef float (*unary_f) (float);
typedef float (*binary_f) (float, float);

static void sincos_d (double x, double *s, double *c) { sincos (x, s, c); }
static void sincos_f (float x, float *s, float *c) { sincosf (x, s, c); }
static void (*volatile sincos_p) (double, double *, double *) = sincos_d;
static void (*volatile sincosf_p) (float, float *, float *) = sincos_f;
static double complex (*volatile cexp_p) (double complex) = cexp;
static double (*volatile cabs_p) (double complex) = cabs;

struct unary_double { const char *name; volatile unary_d f; double lo, hi; };
struct binary_double { const char *name; volatile binary_d f; double lo, hi, y_lo, y_hi; };
struct unary_float { const char *name; volatile unary_f f; float lo, hi; };
struct binary_float { const char *name; volatile binary_f f; float lo, hi, y_lo, y_hi; };

static struct unary_double unary_doubles[] = {
  { "sin", sin, -50, 50 },     { "cos", cos, -50, 50 },     { "tan", tan, -3, 3 },
  { "asin", asin, -1, 1 },     { "acos", acos, -1, 1 },     { "atan", atan, -10, 10 },
  { "exp", exp, -20, 20 },     { "exp2", exp2, -30, 30 },   { "log", log, 0.001, 1000 },
  { "log2", log2, 0.001, 1000 }, { "log10", log10, 0.001, 1000 },
};
static struct binary_double binary_doubles[] = {
  { "pow", pow, 0, 10, -4, 4 }, { "atan2", atan2, -10, 10, -10, 10 },
  { "hypot", hypot, -10, 10, -10, 10 },
};
static struct unary_float unary_floats[] = {
  { "sinf", sinf, -50, 50 },     { "cosf", cosf, -50, 50 },     { "tanf", tanf, -3, 3 },
  { "atanf", atanf, -10, 10 },   { "expf", expf, -20, 20 },     { "exp2f", exp2f, -30, 30 },
  { "logf", logf, 0.001f, 1000 }, { "log2f", log2f, 0.001f, 1000 },
  { "log10f", log10f, 0.001f, 1000 }, { "sinhf", sinhf, -20, 20 },
};
static struct binary_float binary_floats[] = {
  { "powf", powf, 0, 10, -4, 4 },
};

int main (void)
{
  for (size_t k = 0; k < sizeof unary_doubles / sizeof unary_doubles[0]; ++k)
    {
      struct unary_double *u = &unary_doubles[k];
      state = 1 + k, hash = 0, errno = 0;
      for (int i = 0; i < kSamples; ++i)
        mix_double (u->f (uniform (u->lo, u->hi))), mix_errno ();
      for (int i = 0; i < kSamples; ++i)
        mix_double (u->f (any_double ())), mix_errno ();
      printf ("%s %016llx\n", u->name, (unsigned long long) hash);
    }
  for (size_t k = 0; k < sizeof binary_doubles / sizeof binary_doubles[0]; ++k)
    {
      struct binary_double *b = &binary_doubles[k];
      state = 101 + k, hash = 0, errno = 0;
      for (int i = 0; i < kSamples; ++i)
        {
          double x = uniform (b->lo, b->hi);
          mix_double (b->f (x, uniform (b->y_lo, b->y_hi))), mix_errno ();
        }
      for (int i = 0; i < kSamples; ++i)
        {
          double x = any_double ();
          mix_double (b->f (x, any_double ())), mix_errno ();
        }
      printf ("%s %016llx\n", b->name, (unsigned long long) hash);
    }
  state = 201, hash = 0, errno = 0;
  for (int i = 0; i < 2 * kSamples; ++i)
    {
      double s, c;
      sincos_p (i < kSamples ? uniform (-50, 50) : any_double (), &s, &c);
      mix_double (s), mix_double (c), mix_errno ();
    }
  printf ("sincos %016llx\n", (unsigned long long) hash);
  state = 251, hash = 0, errno = 0;
  for (int i = 0; i < 2 * kSamples; ++i)
    {
      double re = i < kSamples ? uniform (-20, 20) : any_double ();
      double im = i < kSamples ? uniform (-50, 50) : any_double ();
      double complex r = cexp_p (__builtin_complex (re, im));
      mix_double (creal (r)), mix_double (cimag (r)), mix_errno ();
    }
  printf ("cexp %016llx\n", (unsigned long long) hash);
  state = 261, hash = 0, errno = 0;
  for (int i = 0; i < 2 * kSamples; ++i)
    {
      double re = i < kSamples ? uniform (-10, 10) : any_double ();
      double im = i < kSamples ? uniform (-10, 10) : any_double ();
      mix_double (cabs_p (__builtin_complex (re, im))), mix_errno ();
    }
  printf ("cabs %016llx\n", (unsigned long long) hash);
  for (size_t k = 0; k < sizeof unary_floats / sizeof unary_floats[0]; ++k)
    {
      struct unary_float *u = &unary_floats[k];
      state = 301 + k, hash = 0, errno = 0;
      for (int i = 0; i < kSamples; ++i)
        mix_float (u->f ((float) uniform (u->lo, u->hi))), mix_errno ();
      for (int i = 0; i < kSamples; ++i)
        mix_float (u->f (any_float ())), mix_errno ();
      printf ("%s %016llx\n", u->name, (unsigned long long) hash);
    }
  for (size_t k = 0; k < sizeof binary_floats / sizeof binary_floats[0]; ++k)
    {
      struct binary_float *b = &binary_floats[k];
      state = 401 + k, hash = 0, errno = 0;
      for (int i = 0; i < kSamples; ++i)
        {
          float x = (float) uniform (b->lo, b->hi);
          mix_float (b->f (x, (float) uniform (b->y_lo, b->y_hi))), mix_errno ();
        }
      for (int i = 0; i < kSamples; ++i)
        {
          float x = any_float ();
          mix_float (b->f (x, any_float ())), mix_errno ();
        }
      printf ("%s %016llx\n", b->name, (unsigned long long) hash);
    }
  state = 501, hash = 0, errno = 0;
  for (int i = 0; i < 2 * kSamples; ++i)
    {
      float s, c;
      sincosf_p (i < kSamples ? (float) uniform (-50, 50) : any_float (), &s, &c);
      mix_float (s), mix_float (c), mix_errno ();
    }
  printf ("sincosf %016llx\n", (unsigned long long) hash);
  return 0;
}
