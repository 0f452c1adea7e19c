#include "app/tobrinargs.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* tobrin_args_info_purpose = "";

const char* tobrin_args_info_usage = "Usage: tobrin [OPTIONS]... [MATRICES]...";

const char* tobrin_args_info_description = "Ensemble NMF clustering tool";

const char* tobrin_args_info_help[] = {
    "  -h, --help           Print help and exit",
    "  -V, --version        Print version and exit",
    "  -m, --members=INT    number of ensemble members  (default=`100')",
    "      --kmin=INT       minimum value for number of basis vectors for each \n"
    "                         ensemble member  (default=`5')",
    "      --kmax=INT       maximum value for number of basis vectors for each \n"
    "                         ensemble member  (default=`10')",
    "      --iters=INT      maximum number of iterations for base clustering  \n"
    "                         (default=`150')",
    "      --beta=DOUBLE    convergence parameter for symmetric NMF  (default=`0.5')",
    "      --maxleaves=INT  maximum number of leaf nodes for soft hierarchy  \n"
    "                         (default=`100')",
    nullptr,
};

namespace {

using Record = tobrin_args_info;

// One option: its names and where the record keeps it. Rows are in the
// order of the help lines: row i's help line is tobrin_args_info_help[i].
struct OptionRow {
    const char* name;
    char shortName;             // 0: long form only
    void (*action)();           // --help and --version: print, then end
    int Record::*intArg;        // the integer options
    double Record::*doubleArg;  // --beta
    double initial;             // value before any parse
    char* Record::*orig;        // set for the options that take a value
    const char* Record::*help;
    unsigned int Record::*given;
};

const OptionRow kOptions[] = {
    {"help", 'h', cmdline_parser_print_help, nullptr, nullptr, 0.0, nullptr, &Record::help_help,
     &Record::help_given},
    {"version", 'V', cmdline_parser_print_version, nullptr, nullptr, 0.0, nullptr,
     &Record::version_help, &Record::version_given},
    {"members", 'm', nullptr, &Record::members_arg, nullptr, 100, &Record::members_orig,
     &Record::members_help, &Record::members_given},
    {"kmin", 0, nullptr, &Record::kmin_arg, nullptr, 5, &Record::kmin_orig, &Record::kmin_help,
     &Record::kmin_given},
    {"kmax", 0, nullptr, &Record::kmax_arg, nullptr, 10, &Record::kmax_orig, &Record::kmax_help,
     &Record::kmax_given},
    {"iters", 0, nullptr, &Record::iters_arg, nullptr, 150, &Record::iters_orig,
     &Record::iters_help, &Record::iters_given},
    {"beta", 0, nullptr, nullptr, &Record::beta_arg, 0.5, &Record::beta_orig, &Record::beta_help,
     &Record::beta_given},
    {"maxleaves", 0, nullptr, &Record::maxleaves_arg, nullptr, 100, &Record::maxleaves_orig,
     &Record::maxleaves_help, &Record::maxleaves_given},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];
static_assert(sizeof tobrin_args_info_help / sizeof tobrin_args_info_help[0] == kOptionCount + 1,
              "one help line per option, then the null entry");

// What getopt_long returns for row i: its short letter, or for a long-only
// row a number of its own beyond every character. The scanner calls a prefix
// ambiguous only when its candidates return different results, so long-only
// rows that all returned the same value would let `--k` silently mean
// `--kmin`.
constexpr int kLongOnlyBase = 0x100;

int resultOf(int i) {
    return kOptions[i].shortName != 0 ? kOptions[i].shortName : kLongOnlyBase + i;
}

// The tables getopt_long scans with, made from kOptions.
struct GetoptTables {
    struct option longOptions[kOptionCount + 1];
    std::string shortOptions;

    GetoptTables() : longOptions() {
        for (int i = 0; i < kOptionCount; i++) {
            const OptionRow& row = kOptions[i];
            bool hasValue = row.orig != nullptr;
            longOptions[i] = {row.name, hasValue ? 1 : 0, nullptr, resultOf(i)};
            if (row.shortName != 0) {
                shortOptions += row.shortName;
                if (hasValue) shortOptions += ':';
            }
        }
    }
};

// A malloc'ed copy of text, or null when no memory is left.
char* copyText(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

void freeText(char** text) {
    if (*text != nullptr) {
        free(*text);
        *text = nullptr;
    }
}

// Releases the input list. The array and its count are cleared as well, so
// that a record released twice, or refilled by a later parse, never frees the
// same storage again.
void releaseInputs(Record* args_info) {
    for (unsigned int i = 0; i < args_info->inputs_num; i++) {
        free(args_info->inputs[i]);
    }
    if (args_info->inputs_num != 0) {
        free(args_info->inputs);
    }
    args_info->inputs = nullptr;
    args_info->inputs_num = 0;
}

void cmdline_parser_release(Record* args_info) {
    for (const OptionRow& row : kOptions) {
        if (row.orig != nullptr) freeText(&(args_info->*row.orig));
        args_info->*row.given = 0;
    }
    releaseInputs(args_info);
}

}  // namespace

void cmdline_parser_init(struct tobrin_args_info* args_info) {
    for (int i = 0; i < kOptionCount; i++) {
        const OptionRow& row = kOptions[i];
        if (row.intArg != nullptr) args_info->*row.intArg = static_cast<int>(row.initial);
        if (row.doubleArg != nullptr) args_info->*row.doubleArg = row.initial;
        if (row.orig != nullptr) args_info->*row.orig = nullptr;
        args_info->*row.help = tobrin_args_info_help[i];
        args_info->*row.given = 0;
    }
    args_info->inputs = nullptr;
    args_info->inputs_num = 0;
}

void cmdline_parser_free(struct tobrin_args_info* args_info) {
    cmdline_parser_release(args_info);
}

int cmdline_parser_required(struct tobrin_args_info* args_info, const char* prog_name) {
    (void)args_info;
    (void)prog_name;
    return 0;
}

void cmdline_parser_print_version(void) {
    printf("%s %s\n", TOBRIN_PACKAGE, TOBRIN_VERSION);
}

void cmdline_parser_print_help(void) {
    cmdline_parser_print_version();
    if (strlen(tobrin_args_info_purpose) > 0) {
        printf("\n%s\n", tobrin_args_info_purpose);
    }
    printf("\n%s\n\n", tobrin_args_info_usage);
    if (strlen(tobrin_args_info_description) > 0) {
        printf("%s\n", tobrin_args_info_description);
    }
    for (int i = 0; tobrin_args_info_help[i] != nullptr; i++) {
        printf("%s\n", tobrin_args_info_help[i]);
    }
}

bool cmdline_parser_fits_int(const char* text) {
    errno = 0;
    char* end = nullptr;
    long value = strtol(text, &end, 0);
    return errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
}

namespace {

// Accepts the value text of one numeric option into args_info; local holds
// the options given in this parse. Returns 0, or 1 after writing the failure
// line on standard error.
int acceptNumeric(const OptionRow& row, Record* args_info, Record* local, const char* value,
                  int override, const char* prog_name, const char* additional_error) {
    if (local->*row.given) {
        std::string names = std::string("`--") + row.name + "'";
        if (row.shortName != 0) names += std::string(" (`-") + row.shortName + "')";
        fprintf(stderr, "%s: %s option given more than once%s\n", prog_name, names.c_str(),
                additional_error ? additional_error : "");
        return 1;
    }
    // Held by the record from an earlier parse and not to be overridden.
    if (args_info->*row.given && !override) {
        return 0;
    }
    args_info->*row.given = 1;
    local->*row.given = 1;

    // The value is stored before the conversion is judged.
    char* end = nullptr;
    if (row.intArg != nullptr) {
        long converted = strtol(value, &end, 0);
        // The field keeps the low 32 bits of the long result; a value beyond
        // int is refused by checkOptionValues, from the copy of the text.
        args_info->*row.intArg = static_cast<int>(converted);
    } else {
        args_info->*row.doubleArg = strtod(value, &end);
    }
    if (*end != '\0') {
        fprintf(stderr, "%s: invalid numeric value: %s\n", prog_name, value);
        return 1;
    }

    freeText(&(args_info->*row.orig));
    args_info->*row.orig = copyText(value);
    return 0;
}

// The row getopt_long's result c names, or null for '?'.
const OptionRow* rowOf(int c) {
    for (int i = 0; i < kOptionCount; i++) {
        if (resultOf(i) == c) return &kOptions[i];
    }
    return nullptr;
}

// Stores the arguments from first on as the input list, replacing any list
// the record held. Returns 0, or 1 when the list cannot be allocated.
int storeInputs(Record* args_info, int first, int argc, char** argv, const char* prog_name) {
    unsigned int count = static_cast<unsigned int>(argc - first);
    char** inputs = static_cast<char**>(malloc(sizeof(char*) * count));
    if (inputs == nullptr) {
        fprintf(stderr, "%s: not enough memory for the list of input files\n", prog_name);
        return 1;
    }
    releaseInputs(args_info);
    for (unsigned int i = 0; i < count; i++) {
        inputs[i] = copyText(argv[first + static_cast<int>(i)]);
    }
    args_info->inputs = inputs;
    args_info->inputs_num = count;
    return 0;
}

int cmdline_parser_internal(int argc, char** argv, Record* args_info, int override, int initialize,
                            int check_required, const char* additional_error) {
    (void)check_required;  // no option is required
    Record local_args_info;

    if (initialize) {
        cmdline_parser_init(args_info);
    }
    cmdline_parser_init(&local_args_info);

    // optind 0 makes the scanner start afresh, so a process may parse twice.
    optarg = nullptr;
    optind = 0;
    opterr = 1;
    optopt = '?';

    const char* prog_name = argv[0];
    const GetoptTables tables;
    for (;;) {
        int c = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions, nullptr);
        if (c == -1) {
            break;
        }
        const OptionRow* row = rowOf(c);
        if (row == nullptr) {
            // '?': the scanner has written its diagnostic.
            cmdline_parser_release(&local_args_info);
            return 1;
        }
        if (row->action != nullptr) {
            row->action();
            cmdline_parser_release(&local_args_info);
            exit(EXIT_SUCCESS);
        }
        if (acceptNumeric(*row, args_info, &local_args_info, optarg, override, prog_name,
                          additional_error) != 0) {
            cmdline_parser_release(&local_args_info);
            return 1;
        }
    }

    cmdline_parser_release(&local_args_info);

    if (optind < argc) {
        if (storeInputs(args_info, optind, argc, argv, prog_name) != 0) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int cmdline_parser2(int argc, char** argv, struct tobrin_args_info* args_info, int override,
                    int initialize, int check_required) {
    int result = cmdline_parser_internal(argc, argv, args_info, override, initialize,
                                         check_required, nullptr);
    if (result != 0) {
        cmdline_parser_free(args_info);
        exit(EXIT_FAILURE);
    }
    return result;
}

int cmdline_parser(int argc, char** argv, struct tobrin_args_info* args_info) {
    return cmdline_parser2(argc, argv, args_info, 0, 1, 1);
}

int cmdline_parser_file_save(const char* filename, struct tobrin_args_info* args_info) {
    FILE* outfile = fopen(filename, "w");
    if (outfile == nullptr) {
        fprintf(stderr, "%s: cannot open file for writing: %s\n", TOBRIN_PACKAGE, filename);
        return 1;
    }

    for (const OptionRow& row : kOptions) {
        if (!(args_info->*row.given)) {
            continue;
        }
        const char* orig = row.orig != nullptr ? args_info->*row.orig : nullptr;
        if (orig != nullptr) {
            fprintf(outfile, "%s=\"%s\"\n", row.name, orig);
        } else {
            fprintf(outfile, "%s\n", row.name);
        }
    }

    // A full disk or an I/O error must not pass for a saved file.
    int failed = ferror(outfile);
    if (fclose(outfile) != 0) {
        failed = 1;
    }
    if (failed) {
        fprintf(stderr, "%s: cannot write file: %s\n", TOBRIN_PACKAGE, filename);
        return 1;
    }
    return 0;
}
