/* The C interface from a program in C: cuts, lists and joins real files in
 * a temporary folder and in memory, and agrees with the commands, run on
 * the same files in a folder beside it.
 * Arguments: VANTOK VANTOK_LIST VANTOK_JOIN VERSION. */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vantok/vantok_c.h"

static int failures = 0;

/* A failed check is counted and the test goes on, so later code must itself guard a pointer that a
   failed call may have left null. main turns the count into the exit status. */
static void check(int ok, const char *what, int line) {
    if (!ok) {
        fprintf(stderr, "c_interface_test.c:%d: failed: %s\n", line, what);
        ++failures;
    }
}
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* Bytes read from a file; found is 0 when it cannot be read. */
typedef struct bytes {
    int found;
    size_t size;
    unsigned char *data;
} bytes;

/* An empty file comes back with found 1, size 0 and data NULL. The caller frees data. */
static bytes read_file(const char *path) {
    bytes read = {0, 0, NULL};
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        return read;
    }
    read.found = 1;
    unsigned char chunk[4096];
    size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) {
        read.data = realloc(read.data, read.size + count);
        if (read.data == NULL) {
            abort();
        }
        memcpy(read.data + read.size, chunk, count);
        read.size += count;
    }
    fclose(file);
    return read;
}

/* The size test comes before memcmp because data is NULL for an empty file, and memcmp must not be
   given a null pointer. A file that was not found matches nothing. */
static int same_bytes(const bytes *a, const void *data, size_t size) {
    return a->found && a->size == size && (size == 0 || memcmp(a->data, data, size) == 0);
}

static void write_file(const char *path, const unsigned char *data, size_t size) {
    FILE *file = fopen(path, "wb");
    if (file == NULL || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        perror(path);
        abort();
    }
}

/* A writable array, because mkdtemp puts the real name over the six X characters. Paths built from
   it are absolute, so they still hold after a chdir. */
static char top[] = "/tmp/vantok-c-XXXXXX";
static char library_folder[64];
static char command_folder[64];

/* A path under the temporary folder. */
static const char *at(const char *folder, const char *name) {
    /* One buffer serves all calls, so a path is good only until the next one. piece_name has a
       buffer of its own, which lets its result be passed straight in here. */
    static char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    return path;
}

/* What a command printed, and its exit status. */
typedef struct run {
    int status;
    bytes out;
    bytes err;
} run;

/* Runs argv in folder, standard output and error kept in files beside it. */
static run run_command(const char *folder, char *const argv[]) {
    char out_path[128];
    char err_path[128];
    snprintf(out_path, sizeof out_path, "%s/out.txt", top);
    snprintf(err_path, sizeof err_path, "%s/err.txt", top);
    const pid_t child = fork();
    if (child == 0) {
        /* O_TRUNC empties what the previous command left, since all runs share these two files.
           The parent therefore reads them into memory before another command starts. */
        const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        /* The folder is changed only in the child, so the parent stays where it was. A relative
           argv[0] would be looked up from the new folder, so the command paths need to be
           absolute. */
        if (out < 0 || err < 0 || chdir(folder) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        execv(argv[0], argv);
        /* Reached only when execv fails. _exit leaves alone the stdio buffers copied from the
           parent, which exit would write out a second time. */
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const run done = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
                      read_file(err_path)};
    return done;
}

static void free_run(run *done) {
    free(done->out.data);
    free(done->err.data);
}

/* What a string of lines, each with its line end, comes to. */
typedef struct text {
    size_t size;
    char data[1 << 16];
} text;

static void add_line(text *lines, const char *line) {
    const size_t length = strlen(line);
    if (lines->size + length + 1 > sizeof lines->data) {
        abort();
    }
    memcpy(lines->data + lines->size, line, length);
    lines->data[lines->size + length] = '\n';
    lines->size += length + 1;
}

/* A container of length bytes whose 24 end offsets are ends; the rest of
 * the bytes count up in steps of 7. */
static unsigned char *container(const unsigned ends[24], size_t length) {
    /* At least 48 bytes are allocated, so that the table of 24 two-byte offsets fits even when
       length is smaller. The caller frees the result. */
    unsigned char *data = calloc(length < 48 ? 48 : length, 1);
    if (data == NULL) {
        abort();
    }
    for (size_t k = 0; k < 24; ++k) {
        /* Low byte first: 60000 is 0xEA60 and is stored as 0x60, 0xEA. */
        data[2 * k] = (unsigned char)(ends[k] & 0xffu);
        data[2 * k + 1] = (unsigned char)(ends[k] >> 8);
    }
    for (size_t k = 48; k < length; ++k) {
        /* Byte 48 is 336 % 256 = 80 and byte 49 is 87. As 7 and 256 share no factor, values repeat
           only after 256 bytes, so a piece cut a few bytes off shows up in the comparison. */
        data[k] = (unsigned char)(k * 7 % 256);
    }
    return data;
}

/* The files of the run, what vantok does with each, and the base of its
 * pieces. */
typedef struct file_case {
    const char *name;
    const char *base;
    size_t length; /* 0: no such file */
    int past;      /* piece 10 ends past the data */
    vantok_outcome outcome;
    size_t pieces_written;
    int error_number;
    int sized; /* the size query answers */
} file_case;

/* The offsets of a.bin run from 58 to 58 + 10 * 23 = 288, exactly its length, so the last piece
   ends with the data. s.bin holds the table and nothing after it. The name with byte 0xff is not
   valid UTF-8, and its failure carries no system error number. */
static const file_case files[] = {
    {"a.bin", "a", 288, 0, VANTOK_OUTCOME_CUT, 24, 0, 1},
    {"s.bin", "s", 48, 0, VANTOK_OUTCOME_TOO_SHORT, 0, 0, 1},
    {"p.bin", "p", 400, 1, VANTOK_OUTCOME_FAILS, 10, 0, 1},
    {"\xff.bin", "\xff", 288, 0, VANTOK_OUTCOME_FAILS, 0, 0, 0},
    {"none.bin", "none", 0, 0, VANTOK_OUTCOME_FAILS, 0, ENOENT, 0},
};
#define FILE_COUNT (sizeof files / sizeof files[0])

static unsigned char *contents[FILE_COUNT];

static void make_files(void) {
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        if (files[k].length == 0) {
            continue;
        }
        unsigned ends[24];
        for (unsigned e = 0; e < 24; ++e) {
            /* With past set, pieces 0 to 9 end at 58 to 148 and the later offsets jump to 60000,
               far beyond the 400 bytes there are. */
            ends[e] = files[k].past && e >= 10 ? 60000 : 58 + 10 * e;
        }
        contents[k] = container(ends, files[k].length);
        write_file(at(library_folder, files[k].name), contents[k], files[k].length);
        write_file(at(command_folder, files[k].name), contents[k], files[k].length);
    }
}

static const char *piece_name(const char *base, unsigned k) {
    static char name[256];
    /* The number is hexadecimal with at least three digits: piece 10 of a is a.00a and piece 23 is
       a.017. The next call overwrites the buffer. */
    snprintf(name, sizeof name, "%s.%03x", base, k);
    return name;
}

static const char *names[FILE_COUNT];

/* Runs before the cut, so the fates counted here are foretold while no piece file exists yet. The
   JSON records, one to a line, must equal the command's standard output. */
static void test_list(const char *command) {
    vantok_listings *listings = NULL;
    vantok_error error = VANTOK_ERROR_INIT;
    CHECK(vantok_list(names, FILE_COUNT, &listings, &error) == VANTOK_OK);
    CHECK(listings != NULL && listings->count == FILE_COUNT);
    /* Two fixed arguments, five names and one slot over: the initializer leaves that one NULL,
       which execv needs as the end. */
    char *argv[FILE_COUNT + 3] = {(char *)command, "--json"};
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        argv[k + 2] = (char *)names[k];
    }
    run listed = run_command(command_folder, argv);
    static text records;
    records.size = 0;
    for (size_t k = 0; listings != NULL && k < listings->count; ++k) {
        const vantok_listing *listing = &listings->files[k];
        add_line(&records, listing->json);
        CHECK(strcmp(listing->name, names[k]) == 0);
        CHECK(listing->outcome == files[k].outcome);
        CHECK(listing->error_number == files[k].error_number);
        CHECK(listing->has_size == files[k].sized);
        CHECK(listing->size == (files[k].sized ? files[k].length : 0));
        size_t written = 0;
        for (size_t p = 0; p < listing->piece_count; ++p) {
            written += listing->pieces[p].fate == VANTOK_FATE_WRITTEN;
            CHECK(strcmp(listing->pieces[p].name, piece_name(files[k].base, (unsigned)p)) == 0);
        }
        CHECK(written == files[k].pieces_written);
    }
    CHECK(listed.status == 1);
    CHECK(same_bytes(&listed.out, records.data, records.size));
    free_run(&listed);
    vantok_listings_free(listings);
    vantok_error_clear(&error);
}

/* The library cuts in the current folder, which main made library_folder, and the command in the
   other. The pieces stay behind for test_join and test_in_memory, so those must run later. */
static void test_cut(const char *command) {
    vantok_cut_results *results = NULL;
    vantok_error error = VANTOK_ERROR_INIT;
    CHECK(vantok_cut(names, FILE_COUNT, &results, &error) == VANTOK_OK);
    CHECK(results != NULL && results->count == FILE_COUNT);
    char *argv[FILE_COUNT + 2] = {(char *)command};
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        argv[k + 1] = (char *)names[k];
    }
    run cut = run_command(command_folder, argv);
    static text lines;
    lines.size = 0;
    for (size_t k = 0; results != NULL && k < results->count; ++k) {
        const vantok_cut_result *result = &results->files[k];
        CHECK(strcmp(result->name, names[k]) == 0);
        CHECK(result->outcome == files[k].outcome);
        CHECK(result->pieces_written == files[k].pieces_written);
        CHECK(result->error_number == files[k].error_number);
        /* A line exists exactly when the file was not cut, so the collected lines have none for
           a.bin, and neither may the command's output. */
        CHECK((result->line == NULL) == (files[k].outcome == VANTOK_OUTCOME_CUT));
        if (result->line != NULL) {
            add_line(&lines, result->line);
        }
    }
    CHECK(cut.status == 0);
    CHECK(same_bytes(&cut.out, lines.data, lines.size));
    free_run(&cut);
    /* The same piece files, with the same bytes, or none in both. */
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        for (unsigned p = 0; p < 24; ++p) {
            bytes ours = read_file(at(library_folder, piece_name(files[k].base, p)));
            bytes theirs = read_file(at(command_folder, piece_name(files[k].base, p)));
            /* For p.bin this is p < 10 + 1: pieces 0 to 9 are whole, and the file of piece 10,
               begun before the failure, remains. For s.bin no piece file may exist. */
            CHECK(ours.found == (p < files[k].pieces_written + (size_t)files[k].past));
            CHECK(ours.found == theirs.found);
            CHECK(!ours.found || same_bytes(&theirs, ours.data, ours.size));
            free(ours.data);
            free(theirs.data);
        }
    }
    vantok_cut_results_free(results);
    vantok_error_clear(&error);
}

/* The joins, after the cut: a base, an output, force, and what vantok_join
 * answers. Each runs in both folders in turn. */
typedef struct join_case {
    const char *base;
    const char *output;
    int force;
    vantok_status status;
    int error_number;
} join_case;

/* Order matters: the first join creates out.bin, the second is refused because it exists, and the
   third replaces it by force. p has only pieces 0 to 10, so p.00b is missing. a.005 is a piece
   file, not a folder, hence ENOTDIR. */
static const join_case joins[] = {
    {"a", "out.bin", 0, VANTOK_OK, 0},        {"a", "out.bin", 0, VANTOK_REFUSED, EEXIST},
    {"a", "out.bin", 1, VANTOK_OK, 0},        {"p", "p-out.bin", 0, VANTOK_SYSTEM_ERROR, ENOENT},
    {"a\xff", "x.bin", 0, VANTOK_REFUSED, 0}, {"a", "a.005/x.bin", 0, VANTOK_SYSTEM_ERROR, ENOTDIR},
};

static void test_join(const char *command) {
    vantok_error error = VANTOK_ERROR_INIT;
    for (size_t k = 0; k < sizeof joins / sizeof joins[0]; ++k) {
        const join_case *join = &joins[k];
        const vantok_status status = vantok_join(join->base, join->output, join->force, &error);
        char *argv[5] = {(char *)command, (char *)join->base, (char *)join->output, NULL, NULL};
        if (join->force) {
            argv[1] = "--force";
            argv[2] = (char *)join->base;
            argv[3] = (char *)join->output;
        }
        run joined = run_command(command_folder, argv);
        CHECK(status == join->status);
        CHECK(joined.status == (status == VANTOK_OK ? 0 : 1));
        if (status == VANTOK_OK) {
            bytes out = read_file(at(library_folder, join->output));
            CHECK(same_bytes(&out, contents[0], files[0].length));
            free(out.data);
        } else {
            static text line;
            line.size = 0;
            add_line(&line, "vantok-join: ");
            /* Takes back the line end after the prefix, 14 bytes to 13, so the error text goes on
               in the same line. */
            line.size -= 1;
            add_line(&line, error.text);
            CHECK(error.status == status && error.error_number == join->error_number);
            CHECK(same_bytes(&joined.err, line.data, line.size));
        }
        free_run(&joined);
    }
    vantok_error_clear(&error);
    CHECK(error.text == NULL && error.status == VANTOK_OK);
}

/* In memory: the same pieces, lines and records as on the disk. */
static void test_in_memory(const char *command) {
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        if (files[k].length == 0) {
            continue;
        }
        vantok_memory_cut *cut = NULL;
        /* A container that cannot be cut still gives VANTOK_OK here: the failure is told by the
           cut's line, not by the status. */
        CHECK(vantok_cut_bytes(names[k], contents[k], files[k].length, &cut, NULL) == VANTOK_OK);
        if (cut == NULL) {
            continue;
        }
        const size_t opened = files[k].pieces_written + (size_t)files[k].past;
        CHECK(cut->file_count == opened);
        CHECK((cut->line == NULL) == (files[k].outcome == VANTOK_OUTCOME_CUT));
        for (size_t p = 0; p < cut->file_count; ++p) {
            bytes on_disk = read_file(at(library_folder, cut->files[p].name));
            CHECK(strcmp(cut->files[p].name, piece_name(files[k].base, (unsigned)p)) == 0);
            CHECK(same_bytes(&on_disk, cut->files[p].data, cut->files[p].size));
            free(on_disk.data);
        }
        vantok_memory_cut_free(cut);

        vantok_listings *listing = NULL;
        vantok_listings *from_disk = NULL;
        CHECK(vantok_list_bytes(names[k], contents[k], files[k].length, &listing, NULL) ==
              VANTOK_OK);
        CHECK(vantok_list(&names[k], 1, &from_disk, NULL) == VANTOK_OK);
        CHECK(listing != NULL && from_disk != NULL && listing->count == 1 &&
              strcmp(listing->files[0].json, from_disk->files[0].json) == 0);
        vantok_listings_free(listing);
        vantok_listings_free(from_disk);
    }

    /* The pieces of a.bin make it again; a piece 0 shorter than the table
     * is refused with vantok-join's text for it. */
    bytes pieces[24];
    const void *data[24];
    size_t sizes[24];
    for (unsigned p = 0; p < 24; ++p) {
        pieces[p] = read_file(at(library_folder, piece_name("a", p)));
        data[p] = pieces[p].data;
        sizes[p] = pieces[p].size;
        /* The command gets the same pieces under base t, with five bytes in place of piece 0, to
           match what vantok_join_bytes is given further down. */
        write_file(at(command_folder, piece_name("t", p)),
                   p == 0 ? (const unsigned char *)"short" : pieces[p].data,
                   p == 0 ? 5 : pieces[p].size);
    }
    unsigned char *joined = NULL;
    size_t joined_size = 0;
    vantok_error error = VANTOK_ERROR_INIT;
    CHECK(vantok_join_bytes(data, sizes, "a", &joined, &joined_size, &error) == VANTOK_OK);
    CHECK(joined_size == files[0].length && memcmp(joined, contents[0], joined_size) == 0);
    vantok_bytes_free(joined);

    data[0] = "short";
    sizes[0] = 5;
    CHECK(vantok_join_bytes(data, sizes, "t", &joined, &joined_size, &error) == VANTOK_REFUSED);
    /* joined still held the freed pointer and joined_size 288 from the join before, so this shows
       that a refusal resets both. */
    CHECK(joined == NULL && joined_size == 0);
    char *argv[] = {(char *)command, "t", "t.bin", NULL};
    run refused = run_command(command_folder, argv);
    static text line;
    line.size = 0;
    add_line(&line, "vantok-join: ");
    line.size -= 1;
    add_line(&line, error.text);
    CHECK(refused.status == 1 && same_bytes(&refused.err, line.data, line.size));
    free_run(&refused);
    vantok_error_clear(&error);
    for (unsigned p = 0; p < 24; ++p) {
        free(pieces[p].data);
    }
}

/* The caller's mistakes are said, and nothing is handed out. */
static void test_invalid_arguments(void) {
    vantok_cut_results *results = NULL;
    vantok_listings *listings = NULL;
    const char *with_null[2] = {"a.bin", NULL};
    vantok_error error = VANTOK_ERROR_INIT;
    CHECK(vantok_cut(NULL, 1, &results, &error) == VANTOK_INVALID_ARGUMENT);
    CHECK(error.status == VANTOK_INVALID_ARGUMENT && error.text != NULL);
    CHECK(vantok_list(with_null, 2, &listings, &error) == VANTOK_INVALID_ARGUMENT);
    CHECK(results == NULL && listings == NULL);
    CHECK(vantok_join(NULL, "x", 0, NULL) == VANTOK_INVALID_ARGUMENT);
    CHECK(strcmp(vantok_status_text(VANTOK_SYSTEM_ERROR), "system error") == 0);
    /* No file at all: a run of nothing. */
    CHECK(vantok_cut(NULL, 0, &results, &error) == VANTOK_OK && results->count == 0);
    vantok_cut_results_free(results);
    vantok_error_clear(&error);
}

static int remove_entry(const char *path, const struct stat *status, int kind, struct FTW *walk) {
    (void)status;
    (void)kind;
    (void)walk;
    /* nftw stops at the first value other than 0 and returns it, so main learns of a failed
       removal. remove takes both files and empty folders. */
    return remove(path);
}

/* Status 2 means the test could not be set up, 1 that a check failed, 0 that all held. The tests
   share the two folders, so the files are made first, then listed, cut and joined. */
int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s VANTOK VANTOK_LIST VANTOK_JOIN VERSION\n", argv[0]);
        return 2;
    }
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    CHECK(sscanf(argv[4], "%u.%u.%u", &major, &minor, &patch) == 3);
    /* With version 1.2.3 this is 10000 + 200 + 3 = 10203. */
    CHECK(vantok_version_number() == major * 10000 + minor * 100 + patch);
    /* The header a program compiles against, and the library it runs on. */
    CHECK(vantok_version_number() == VANTOK_VERSION_NUMBER);
    CHECK(strcmp(vantok_version_string(), argv[4]) == 0);

    if (mkdtemp(top) == NULL) {
        perror("mkdtemp");
        return 2;
    }
    snprintf(library_folder, sizeof library_folder, "%s/library", top);
    snprintf(command_folder, sizeof command_folder, "%s/command", top);
    if (mkdir(library_folder, 0700) != 0 || mkdir(command_folder, 0700) != 0 ||
        chdir(library_folder) != 0) {
        perror(top);
        return 2;
    }
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        names[k] = files[k].name;
    }
    make_files();
    test_list(argv[2]);
    test_cut(argv[1]);
    test_join(argv[3]);
    test_in_memory(argv[3]);
    test_invalid_arguments();

    for (size_t k = 0; k < FILE_COUNT; ++k) {
        free(contents[k]);
    }
    /* Leaves the folder before deleting it. FTW_DEPTH visits contents before their folder, which
       must be empty for remove, and FTW_PHYS does not follow symbolic links. A failure here is
       printed but does not change the status. */
    if (chdir("/") != 0 || nftw(top, remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        perror(top);
    }
    return failures == 0 ? 0 : 1;
}
