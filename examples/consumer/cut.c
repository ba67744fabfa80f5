/* cut-c FILE...: cuts each container as vantok does, on the system's
 * files, and prints vantok's lines, through the C interface. It builds
 * with CMake (vantok::vantok_c), with pkg-config,
 *   cc cut.c $(pkg-config --cflags --libs vantok)
 * and plainly, where the library is installed in the system's folders:
 *   cc cut.c -lvantok */
#include <stdio.h>

#include "vantok/vantok_c.h"

int main(int argc, char **argv) {
    vantok_cut_results *results = NULL;
    vantok_error error = VANTOK_ERROR_INIT;
    size_t k;

    /* The header this was compiled with and the library it linked agree. */
    if (vantok_version_number() != (unsigned)VANTOK_VERSION_NUMBER) {
        fprintf(stderr, "cut-c: built with vantok %u, linked %u\n", (unsigned)VANTOK_VERSION_NUMBER,
                vantok_version_number());
        return 2;
    }
    if (vantok_cut((const char *const *)(argv + 1), (size_t)(argc - 1), &results, &error) !=
        VANTOK_OK) {
        fprintf(stderr, "cut-c: %s\n", error.text ? error.text : vantok_status_text(error.status));
        vantok_error_clear(&error);
        return 1;
    }
    for (k = 0; k < results->count; ++k)
        if (results->files[k].line) puts(results->files[k].line);
    vantok_cut_results_free(results);
    return 0;
}
