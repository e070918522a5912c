/*
 * kvoffice -- run a Kavla script over a foreign caller's vectors or matrix.
 *
 * Every runner parses the script file anew, lends the caller's memory to the
 * script as globals, runs it, and returns 1 on success or 0 with the engine's
 * message (at most 255 characters and a terminator) in `message`.
 * `message` must hold 256 bytes: its text on entry is the script's `_ARG_`,
 * and the script may write into it through `_MSG_`.
 */
#ifndef KVOFFICE_H
#define KVOFFICE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KVOFFICE_API __attribute__((visibility("default")))
#else
#define KVOFFICE_API
#endif

/* Script globals: _PTR_ (n doubles), _N_, _MSG_, _ARG_. */
KVOFFICE_API int kv_vec1(double* vector, int n, const char* script, char* message);

/* Script globals: _PTR1_, _N1_, _PTR2_, _N2_, _MSG_, _ARG_. */
KVOFFICE_API int kv_vec2(double* vector1, int n1, double* vector2, int n2, const char* script, char* message);

/* Script globals: _PTR_ (rows x columns doubles, row-major: element (r, c)
 * at index r * columns + c), _NR_, _NC_, _MSG_, _ARG_. */
KVOFFICE_API int kv_mat(double* matrix, int rows, int columns, const char* script, char* message);

/* Writes "%g, %g, %g, %g" of the four values into `out` (256 bytes) and
 * returns 9: a check of the caller's calling convention and doubles.
 * A null pointer fails the check: 0, nothing read or written. */
KVOFFICE_API int kv_test(const double* values, char* out);

#ifdef __cplusplus
}
#endif

#endif /* KVOFFICE_H */
