// Command-line options. Each value is converted and tested right after it is
// read, so the first offending argument from the left is the one reported.
#include "run/options.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/numerals.h"
#include "base/report.h"

long integer_value(const char* text, const char* option, long largest) {
    std::string_view rest = text;
    const IntegerNumeral numeral = scan_integer(rest);
    if (numeral.value > largest || numeral.value < -largest - 1)
        fatal("Ongeldige waarde voor %s", option);
    return numeral.value;
}

float real_value(const char* text, const char* option) {
    std::string_view rest = text;
    const RealNumeral numeral = scan_real(rest);
    if (numeral.found && !numeral.finite) fatal("Ongeldige waarde voor %s", option);
    return numeral.value;
}

namespace {

void require(bool accepted, const char* option) {
    if (!accepted) fatal("Ongeldige waarde voor %s", option);
}

// -S takes any 32-bit unsigned state, as decimal digits and nothing else: a
// seed that is not one (an empty or unset variable, a sign, a following
// option such as -z) would otherwise make runs meant to differ alike.
std::uint32_t seed_value(const char* text) {
    const auto value = digits_value(text, UINT32_MAX);
    require(value.has_value(), "-S");
    return static_cast<std::uint32_t>(*value);
}

// -u takes a decimal numeral of digits only, 1 to 2147483647: no blanks, no
// sign, nothing after the digits.
long snapshot_interval_value(const char* text) {
    const auto value = digits_value(text, 2147483647);
    require(value.has_value() && *value >= 1, "-u");
    return static_cast<long>(*value);
}

}  // namespace

const char* option_argument(int argc, char** argv, int& position) {
    const char* argument = argv[position];
    if (argument[2] != '\0') return argument + 2;
    if (position + 1 >= argc) fatal("Argument voor optie '%s' ontbreekt", argument);
    return argv[++position];
}

void parse_options(RunSettings& settings, int argc, char** argv) {
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        if (argument[0] != '-') fatal("Illegal argument");
        switch (argument[1]) {
            case 'p':
                settings.pattern_file = option_argument(argc, argv, position);
                break;
            case 'w':
                settings.weights_file = option_argument(argc, argv, position);
                break;
            case 'l':
                settings.vectors_file = option_argument(argc, argv, position);
                break;
            case 'h':
                settings.hidden_units = integer_value(option_argument(argc, argv, position), "-h");
                require(settings.hidden_units >= 2, "-h");
                break;
            case 'v':
                settings.vector_length = integer_value(option_argument(argc, argv, position), "-v");
                require(settings.vector_length >= 1, "-v");
                break;
            case 'm':
                settings.max_epochs =
                    integer_value(option_argument(argc, argv, position), "-m", largest_epoch_count);
                require(settings.max_epochs >= 0, "-m");
                break;
            case 's':
                settings.stats_interval =
                    integer_value(option_argument(argc, argv, position), "-s", largest_epoch_count);
                require(settings.stats_interval >= 1, "-s");
                break;
            case 'e':
                settings.eta = real_value(option_argument(argc, argv, position), "-e");
                require(settings.eta > 0.0f, "-e");
                break;
            case 'r':
                settings.weight_range = real_value(option_argument(argc, argv, position), "-r");
                require(settings.weight_range > 0.0f, "-r");
                break;
            case 'n':
                settings.vector_range = real_value(option_argument(argc, argv, position), "-n");
                require(settings.vector_range > 0.0f, "-n");
                break;
            case 'q':
                settings.quit_error = real_value(option_argument(argc, argv, position), "-q");
                require(settings.quit_error >= 0.0f && settings.quit_error < 1.0f, "-q");
                break;
            case 'S':
                settings.random_seed = seed_value(option_argument(argc, argv, position));
                break;
            case 'u':
                settings.snapshot_interval =
                    snapshot_interval_value(option_argument(argc, argv, position));
                break;
            case 'x':
                settings.no_save = true;
                break;
            case 'z':
                settings.verbosity = 0;
                break;
            case 'V':
                settings.verbosity = 2;
                break;
            default:
                fatal("Illegal option '%s'", argument);
        }
    }
    // Snapshots belong to a result set; -x saves none.
    if (settings.snapshot_interval != 0 && settings.no_save) fatal("Optie -u hoort niet bij -x");
}

void print_usage() {
    const char* name = program_name().c_str();
    std::fprintf(stderr,
                 "\n"
                 "symprop: backpropagation met lerende representaties van symbolen\n"
                 "\n"
                 "Traint een netwerk op symbolische patronen en leert de vectoren van de woorden\n"
                 "\n");
    std::fprintf(stderr,
                 "Syntax:\t%s -p string [-h int] [-v int] [-e float]\n"
                 "\t[-w string] [-l string ]\n"
                 "\t[-r float] [-n float] [-m int] [-s int]\n"
                 "\t[-q float] [-S int] [-u int] [-x] [-z | -V]\n"
                 "\n"
                 "-p : naam bestand met patronen\n"
                 "-h : aantal verborgen cellen\n"
                 "-v : vectorlengte\n"
                 "-e : eta (leerconstante)\n"
                 "-w : naam bestand met gewichten, zoals bewaard door %s\n"
                 "-l : naam bestand met waarden van vectoren, zoals bewaard door %s\n"
                 "-r : maximale beginwaarde van de gewichten\n"
                 "-n : maximale beginwaarde van de vectoren: 1 / (1 + e ^ -float)\n"
                 "-m : maximaal aantal epochs\n"
                 "-s : aantal epochs tussen uitvoer naar het scherm\n"
                 "-q : quit wanneer grootste fout onder deze waarde komt\n"
                 "-S : begintoestand van de toevalsgenerator (standaard: de klok)\n"
                 "-u : aantal epochs tussen tussenstanden van gewichten en vectoren\n"
                 "-x : resultaten na training van netwerk niet bewaren\n"
                 "-z : stil\n"
                 "-V : verbose\n",
                 name, name, name);
}
