#ifndef TOBRIN_APP_TOBRINARGS_H
#define TOBRIN_APP_TOBRINARGS_H

// The command line of tobrin: the options record and the functions that fill,
// save and release it. Options are scanned with getopt_long.

#define TOBRIN_PACKAGE "tobrin"
// TOBRIN_VERSION is the project version, defined by app/CMakeLists.txt.
#ifndef TOBRIN_VERSION
#error "TOBRIN_VERSION is not defined: build through CMake"
#endif

// Options record. The value copies (*_orig), the inputs array and each input
// text are made with malloc and belong to the record until
// cmdline_parser_free releases them; the help fields point into the static
// help list.
struct tobrin_args_info {
    const char* help_help;
    const char* version_help;
    int members_arg;
    char* members_orig;
    const char* members_help;
    int kmin_arg;
    char* kmin_orig;
    const char* kmin_help;
    int kmax_arg;
    char* kmax_orig;
    const char* kmax_help;
    int iters_arg;
    char* iters_orig;
    const char* iters_help;
    double beta_arg;
    char* beta_orig;
    const char* beta_help;
    int maxleaves_arg;
    char* maxleaves_orig;
    const char* maxleaves_help;
    unsigned int help_given;
    unsigned int version_given;
    unsigned int members_given;
    unsigned int kmin_given;
    unsigned int kmax_given;
    unsigned int iters_given;
    unsigned int beta_given;
    unsigned int maxleaves_given;
    char** inputs;
    unsigned int inputs_num;
};

extern const char* tobrin_args_info_purpose;
extern const char* tobrin_args_info_usage;
extern const char* tobrin_args_info_description;
// The eight help lines, then a null entry.
extern const char* tobrin_args_info_help[];

// Parses the command line into args_info (initialised first). Returns 0; a
// failed parse frees args_info and ends the process with status 1, --help and
// --version end it with status 0.
int cmdline_parser(int argc, char** argv, struct tobrin_args_info* args_info);
// As cmdline_parser, with the caller's choice of overriding options already
// held by the record, of initialising the record, and of checking required
// options (none are required).
int cmdline_parser2(int argc, char** argv, struct tobrin_args_info* args_info, int override,
                    int initialize, int check_required);
// Sets every field to its initial value.
void cmdline_parser_init(struct tobrin_args_info* args_info);
// Releases the copies and the inputs and clears the given flags.
void cmdline_parser_free(struct tobrin_args_info* args_info);
// Returns 0: no option is required.
int cmdline_parser_required(struct tobrin_args_info* args_info, const char* prog_name);
void cmdline_parser_print_help(void);
void cmdline_parser_print_version(void);
// True when text, read as the parser reads the value of an integer option
// (strtol, base 0), is a number within the range of int. Beyond it the parser
// keeps only the low 32 bits; checkOptionValues refuses such a value.
bool cmdline_parser_fits_int(const char* text);
// Writes the given options, one per line, to the named file. Returns 0, or 1
// when the file cannot be opened for writing.
int cmdline_parser_file_save(const char* filename, struct tobrin_args_info* args_info);

#endif
