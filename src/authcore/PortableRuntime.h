// The portable run-time layer under authcore's method code: bounded memory and string calls,
// character classes, numbers, hexadecimal text, time, files and a small formatted-output engine.
// Prefixes: ptm_ memory, ptsa_ narrow strings, ptsw_ wide strings, pts_ conversions, ptfa_ narrow
// files, ptfw_ wide files, ptf_ either, ptu_ utilities, pt_ / ptx_ the rest. Wide characters are
// 32-bit (wchar_t on this platform).
//
// Result codes: memory, conversions, numbers to text, hexadecimal, time text and file opening give
// 0, 22 (invalid argument or destination too small) or 34 (base out of range). Bounded string
// copy/append give 0, -1 (destination too small), -2 (null destination), -3 (destination size 0 or
// all-ones), -4 (null source), -5 (count all-ones); a failed copy leaves the destination empty.
// Formatted output gives the characters written, or -1.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "authcore/authcore_export.h"

struct stat;

enum { XPRINTF_OUTPUT_STR = 0, XPRINTF_OUTPUT_CHAR = 1 };

extern "C" {
// Memory.
AUTHCORE_EXPORT void *ptm_malloc(size_t size);
AUTHCORE_EXPORT void *ptm_calloc(size_t count, size_t size);
AUTHCORE_EXPORT void *ptm_realloc(void *pointer, size_t size);
AUTHCORE_EXPORT void ptm_free(void *pointer);
AUTHCORE_EXPORT void *ptm_memset(void *destination, int value, size_t count);
AUTHCORE_EXPORT int ptm_memcmp(const void *a, const void *b, size_t count);
AUTHCORE_EXPORT int ptm_memcpy_s(void *destination, size_t size, const void *source, size_t count);
AUTHCORE_EXPORT int ptm_memmove_s(void *destination, size_t size, const void *source, size_t count);

// Bounded copy and append; sizes count characters including the terminator.
AUTHCORE_EXPORT int ptsa_strcpy_s(char *destination, size_t size, const char *source);
AUTHCORE_EXPORT int ptsa_strncpy_s(char *destination, size_t size, const char *source, size_t count);
AUTHCORE_EXPORT int ptsa_strcat_s(char *destination, size_t size, const char *source);
AUTHCORE_EXPORT int ptsa_strncat_s(char *destination, size_t size, const char *source, size_t count);
AUTHCORE_EXPORT int ptsw_wcscpy_s(wchar_t *destination, size_t size, const wchar_t *source);
AUTHCORE_EXPORT int ptsw_wcsncpy_s(wchar_t *destination, size_t size, const wchar_t *source,
                                   size_t count);
AUTHCORE_EXPORT int ptsw_wcscat_s(wchar_t *destination, size_t size, const wchar_t *source);
AUTHCORE_EXPORT int ptsw_wcsncat_s(wchar_t *destination, size_t size, const wchar_t *source,
                                   size_t count);

AUTHCORE_EXPORT size_t ptsa_strnlen_s(const char *text, size_t bound);
AUTHCORE_EXPORT size_t ptsw_wcsnlen_s(const wchar_t *text, size_t bound);

// The standard calls.
AUTHCORE_EXPORT size_t ptsa_strlen(const char *text);
AUTHCORE_EXPORT size_t ptsw_wcslen(const wchar_t *text);
AUTHCORE_EXPORT int ptsa_strcmp(const char *a, const char *b);
AUTHCORE_EXPORT int ptsa_strncmp(const char *a, const char *b, size_t count);
AUTHCORE_EXPORT int ptsw_wcscmp(const wchar_t *a, const wchar_t *b);
AUTHCORE_EXPORT int ptsw_wcsncmp(const wchar_t *a, const wchar_t *b, size_t count);
AUTHCORE_EXPORT char *ptsa_strchr(const char *text, int c);
AUTHCORE_EXPORT char *ptsa_strrchr(const char *text, int c);
AUTHCORE_EXPORT char *ptsa_strstr(const char *text, const char *part);
AUTHCORE_EXPORT wchar_t *ptsw_wcschr(const wchar_t *text, wchar_t c);
AUTHCORE_EXPORT wchar_t *ptsw_wcsrchr(const wchar_t *text, wchar_t c);
AUTHCORE_EXPORT wchar_t *ptsw_wcsstr(const wchar_t *text, const wchar_t *part);
AUTHCORE_EXPORT size_t ptsa_strspn(const char *text, const char *accept);
AUTHCORE_EXPORT size_t ptsa_strcspn(const char *text, const char *reject);
AUTHCORE_EXPORT size_t ptsw_wcsspn(const wchar_t *text, const wchar_t *accept);
AUTHCORE_EXPORT size_t ptsw_wcscspn(const wchar_t *text, const wchar_t *reject);

// Case-insensitive comparison: -1, 0 or 1 (a string that ends first is the smaller).
AUTHCORE_EXPORT int ptsa_stricmp(const char *a, const char *b);
AUTHCORE_EXPORT int ptsa_strnicmp(const char *a, const char *b, size_t count);
AUTHCORE_EXPORT int ptsw_wcsicmp(const wchar_t *a, const wchar_t *b);
AUTHCORE_EXPORT int ptsw_wcsnicmp(const wchar_t *a, const wchar_t *b, size_t count);

// Case changes in place (the string is returned; null stays null) and of one character.
AUTHCORE_EXPORT char *ptsa_strtoupper(char *text);
AUTHCORE_EXPORT char *ptsa_strtolower(char *text);
AUTHCORE_EXPORT wchar_t *ptsw_wcstoupper(wchar_t *text);
AUTHCORE_EXPORT wchar_t *ptsw_wcstolower(wchar_t *text);
AUTHCORE_EXPORT int ptsa_toupper(int c);
AUTHCORE_EXPORT int ptsa_tolower(int c);
AUTHCORE_EXPORT wchar_t ptsw_towupper(wchar_t c);
AUTHCORE_EXPORT wchar_t ptsw_towlower(wchar_t c);

// Character classes of the locale tables; characters above 255 are in no class.
AUTHCORE_EXPORT int ptsa_isalpha(int c);
AUTHCORE_EXPORT int ptsa_isdigit(int c);
AUTHCORE_EXPORT int ptsa_isxdigit(int c);
AUTHCORE_EXPORT int ptsa_isspace(int c);
AUTHCORE_EXPORT int ptsa_isblank(int c);
AUTHCORE_EXPORT int ptsa_iscntrl(int c);
AUTHCORE_EXPORT int ptsa_isgraph(int c);
AUTHCORE_EXPORT int ptsa_isalnum(int c);
AUTHCORE_EXPORT int ptsa_islower(int c);
AUTHCORE_EXPORT int ptsa_isupper(int c);
AUTHCORE_EXPORT int ptsa_ispunct(int c);
AUTHCORE_EXPORT int ptsa_isprint(int c);
AUTHCORE_EXPORT int ptsw_iswalpha(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswdigit(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswxdigit(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswspace(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswblank(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswcntrl(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswgraph(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswalnum(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswlower(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswupper(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswpunct(wchar_t c);
AUTHCORE_EXPORT int ptsw_iswprint(wchar_t c);

// Tokenizer bounded by *remaining: null when the string or the bound is exhausted.
AUTHCORE_EXPORT char *ptsa_strtok_s(char *text, size_t *remaining, const char *delimiters,
                                    char **context);
AUTHCORE_EXPORT wchar_t *ptsw_wcstok_s(wchar_t *text, size_t *remaining, const wchar_t *delimiters,
                                       wchar_t **context);

// Multibyte <-> wide conversion of at most count characters (all-ones: the whole source), always
// terminated; *converted counts the characters written with the terminator. A null destination
// asks for the needed size. 22 (*converted all-ones) for a missing source, a destination too small
// or an invalid sequence.
AUTHCORE_EXPORT int pts_mbstowcs_s(size_t *converted, wchar_t *destination, size_t size,
                                   const char *source, size_t count);
AUTHCORE_EXPORT int pts_wcstombs_s(size_t *converted, char *destination, size_t size,
                                   const wchar_t *source, size_t count);

// Text to 32-bit integer.
AUTHCORE_EXPORT int32_t pt_wcstol(const wchar_t *text, wchar_t **end, int base);
AUTHCORE_EXPORT int32_t ptsw_wcstol(const wchar_t *text, wchar_t **end, int base);
AUTHCORE_EXPORT int32_t pt_wcstoi(const wchar_t *text);
AUTHCORE_EXPORT int32_t ptsw_wtol(const wchar_t *text);
AUTHCORE_EXPORT int32_t ptsa_atoi(const char *text);
AUTHCORE_EXPORT int32_t ptsa_atol(const char *text);
AUTHCORE_EXPORT int32_t ptsa_strtol(const char *text, char **end, int base);

// Integer to text with the digits 0-9 and A-Z.
AUTHCORE_EXPORT int ptsa_ltoa_s(int32_t value, char *destination, size_t size, int base);
AUTHCORE_EXPORT int ptsw_ltow_s(int32_t value, wchar_t *destination, size_t size, int base);

// Bytes to upper-case hexadecimal text and back.
AUTHCORE_EXPORT int ptu_mtohexa(char *destination, size_t size, const unsigned char *bytes,
                                size_t count);
AUTHCORE_EXPORT int ptu_mtohexw(wchar_t *destination, size_t size, const unsigned char *bytes,
                                size_t count);
AUTHCORE_EXPORT int ptu_hexatom(unsigned char *destination, size_t size, const char *text,
                                size_t count);
AUTHCORE_EXPORT int ptu_hexwtom(unsigned char *destination, size_t size, const wchar_t *text,
                                size_t count);

// Utilities.
AUTHCORE_EXPORT int32_t ptu_pow(int32_t base, uint32_t exponent);
AUTHCORE_EXPORT int ptu_abs(int value);
AUTHCORE_EXPORT int ptu_rand(void);
AUTHCORE_EXPORT void ptu_srand(unsigned int seed);
AUTHCORE_EXPORT time_t ptu_time(time_t *out);

// Time.
AUTHCORE_EXPORT struct tm *pt_gmtime_r(const time_t *time, struct tm *result);
AUTHCORE_EXPORT struct tm *pt_localtime_r(const time_t *time, struct tm *result);
AUTHCORE_EXPORT struct tm *ptu_gmtime_s(const time_t *time, struct tm *result);
AUTHCORE_EXPORT struct tm *ptu_localtime_s(const time_t *time, struct tm *result);
AUTHCORE_EXPORT int ptu_asctime_s(char *destination, size_t size, const struct tm *time);

AUTHCORE_EXPORT const wchar_t *pt_wcserror(int error);
AUTHCORE_EXPORT int pt_wcserror_s(wchar_t *buffer, size_t size, int error);

// Files.
AUTHCORE_EXPORT int ptfa_fopen_s(FILE **stream, const char *path, const char *mode);
AUTHCORE_EXPORT int ptfw_fwopen_s(FILE **stream, const wchar_t *path, const wchar_t *mode);
AUTHCORE_EXPORT int ptfa_fgetc(FILE *stream);
AUTHCORE_EXPORT char *ptfa_fgets(char *buffer, int size, FILE *stream);
AUTHCORE_EXPORT int ptfa_fputc(int c, FILE *stream);
AUTHCORE_EXPORT int ptfa_fputs(const char *text, FILE *stream);
AUTHCORE_EXPORT int ptfa_ungetc(int c, FILE *stream);
AUTHCORE_EXPORT uint32_t ptfw_fgetwc(FILE *stream);
AUTHCORE_EXPORT wchar_t *ptfw_fgetws(wchar_t *buffer, int size, FILE *stream);
AUTHCORE_EXPORT uint32_t ptfw_fputwc(wchar_t c, FILE *stream);
AUTHCORE_EXPORT int ptfw_fputws(const wchar_t *text, FILE *stream);
AUTHCORE_EXPORT uint32_t ptfw_ungetwc(uint32_t c, FILE *stream);
AUTHCORE_EXPORT int ptf_fclose(FILE *stream);
AUTHCORE_EXPORT int ptf_fflush(FILE *stream);
AUTHCORE_EXPORT size_t ptf_fread(void *buffer, size_t size, size_t count, FILE *stream);
AUTHCORE_EXPORT size_t ptf_fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
AUTHCORE_EXPORT int ptf_fgetpos(FILE *stream, fpos_t *position);
AUTHCORE_EXPORT int ptf_fsetpos(FILE *stream, const fpos_t *position);
AUTHCORE_EXPORT long ptf_ftell(FILE *stream);
AUTHCORE_EXPORT int ptf_fseek(FILE *stream, long offset, int origin);
AUTHCORE_EXPORT void ptf_rewind(FILE *stream);
AUTHCORE_EXPORT void ptf_clearerr(FILE *stream);
AUTHCORE_EXPORT int ptf_feof(FILE *stream);
AUTHCORE_EXPORT int ptf_ferror(FILE *stream);
AUTHCORE_EXPORT int ptfa_remove(const char *path);
AUTHCORE_EXPORT int ptfw_remove(const wchar_t *path);
// -1 for a null argument, else 0 without examining the file.
AUTHCORE_EXPORT int ptf_stat(const char *path, struct stat *status);

// Formatted output: flags "-" and "0", width, ".precision", "h"/"l", conversions % c d i x X p s
// ("l" makes s and c wide). Into a string of the given size (cut, always terminated) or to a stream.
AUTHCORE_EXPORT int ptx_vprintf(int output, void *target, size_t size, const char *format,
                                va_list arguments);
AUTHCORE_EXPORT int ptx_vwprintf(int output, void *target, size_t size, const wchar_t *format,
                                 va_list arguments);
AUTHCORE_EXPORT int ptfa_vfprintf_s(FILE *stream, const char *format, va_list arguments);
AUTHCORE_EXPORT int ptfa_fprintf_s(FILE *stream, const char *format, ...);
AUTHCORE_EXPORT int ptsa_vsnprintf_s(char *destination, size_t size, const char *format,
                                     va_list arguments);
AUTHCORE_EXPORT int ptsa_snprintf_s(char *destination, size_t size, const char *format, ...);
AUTHCORE_EXPORT int ptfw_vfwprintf_s(FILE *stream, const wchar_t *format, va_list arguments);
AUTHCORE_EXPORT int ptfw_fwprintf_s(FILE *stream, const wchar_t *format, ...);
AUTHCORE_EXPORT int ptsw_vsnwprintf_s(wchar_t *destination, size_t size, const wchar_t *format,
                                      va_list arguments);
AUTHCORE_EXPORT int ptsw_snwprintf_s(wchar_t *destination, size_t size, const wchar_t *format, ...);
}
