/* The C interface through vantok.dll, from a program in C under Windows:
 * cuts, lists and joins real files in a temporary folder and in memory,
 * and agrees with vantok.exe, vantok-list.exe and vantok-join.exe, found
 * beside this program, run on the same files in a folder beside it. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vantok/vantok_c.h"

/* Counts failed checks. A failed check does not stop the run, and main turns a count above 0 into
   exit status 1. */
static int failures = 0;

static void check(int ok, const char *what, int line) {
    if (!ok) {
        fprintf(stderr, "c_interface_test-win32.c:%d: failed: %s\n", line, what);
        ++failures;
    }
}
/* A macro, so that the line number and the condition's text are those of the place that checks.
   The condition is evaluated once, which lets a check contain the call it tests. */
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* For steps the tests stand on, such as making folders or starting a command. Status 2 keeps a run
   that could not be carried out apart from status 1, where checks failed. */
static void give_up(const char *what) {
    fprintf(stderr, "%s failed: error %lu\n", what, (unsigned long)GetLastError());
    exit(2);
}

/* Bytes read from a file; found is 0 when it cannot be read. */
typedef struct bytes {
    int found;
    size_t size;
    unsigned char *data;
} bytes;

/* A file that cannot be opened is an ordinary answer with found 0, which test_cut uses to see that
   a piece is absent. An empty file gives found 1, size 0 and data NULL. The caller frees data, and
   may do so in each of these cases. */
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
        /* The first round passes NULL, which realloc treats as a new allocation. A file of 9000
           bytes grows in steps of 4096, 4096 and 808. */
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

/* A missing file equals nothing, not even zero bytes. The size is tested before memcmp because the
   data of an empty file is NULL. */
static int same_bytes(const bytes *a, const void *data, size_t size) {
    return a->found && a->size == size && (size == 0 || memcmp(a->data, data, size) == 0);
}

static void write_file(const char *path, const unsigned char *data, size_t size) {
    FILE *file = fopen(path, "wb");
    /* fclose is checked too, since buffered bytes may reach the disk, or fail to, just then. */
    if (file == NULL || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        perror(path);
        exit(2);
    }
}

/* top holds the other two folders and the commands' captured output. The library works in
   library_folder, which is this process's current folder, and the commands run in command_folder,
   so that the results of both can be compared. program_folder is where the commands are found. */
static char top[MAX_PATH];
static char library_folder[MAX_PATH];
static char command_folder[MAX_PATH];
static char program_folder[MAX_PATH];

/* A path under a folder. */
static const char *at(const char *folder, const char *name) {
    /* One buffer serves each call, so a path lasts until the next call of at. A caller that needs
       two paths together must copy them, as run_command does. */
    static char path[MAX_PATH + 64];
    snprintf(path, sizeof path, "%s\\%s", folder, name);
    return path;
}

/* A new empty folder in the temporary folder, its path in top. */
static void make_top(void) {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length >= sizeof temporary ||
        GetTempFileNameA(temporary, "vtc", 0, top) == 0 || !DeleteFileA(top) ||
        !CreateDirectoryA(top, NULL)) {
        give_up("making the temporary folder");
    }
}

/* Removes folder's files and then folder. */
static void remove_folder(const char *folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(at(folder, "*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            /* Subfolders are skipped, which also covers the entries "." and "..". A folder that
               still holds another one cannot be removed, so callers remove the inner folders
               first. */
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileA(at(folder, found.cFileName));
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder);
}

/* What a command printed, and its exit status. */
typedef struct run {
    DWORD status;
    bytes out;
    bytes err;
} run;

static HANDLE inheritable(const char *path, DWORD access, DWORD disposition) {
    /* TRUE makes the handle inheritable; without it the started command could not use it as a
       standard stream. A failure ends the program, so callers get a valid handle. */
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        give_up(path);
    }
    return file;
}

/* Runs the command exe, found beside this program, with arguments (a
 * command line's text after the program's name) in folder, its standard
 * output and error kept in files in top. */
static run run_command(const char *exe, const char *arguments, const char *folder) {
    char out_path[MAX_PATH + 64];
    char err_path[MAX_PATH + 64];
    /* Copied, because the next call of at overwrites the path returned by this one. */
    snprintf(out_path, sizeof out_path, "%s", at(top, "out.txt"));
    snprintf(err_path, sizeof err_path, "%s", at(top, "err.txt"));
    static char command_line[4096];
    /* No separate program name is given to CreateProcessA, so it takes the first word of this
       line. The quotes keep a folder with spaces in its name together. */
    snprintf(command_line, sizeof command_line, "\"%s\" %s", at(program_folder, exe), arguments);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process;
    const BOOL started =
        CreateProcessA(NULL, command_line, NULL, NULL, TRUE, 0, NULL, folder, &startup, &process);
    /* The command has its own inherited handles, so these can be closed whether or not it started. */
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) {
        give_up(command_line);
    }
    run done = {0, {0, 0, NULL}, {0, 0, NULL}};
    /* The exit status and the two output files are complete once the process has ended, so the
       wait must come before all three are read. */
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &done.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    done.out = read_file(out_path);
    done.err = read_file(err_path);
    return done;
}

/* Releases the two captured outputs; the process handles were already closed in run_command. */
static void free_run(run *done) {
    free(done->out.data);
    free(done->err.data);
}

/* Lines as a command prints them on Windows, each ending in CR LF. */
typedef struct text {
    size_t size;
    char data[1 << 16];
} text;

/* Appends part without its terminating zero, so data is no C string and must be used with size.
   Text beyond 65536 bytes aborts and is not cut short. The users keep their text static because of
   its size, and therefore set size to 0 before each use. */
static void add(text *lines, const char *part) {
    const size_t length = strlen(part);
    if (lines->size + length > sizeof lines->data) {
        abort();
    }
    memcpy(lines->data + lines->size, part, length);
    lines->size += length;
}

static void add_line(text *lines, const char *line) {
    add(lines, line);
    add(lines, "\r\n");
}

/* A container of length bytes whose 24 end offsets are ends; the rest of
 * the bytes count up in steps of 7. */
static unsigned char *container(const unsigned ends[24], size_t length) {
    /* At least 48 bytes are allocated, so the 24 offsets of two bytes each fit whatever length is
       asked for. */
    unsigned char *data = calloc(length < 48 ? 48 : length, 1);
    if (data == NULL) {
        abort();
    }
    for (size_t k = 0; k < 24; ++k) {
        /* Low byte first: 58 is stored as 3A 00, and 60000, which is EA60 in hexadecimal, as 60
           EA. */
        data[2 * k] = (unsigned char)(ends[k] & 0xffu);
        data[2 * k + 1] = (unsigned char)(ends[k] >> 8);
    }
    for (size_t k = 48; k < length; ++k) {
        /* The data starts right after the offsets, and its first byte is 48 * 7 % 256 = 80. */
        data[k] = (unsigned char)(k * 7 % 256);
    }
    return data;
}

/* The files of the run, what vantok does with each, and the base of its
 * pieces. error_number is the system's error code, as GetLastError gives
 * it. */
typedef struct file_case {
    const char *name;
    const char *base;
    size_t length; /* 0: no such file */
    /* Also the number of files that exist beyond pieces_written: the failing piece leaves a file
       behind but does not count as written. */
    int past;      /* piece 10 ends past the data */
    vantok_outcome outcome;
    size_t pieces_written;
    int error_number;
} file_case;

/* In a.bin the last end, 58 + 10 * 23 = 288, is exactly the file's length. s.bin has the 48 bytes
   of offsets and no data. In p.bin pieces 0 to 9 end at 58 to 148, and piece 10 claims to end at
   60000 of 400 bytes. none.bin is not made. Other tests use entry 0 as the file that is cut whole. */
static const file_case files[] = {
    {"a.bin", "a", 288, 0, VANTOK_OUTCOME_CUT, 24, 0},
    {"s.bin", "s", 48, 0, VANTOK_OUTCOME_TOO_SHORT, 0, 0},
    {"p.bin", "p", 400, 1, VANTOK_OUTCOME_FAILS, 10, 0},
    {"none.bin", "none", 0, 0, VANTOK_OUTCOME_FAILS, 0, ERROR_FILE_NOT_FOUND},
};
#define FILE_COUNT (sizeof files / sizeof files[0])

/* Runs parallel to files, with NULL for the file that does not exist. main frees the contents
   after the last test. */
static unsigned char *contents[FILE_COUNT];
static const char *names[FILE_COUNT];
static char all_names[256];

static void make_files(void) {
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        names[k] = files[k].name;
        /* Appends at the current end, relying on all_names starting out zeroed. The result is
           "a.bin s.bin p.bin none.bin", ready for a command line. */
        snprintf(all_names + strlen(all_names), sizeof all_names - strlen(all_names), "%s%s",
                 k == 0 ? "" : " ", files[k].name);
        /* The name is already recorded above, so the missing file is still passed to the library
           and the commands. */
        if (files[k].length == 0) {
            continue;
        }
        unsigned ends[24];
        for (unsigned e = 0; e < 24; ++e) {
            /* Piece 0 covers bytes 48 to 57, and each further piece ten more. With past set, the
               ends from piece 10 on lie far outside the data. */
            ends[e] = files[k].past && e >= 10 ? 60000 : 58 + 10 * e;
        }
        contents[k] = container(ends, files[k].length);
        write_file(at(library_folder, files[k].name), contents[k], files[k].length);
        write_file(at(command_folder, files[k].name), contents[k], files[k].length);
    }
}

static const char *piece_name(const char *base, unsigned k) {
    /* This buffer is separate from the one in at, so at(folder, piece_name(base, k)) works. A name
       lasts until the next call; for base "a" and k 11 it is "a.00b". */
    static char name[256];
    snprintf(name, sizeof name, "%s.%03x", base, k);
    return name;
}

static void test_list(void) {
    vantok_listings *listings = NULL;
    vantok_error error = VANTOK_ERROR_INIT;
    /* The call succeeds although some files fail: what went wrong with a file is in its own
       listing, not in the status. */
    CHECK(vantok_list(names, FILE_COUNT, &listings, &error) == VANTOK_OK);
    CHECK(listings != NULL && listings->count == FILE_COUNT);
    char arguments[300];
    snprintf(arguments, sizeof arguments, "--json %s", all_names);
    run listed = run_command("vantok-list.exe", arguments, command_folder);
    static text records;
    records.size = 0;
    /* The test for NULL turns a failed call into counted failures instead of a crash. */
    for (size_t k = 0; listings != NULL && k < listings->count; ++k) {
        const vantok_listing *listing = &listings->files[k];
        add_line(&records, listing->json);
        CHECK(strcmp(listing->name, names[k]) == 0);
        CHECK(listing->outcome == files[k].outcome);
        CHECK(listing->error_number == files[k].error_number);
        CHECK(listing->has_size == (files[k].length != 0));
        CHECK(listing->size == files[k].length);
        size_t written = 0;
        for (size_t p = 0; p < listing->piece_count; ++p) {
            /* The comparison is 1 or 0, so written ends as the number of pieces with that fate. */
            written += listing->pieces[p].fate == VANTOK_FATE_WRITTEN;
            CHECK(strcmp(listing->pieces[p].name, piece_name(files[k].base, (unsigned)p)) == 0);
        }
        CHECK(written == files[k].pieces_written);
    }
    /* The command ends with 1 for this mix of files, unlike vantok.exe, which test_cut expects to
       end with 0. */
    CHECK(listed.status == 1);
    CHECK(same_bytes(&listed.out, records.data, records.size));
    free_run(&listed);
    vantok_listings_free(listings);
    vantok_error_clear(&error);
}

static void test_cut(void) {
    vantok_cut_results *results = NULL;
    vantok_error error = VANTOK_ERROR_INIT;
    /* The names have no folder, so the library finds the files, and puts the pieces, in the
       current folder that main has set. */
    CHECK(vantok_cut(names, FILE_COUNT, &results, &error) == VANTOK_OK);
    CHECK(results != NULL && results->count == FILE_COUNT);
    run cut = run_command("vantok.exe", all_names, command_folder);
    static text lines;
    lines.size = 0;
    for (size_t k = 0; results != NULL && k < results->count; ++k) {
        const vantok_cut_result *result = &results->files[k];
        CHECK(strcmp(result->name, names[k]) == 0);
        CHECK(result->outcome == files[k].outcome);
        CHECK(result->pieces_written == files[k].pieces_written);
        CHECK(result->error_number == files[k].error_number);
        /* A line exists exactly when the file was not cut whole, so a.bin adds nothing to the
           output expected from the command. */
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
            /* For a.bin all 24 pieces exist. For p.bin it is p < 10 + 1, so pieces 0 to 10 exist,
               the last being the one that failed. s.bin and none.bin have none. */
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

/* The order matters. The first join makes out.bin, the second is refused because it exists, and
   the third replaces it by force. For p the pieces end at p.00a, so p.00b is not found. */
static const join_case joins[] = {
    {"a", "out.bin", 0, VANTOK_OK, 0},
    {"a", "out.bin", 0, VANTOK_REFUSED, ERROR_ALREADY_EXISTS},
    {"a", "out.bin", 1, VANTOK_OK, 0},
    {"p", "p-out.bin", 0, VANTOK_SYSTEM_ERROR, ERROR_FILE_NOT_FOUND},
};

/* The command must print the library's own error text after its name, as a single line on standard
   error. */
static void expect_join_error(const run *joined, const vantok_error *error) {
    static text line;
    line.size = 0;
    add(&line, "vantok-join: ");
    add_line(&line, error->text != NULL ? error->text : "");
    CHECK(same_bytes(&joined->err, line.data, line.size));
}

static void test_join(void) {
    vantok_error error = VANTOK_ERROR_INIT;
    for (size_t k = 0; k < sizeof joins / sizeof joins[0]; ++k) {
        const join_case *join = &joins[k];
        /* The same error object goes through all the joins and is cleared once after the loop, so
           a call may receive one that still holds an earlier failure. */
        const vantok_status status = vantok_join(join->base, join->output, join->force, &error);
        char arguments[128];
        snprintf(arguments, sizeof arguments, "%s%s %s", join->force ? "--force " : "", join->base,
                 join->output);
        run joined = run_command("vantok-join.exe", arguments, command_folder);
        CHECK(status == join->status);
        /* The library tells kinds of failure apart, while the command has the single status 1 for
           them. */
        CHECK(joined.status == (status == VANTOK_OK ? 0u : 1u));
        if (status == VANTOK_OK) {
            bytes out = read_file(at(library_folder, join->output));
            /* The rows that succeed all join the pieces of a, so the result is compared with entry
               0. A successful row with another base would need its own contents here. */
            CHECK(same_bytes(&out, contents[0], files[0].length));
            free(out.data);
        } else {
            CHECK(error.status == status && error.error_number == join->error_number);
            expect_join_error(&joined, &error);
        }
        free_run(&joined);
    }
    vantok_error_clear(&error);
    CHECK(error.text == NULL && error.status == VANTOK_OK);
}

/* In memory: the same pieces, lines and records as on the disk, and the
 * pieces of a.bin make it again. */
static void test_in_memory(void) {
    for (size_t k = 0; k < FILE_COUNT; ++k) {
        if (files[k].length == 0) {
            continue;
        }
        vantok_memory_cut *cut = NULL;
        /* The error argument may be NULL when the status alone is of interest. */
        CHECK(vantok_cut_bytes(names[k], contents[k], files[k].length, &cut, NULL) == VANTOK_OK);
        if (cut == NULL) {
            continue;
        }
        /* The piece that fails is among the files in memory as well: p.bin gives 11, a.bin 24 and
           s.bin 0. */
        CHECK(cut->file_count == files[k].pieces_written + (size_t)files[k].past);
        CHECK((cut->line == NULL) == (files[k].outcome == VANTOK_OUTCOME_CUT));
        for (size_t p = 0; p < cut->file_count; ++p) {
            /* Reads what test_cut left in the library's folder, so this test has to run after it. */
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
        /* The records must be equal as text, so a record cannot depend on whether the bytes came
           from memory or from the disk. */
        CHECK(listing != NULL && from_disk != NULL && listing->count == 1 &&
              strcmp(listing->files[0].json, from_disk->files[0].json) == 0);
        vantok_listings_free(listing);
        vantok_listings_free(from_disk);
    }

    bytes pieces[24];
    /* vantok_join_bytes is given no count, so both arrays must have an entry for each of the 24
       pieces. */
    const void *data[24];
    size_t sizes[24];
    for (unsigned p = 0; p < 24; ++p) {
        pieces[p] = read_file(at(library_folder, piece_name("a", p)));
        data[p] = pieces[p].data;
        sizes[p] = pieces[p].size;
    }
    unsigned char *joined = NULL;
    size_t joined_size = 0;
    vantok_error error = VANTOK_ERROR_INIT;
    CHECK(vantok_join_bytes(data, sizes, "a", &joined, &joined_size, &error) == VANTOK_OK);
    CHECK(joined_size == files[0].length && memcmp(joined, contents[0], joined_size) == 0);
    /* The library allocated these bytes, so its own function releases them; a DLL may use a
       different C heap from the program's, where free would be wrong. */
    vantok_bytes_free(joined);
    vantok_error_clear(&error);
    for (unsigned p = 0; p < 24; ++p) {
        free(pieces[p].data);
    }
}

int main(void) {
    /* The header a program compiles against, and the library it runs on. */
    CHECK(vantok_version_number() == VANTOK_VERSION_NUMBER);
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", VANTOK_VERSION_MAJOR, VANTOK_VERSION_MINOR,
             VANTOK_VERSION_PATCH);
    CHECK(strcmp(vantok_version_string(), version) == 0);

    const DWORD length = GetModuleFileNameA(NULL, program_folder, sizeof program_folder);
    char *separator = strrchr(program_folder, '\\');
    /* A length equal to the buffer's size means that the path was cut short. The name after the
       last backslash is removed below, which leaves the folder without a trailing separator, as at
       expects. */
    if (length == 0 || length >= sizeof program_folder || separator == NULL) {
        give_up("GetModuleFileNameA");
    }
    *separator = '\0';
    make_top();
    snprintf(library_folder, sizeof library_folder, "%s", at(top, "library"));
    snprintf(command_folder, sizeof command_folder, "%s", at(top, "command"));
    if (!CreateDirectoryA(library_folder, NULL) || !CreateDirectoryA(command_folder, NULL) ||
        !SetCurrentDirectoryA(library_folder)) {
        give_up(top);
    }
    make_files();
    /* The cut must come before the two tests after it: test_join needs the pieces on disk, and
       test_in_memory compares with them. */
    test_list();
    test_cut();
    test_join();
    test_in_memory();

    for (size_t k = 0; k < FILE_COUNT; ++k) {
        free(contents[k]);
    }
    /* Windows does not remove a folder that is a process's current folder, so this one is left
       first. */
    if (!SetCurrentDirectoryA(program_folder)) {
        give_up("SetCurrentDirectoryA");
    }
    remove_folder(library_folder);
    remove_folder(command_folder);
    /* Last, since top can go once both inner folders are gone; this call also deletes the captured
       out.txt and err.txt. */
    remove_folder(top);
    return failures == 0 ? 0 : 1;
}
