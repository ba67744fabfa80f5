/* The floor for vantok's speed: a C program of our own that makes the
 * platform calls vantok makes for sound containers (stat, open, fstat, read,
 * close, then open, fstat, write and close for each of the 24 pieces, no
 * write for an empty one) and nothing else: no checks, no messages, no
 * locale.
 *   baseline FILE...                                                     */
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void cut(const char *name) {
    struct stat status;
    if (stat(name, &status) != 0 || status.st_size <= 48) {
        return;
    }
    const int in = open(name, O_RDONLY | O_CLOEXEC);
    if (in < 0 || fstat(in, &status) != 0) {
        return;
    }
    const size_t size = (size_t)status.st_size;
    unsigned char *data = malloc(size);
    if (data == NULL || read(in, data, size) != (ssize_t)size) {
        exit(1);
    }
    close(in);
    const int base = (int)strcspn(name, ".");
    unsigned start = 0;
    for (unsigned k = 0; k < 24; ++k) {
        const unsigned end = data[2 * k] | (unsigned)data[2 * k + 1] << 8;
        char piece[PATH_MAX];
        snprintf(piece, sizeof piece, "%.*s.%03x", base, name, k);
        const int out =
            open(piece, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat piece_status;
        if (out < 0 || fstat(out, &piece_status) != 0 || !S_ISREG(piece_status.st_mode)) {
            exit(1);
        }
        if (end > start && write(out, data + start, end - start) < 0) {
            exit(1);
        }
        close(out);
        start = end;
    }
    free(data);
}

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        cut(argv[i]);
    }
    return 0;
}
