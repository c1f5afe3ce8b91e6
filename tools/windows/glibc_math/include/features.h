/* glibc's headers read <features.h> for __GNUC_PREREQ, which
   libc-symbols.h (read first) defines; mingw-w64 has no such header. */
