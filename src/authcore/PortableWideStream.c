/* Byte-wise replacements of the wide stream calls used by the run-time layer's callers: each wide
 * character is one byte on the stream. They are kept out of the exported interface so that they
 * never replace the C library's own versions for the rest of the process. */
#include <stdio.h>

#define HIDDEN __attribute__((visibility("hidden")))

HIDDEN unsigned int getwc(FILE *stream) {
  int c = fgetc(stream);
  return c == EOF ? 0xFFFFFFFFu : (unsigned int)c;
}

HIDDEN unsigned int ungetwc(unsigned int c, FILE *stream) {
  if (c == 0xFFFFFFFFu) return c;
  return ungetc((int)(unsigned char)c, stream) == EOF ? 0xFFFFFFFFu : c;
}

HIDDEN unsigned int putwc(int c, FILE *stream) {
  return fputc((unsigned char)c, stream) == EOF ? 0xFFFFFFFFu : (unsigned int)c;
}

HIDDEN int fputws(const int *text, FILE *stream) {
  if (!text || !stream) return -1;
  for (; *text; ++text) fputc((unsigned char)*text, stream);
  return 0;
}
