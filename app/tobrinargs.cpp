#include "app/tobrinargs.h"

#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
    0,
};

// Long options in table order. Only help, version and members have a short
// form; the long-only rows return 0 and are told apart by their name.
static struct option long_options[] = {
    {"help", 0, NULL, 'h'},
    {"version", 0, NULL, 'V'},
    {"members", 1, NULL, 'm'},
    {"kmin", 1, NULL, 0},
    {"kmax", 1, NULL, 0},
    {"iters", 1, NULL, 0},
    {"beta", 1, NULL, 0},
    {"maxleaves", 1, NULL, 0},
    {0, 0, 0, 0},
};

static const char* const short_options = "hVm:";

// A malloc'ed copy of text, or null when no memory is left.
static char* copyText(const char* text) {
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy != NULL) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

static void freeText(char** text) {
    if (*text != NULL) {
        free(*text);
        *text = NULL;
    }
}

void cmdline_parser_init(struct tobrin_args_info* args_info) {
    args_info->help_help = tobrin_args_info_help[0];
    args_info->version_help = tobrin_args_info_help[1];
    args_info->members_arg = 100;
    args_info->members_orig = NULL;
    args_info->members_help = tobrin_args_info_help[2];
    args_info->kmin_arg = 5;
    args_info->kmin_orig = NULL;
    args_info->kmin_help = tobrin_args_info_help[3];
    args_info->kmax_arg = 10;
    args_info->kmax_orig = NULL;
    args_info->kmax_help = tobrin_args_info_help[4];
    args_info->iters_arg = 150;
    args_info->iters_orig = NULL;
    args_info->iters_help = tobrin_args_info_help[5];
    args_info->beta_arg = 0.5;
    args_info->beta_orig = NULL;
    args_info->beta_help = tobrin_args_info_help[6];
    args_info->maxleaves_arg = 100;
    args_info->maxleaves_orig = NULL;
    args_info->maxleaves_help = tobrin_args_info_help[7];
    args_info->help_given = 0;
    args_info->version_given = 0;
    args_info->members_given = 0;
    args_info->kmin_given = 0;
    args_info->kmax_given = 0;
    args_info->iters_given = 0;
    args_info->beta_given = 0;
    args_info->maxleaves_given = 0;
    args_info->inputs = NULL;
    args_info->inputs_num = 0;
}

// Releases the input list. The array and its count are cleared as well, so
// that a record released twice, or refilled by a later parse, never frees the
// same storage again.
static void releaseInputs(struct tobrin_args_info* args_info) {
    for (unsigned int i = 0; i < args_info->inputs_num; i++) {
        free(args_info->inputs[i]);
    }
    if (args_info->inputs_num != 0) {
        free(args_info->inputs);
    }
    args_info->inputs = NULL;
    args_info->inputs_num = 0;
}

static void cmdline_parser_release(struct tobrin_args_info* args_info) {
    freeText(&args_info->members_orig);
    freeText(&args_info->kmin_orig);
    freeText(&args_info->kmax_orig);
    freeText(&args_info->iters_orig);
    freeText(&args_info->beta_orig);
    freeText(&args_info->maxleaves_orig);
    releaseInputs(args_info);
    args_info->help_given = 0;
    args_info->version_given = 0;
    args_info->members_given = 0;
    args_info->kmin_given = 0;
    args_info->kmax_given = 0;
    args_info->iters_given = 0;
    args_info->beta_given = 0;
    args_info->maxleaves_given = 0;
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
    for (int i = 0; tobrin_args_info_help[i] != NULL; i++) {
        printf("%s\n", tobrin_args_info_help[i]);
    }
}

// One numeric option of the record: where its value, copy and given flags
// live, and how its given-twice line names it.
struct NumericOption {
    int* intValue;        // set for the integer options
    double* doubleValue;  // set for --beta
    char** orig;
    unsigned int* given;
    unsigned int* localGiven;
    const char* twiceFormat;
};

// Accepts the value text of one numeric option. Returns 0, or 1 after writing
// the failure line on standard error.
static int acceptNumeric(const NumericOption& opt, const char* value, int override,
                         const char* prog_name, const char* additional_error) {
    if (*opt.localGiven) {
        fprintf(stderr, opt.twiceFormat, prog_name, additional_error ? additional_error : "");
        return 1;
    }
    // Held by the record from an earlier parse and not to be overridden.
    if (*opt.given && !override) {
        return 0;
    }
    *opt.given = 1;
    *opt.localGiven = 1;

    // The value is stored before the conversion is judged.
    char* end = NULL;
    if (opt.intValue != NULL) {
        long converted = strtol(value, &end, 0);
        // The field keeps the low 32 bits of the long result; a value beyond
        // int is refused by checkOptionValues, from the copy of the text.
        *opt.intValue = (int)converted;
    } else {
        *opt.doubleValue = strtod(value, &end);
    }
    if (*end != '\0') {
        fprintf(stderr, "%s: invalid numeric value: %s\n", prog_name, value);
        return 1;
    }

    freeText(opt.orig);
    *opt.orig = copyText(value);
    return 0;
}

bool cmdline_parser_fits_int(const char* text) {
    errno = 0;
    char* end = NULL;
    long value = strtol(text, &end, 0);
    return errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
}

// Stores the arguments from first on as the input list, replacing any list
// the record held. Returns 0, or 1 when the list cannot be allocated.
static int storeInputs(struct tobrin_args_info* args_info, int first, int argc, char** argv,
                       const char* prog_name) {
    unsigned int count = (unsigned int)(argc - first);
    char** inputs = (char**)malloc(sizeof(char*) * count);
    if (inputs == NULL) {
        fprintf(stderr, "%s: not enough memory for the list of input files\n", prog_name);
        return 1;
    }
    releaseInputs(args_info);
    for (unsigned int i = 0; i < count; i++) {
        inputs[i] = copyText(argv[first + (int)i]);
    }
    args_info->inputs = inputs;
    args_info->inputs_num = count;
    return 0;
}

static int cmdline_parser_internal(int argc, char** argv, struct tobrin_args_info* args_info,
                                   int override, int initialize, int check_required,
                                   const char* additional_error) {
    (void)check_required;  // no option is required
    struct tobrin_args_info local_args_info;

    if (initialize) {
        cmdline_parser_init(args_info);
    }
    cmdline_parser_init(&local_args_info);

    // optind 0 makes the scanner start afresh, so a process may parse twice.
    optarg = NULL;
    optind = 0;
    opterr = 1;
    optopt = '?';

    const char* prog_name = argv[0];
    const NumericOption members = {&args_info->members_arg, NULL, &args_info->members_orig,
                                   &args_info->members_given, &local_args_info.members_given,
                                   "%s: `--members' (`-m') option given more than once%s\n"};
    const NumericOption kmin = {&args_info->kmin_arg, NULL, &args_info->kmin_orig,
                                &args_info->kmin_given, &local_args_info.kmin_given,
                                "%s: `--kmin' option given more than once%s\n"};
    const NumericOption kmax = {&args_info->kmax_arg, NULL, &args_info->kmax_orig,
                                &args_info->kmax_given, &local_args_info.kmax_given,
                                "%s: `--kmax' option given more than once%s\n"};
    const NumericOption iters = {&args_info->iters_arg, NULL, &args_info->iters_orig,
                                 &args_info->iters_given, &local_args_info.iters_given,
                                 "%s: `--iters' option given more than once%s\n"};
    const NumericOption beta = {NULL, &args_info->beta_arg, &args_info->beta_orig,
                                &args_info->beta_given, &local_args_info.beta_given,
                                "%s: `--beta' option given more than once%s\n"};
    const NumericOption maxleaves = {&args_info->maxleaves_arg, NULL, &args_info->maxleaves_orig,
                                     &args_info->maxleaves_given,
                                     &local_args_info.maxleaves_given,
                                     "%s: `--maxleaves' option given more than once%s\n"};

    for (;;) {
        int option_index = 0;
        int c = getopt_long(argc, argv, short_options, long_options, &option_index);
        if (c == -1) {
            break;
        }
        const NumericOption* accepted = NULL;
        switch (c) {
        case 'h':
            cmdline_parser_print_help();
            cmdline_parser_release(&local_args_info);
            exit(EXIT_SUCCESS);
        case 'V':
            cmdline_parser_print_version();
            cmdline_parser_release(&local_args_info);
            exit(EXIT_SUCCESS);
        case 'm':
            accepted = &members;
            break;
        case 0: {
            const char* name = long_options[option_index].name;
            if (strcmp(name, "kmin") == 0) {
                accepted = &kmin;
            } else if (strcmp(name, "kmax") == 0) {
                accepted = &kmax;
            } else if (strcmp(name, "iters") == 0) {
                accepted = &iters;
            } else if (strcmp(name, "beta") == 0) {
                accepted = &beta;
            } else if (strcmp(name, "maxleaves") == 0) {
                accepted = &maxleaves;
            }
            break;
        }
        default:
            // '?': the scanner has written its diagnostic.
            cmdline_parser_release(&local_args_info);
            return 1;
        }
        if (accepted != NULL &&
            acceptNumeric(*accepted, optarg, override, prog_name, additional_error) != 0) {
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

int cmdline_parser2(int argc, char** argv, struct tobrin_args_info* args_info, int override,
                    int initialize, int check_required) {
    int result = cmdline_parser_internal(argc, argv, args_info, override, initialize,
                                         check_required, NULL);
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
    if (outfile == NULL) {
        fprintf(stderr, "%s: cannot open file for writing: %s\n", TOBRIN_PACKAGE, filename);
        return 1;
    }

    struct Saved {
        const char* name;
        unsigned int given;
        const char* orig;
    };
    const Saved saved[] = {
        {"help", args_info->help_given, NULL},
        {"version", args_info->version_given, NULL},
        {"members", args_info->members_given, args_info->members_orig},
        {"kmin", args_info->kmin_given, args_info->kmin_orig},
        {"kmax", args_info->kmax_given, args_info->kmax_orig},
        {"iters", args_info->iters_given, args_info->iters_orig},
        {"beta", args_info->beta_given, args_info->beta_orig},
        {"maxleaves", args_info->maxleaves_given, args_info->maxleaves_orig},
    };
    for (const Saved& option : saved) {
        if (!option.given) {
            continue;
        }
        if (option.orig != NULL) {
            fprintf(outfile, "%s=\"%s\"\n", option.name, option.orig);
        } else {
            fprintf(outfile, "%s\n", option.name);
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
