/* vantok from C, and from any language that calls C: the commands' runs
 * (vantok's cut, vantok-list's dry run, vantok-join's join) on the
 * system's files and in memory, with the same results as vantok/vantok.h
 * gives, as plain C values.
 *
 * Every call returns a vantok_status, VANTOK_OK or why it failed, and
 * fills *error, when error is not NULL, with the status, the errno and
 * the text a command would print for it. A call never raises, never
 * exits and prints nothing, except vantok_join to "-". Results are owned
 * by the library and freed by their own _free call, which takes NULL.
 * Names are the bytes a command line would give (no zero byte); texts are
 * NUL-terminated bytes as the commands print them. The library keeps no
 * state: threads may call it at once. On Windows (vantok.dll) every errno
 * below is the system's error code, as GetLastError gives it. */
#ifndef VANTOK_VANTOK_C_H
#define VANTOK_VANTOK_C_H

#include <stddef.h>
#include <stdint.h>

#include "vantok/version.h"

/* Marks what the shared library exports. A program that links the static
 * library on Windows defines VANTOK_C_STATIC (the CMake target does). */
#if defined(VANTOK_C_STATIC)
#  define VANTOK_C_API
#elif defined(_WIN32)
#  if defined(VANTOK_C_BUILDING)
#    define VANTOK_C_API __declspec(dllexport)
#  else
#    define VANTOK_C_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VANTOK_C_API __attribute__((visibility("default")))
#else
#  define VANTOK_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The pieces of a container, and how much of a file a cut reads. */
#define VANTOK_PIECE_COUNT 24
#define VANTOK_READ_LIMIT 65536

/* The library linked: 10000 * major + 100 * minor + patch, and as
 * "MAJOR.MINOR.PATCH". */
VANTOK_C_API unsigned vantok_version_number(void);
VANTOK_C_API const char *vantok_version_string(void);

/* ------------------------------------------------------------------------
 * Failures. */

typedef enum vantok_status {
    VANTOK_OK = 0,
    VANTOK_OUT_OF_MEMORY = 1,
    /* The tool's own refusal of its input: a join's pieces or names, an
     * output that exists (errno EEXIST). */
    VANTOK_REFUSED = 2,
    /* A file operation failed, error_number being its errno, or a file
     * was refused for its kind (a FIFO for a piece), with errno 0. */
    VANTOK_SYSTEM_ERROR = 3,
    /* The caller's mistake: NULL where a value is needed. */
    VANTOK_INVALID_ARGUMENT = 4,
    /* Anything else the library raised. */
    VANTOK_INTERNAL_ERROR = 5
} vantok_status;

/* A failed call's status, errno (0 when none) and text, the error's
 * display text as vantok-join prints it after "vantok-join: ". Start it
 * as VANTOK_ERROR_INIT: each failing call frees the text it held before.
 * text is NULL when even the text could not be kept. */
typedef struct vantok_error {
    vantok_status status;
    int error_number;
    char *text;
} vantok_error;

#define VANTOK_ERROR_INIT \
  { VANTOK_OK, 0, NULL }

/* Frees error's text and sets it back to VANTOK_ERROR_INIT. */
VANTOK_C_API void vantok_error_clear(vantok_error *error);

/* The status's name, such as "out of memory"; never NULL. */
VANTOK_C_API const char *vantok_status_text(vantok_status status);

/* ------------------------------------------------------------------------
 * Cutting and listing files. */

/* What vantok does with a file: cut it, find it too short (its line is
 * "length too short!"), or fail ("catch " and the failure's text). */
typedef enum vantok_outcome {
    VANTOK_OUTCOME_CUT = 0,
    VANTOK_OUTCOME_TOO_SHORT = 1,
    VANTOK_OUTCOME_FAILS = 2
} vantok_outcome;

/* One file of a cut: its name as given, what vantok did, the line it
 * printed (NULL when none), how many pieces it wrote in full from piece 0
 * on, and the errno where a file operation failed, 0 otherwise. */
typedef struct vantok_cut_result {
    const char *name;
    vantok_outcome outcome;
    const char *line;
    size_t pieces_written;
    int error_number;
} vantok_cut_result;

typedef struct vantok_cut_results {
    size_t count;
    const vantok_cut_result *files;
} vantok_cut_results;

/* vantok NAME...: cuts the count files of names, in order, as one run, on
 * the system's files. A file's failure is its result's line; the call
 * itself fails only where vantok would stop (memory). */
VANTOK_C_API vantok_status vantok_cut(const char *const *names, size_t count,
                                      vantok_cut_results **results, vantok_error *error);
VANTOK_C_API void vantok_cut_results_free(vantok_cut_results *results);

/* What a cut does with a piece. */
typedef enum vantok_fate {
    VANTOK_FATE_WRITTEN = 0,       /* created and filled with its bytes */
    VANTOK_FATE_CREATED_EMPTY = 1, /* created, then the cut fails on its entry */
    VANTOK_FATE_NOT_CREATED = 2,   /* its file cannot be created: the cut fails there */
    VANTOK_FATE_NOT_REACHED = 3    /* after the piece the cut failed on */
} vantok_fate;

/* A piece as a dry run finds it: its file's name, its start and end in
 * the container, its fate. */
typedef struct vantok_piece {
    const char *name;
    uint16_t start;
    uint16_t end;
    vantok_fate fate;
} vantok_piece;

/* What vantok would do with one file: its name as given, the size the
 * size query gave (has_size 0 when it failed), the outcome, the line
 * vantok prints (NULL when none), the errno of a failed file operation (0
 * otherwise), a piece for each table entry the data holds, the bytes in
 * no piece (for a cut), and the record vantok-list --json prints for it,
 * without its line end. */
typedef struct vantok_listing {
    const char *name;
    int has_size;
    uint64_t size;
    vantok_outcome outcome;
    const char *line;
    int error_number;
    size_t piece_count;
    const vantok_piece *pieces;
    uint64_t unused;
    const char *json;
} vantok_listing;

typedef struct vantok_listings {
    size_t count;
    const vantok_listing *files;
} vantok_listings;

/* vantok-list NAME...: the dry run over the count files of names, in
 * order, writing nothing; a later file that an earlier one's piece lands
 * on is listed as that piece. */
VANTOK_C_API vantok_status vantok_list(const char *const *names, size_t count,
                                       vantok_listings **listings, vantok_error *error);
VANTOK_C_API void vantok_listings_free(vantok_listings *listings);

/* vantok-join BASE OUTPUT: writes the container that BASE.000 to BASE.017
 * make to output, or to standard output when output is "-" and that is
 * no terminal. An existing output is refused unless force is nonzero. */
VANTOK_C_API vantok_status vantok_join(const char *base, const char *output, int force,
                                       vantok_error *error);

/* ------------------------------------------------------------------------
 * The same in memory: no file is touched. data is the whole file, size
 * bytes (data may be NULL when size is 0); only what vantok reads of it is
 * read. */

/* A file a cut writes, with its bytes. */
typedef struct vantok_memory_file {
    const char *name;
    const unsigned char *data;
    size_t size;
} vantok_memory_file;

/* What vantok NAME does with such a file: its line (NULL when none) and
 * the files it writes, in the order it opens them (a piece the cut failed
 * on is there, empty). */
typedef struct vantok_memory_cut {
    const char *line;
    size_t file_count;
    const vantok_memory_file *files;
} vantok_memory_cut;

VANTOK_C_API vantok_status vantok_cut_bytes(const char *name, const void *data, size_t size,
                                            vantok_memory_cut **cut, vantok_error *error);
VANTOK_C_API void vantok_memory_cut_free(vantok_memory_cut *cut);

/* vantok-list NAME's listing of such a file, as one listing of
 * vantok_list's kind; free it with vantok_listings_free. */
VANTOK_C_API vantok_status vantok_list_bytes(const char *name, const void *data, size_t size,
                                             vantok_listings **listing, vantok_error *error);

/* The container that vantok-join BASE makes of pieces, piece k being
 * sizes[k] bytes at pieces[k] (NULL when 0): *container, *container_size
 * bytes, freed with vantok_bytes_free. Refused as vantok_join refuses. */
VANTOK_C_API vantok_status vantok_join_bytes(const void *const pieces[VANTOK_PIECE_COUNT],
                                             const size_t sizes[VANTOK_PIECE_COUNT],
                                             const char *base, unsigned char **container,
                                             size_t *container_size, vantok_error *error);
VANTOK_C_API void vantok_bytes_free(unsigned char *bytes);

#ifdef __cplusplus
}
#endif

#endif /* VANTOK_VANTOK_C_H */
