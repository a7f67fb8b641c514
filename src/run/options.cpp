// Command-line options. Each value is converted and tested right after it is
// read, so the first offending argument from the left is the one reported.
#include "run/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/numerals.h"
#include "base/report.h"

namespace {

// A 16-bit or epoch-count integer: a decimal numeral (0 without digits)
// within -largest-1..largest, or nothing.
std::optional<long> integer_within(const char* text, long largest) {
    std::string_view rest = text;
    const IntegerNumeral numeral = scan_integer(rest);
    if (numeral.value > largest || numeral.value < -largest - 1) return std::nullopt;
    return numeral.value;
}

// A real: a decimal numeral (0 without one) within the float range, or nothing.
std::optional<float> finite_real(const char* text) {
    std::string_view rest = text;
    const RealNumeral numeral = scan_real(rest);
    // Text without a numeral passes here as 0, so the caller's range test decides: -e refuses that
    // 0, -q accepts it.
    if (numeral.found && !numeral.finite) return std::nullopt;
    return numeral.value;
}

// The options that take a value, in the argument itself or in the next one.
bool takes_value(char letter) {
    // strchr also finds the terminating zero of its string, so without the first test a bare "-"
    // would count as an option with a value and swallow the next argument.
    return letter != '\0' && std::strchr("pwlhvmserqnSu", letter) != nullptr;
}

}  // namespace

long integer_value(const char* text, const char* option, long largest) {
    const std::optional<long> value = integer_within(text, largest);
    // The dereference below relies on fatal() not returning.
    if (!value) fatal("Ongeldige waarde voor %s", option);
    return *value;
}

float real_value(const char* text, const char* option) {
    const std::optional<float> value = finite_real(text);
    if (!value) fatal("Ongeldige waarde voor %s", option);
    return *value;
}

// The argument at position must hold at least a dash and a letter, since its third character is
// read unconditionally. "-h20" yields "20" and leaves position alone; "-h" followed by "20" yields
// "20" and moves position onto it, so the caller's own increment goes on to the next option.
const char* option_argument(int argc, char** argv, int& position) {
    const char* argument = argv[position];
    if (argument[2] != '\0') return argument + 2;
    if (position + 1 >= argc) fatal("Argument voor optie '%s' ontbreekt", argument);
    return argv[++position];
}

// Returns the message of the first refusal, or nothing when all arguments pass; it does not end
// the program itself. Fields are written as the arguments are read, so after a refusal the
// settings keep what earlier options stored, and a repeated option overwrites its earlier value.
std::optional<std::string> read_options(RunSettings& settings, int argc, char** argv) {
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        if (argument[0] != '-') return std::string("Illegal argument");
        const char letter = argument[1];
        const char* text = "";
        if (takes_value(letter)) {
            if (argument[2] != '\0') {
                text = argument + 2;
            } else if (position + 1 < argc) {
                // The next argument is taken whatever it looks like: "-p -x" names a pattern file
                // "-x" and does not set no_save.
                text = argv[++position];
            } else {
                return "Argument voor optie '" + std::string(argument) + "' ontbreekt";
            }
        }
        // Each value is tested right after it is read; `accepted` false
        // refuses it.
        bool accepted = true;
        // The upper bound is tested by integer_within, the lower one here. With -h, 40000 fails
        // the first and 1 the second; in both cases the field keeps its former value.
        const auto integer = [&](long& field, long least, long largest = 32767) {
            const std::optional<long> value = integer_within(text, largest);
            accepted = value && *value >= least;
            if (accepted) field = *value;
        };
        // The range test is a plain function pointer, so only lambdas without captures can be
        // passed.
        const auto real = [&](float& field, bool (*in_range)(float)) {
            const std::optional<float> value = finite_real(text);
            accepted = value && in_range(*value);
            if (accepted) field = *value;
        };
        const auto positive = [](float value) { return value > 0.0f; };
        switch (letter) {
            case 'p':
                settings.pattern_file = text;
                break;
            case 'w':
                settings.weights_file = text;
                break;
            case 'l':
                settings.vectors_file = text;
                break;
            case 'h':
                integer(settings.hidden_units, 2);
                break;
            case 'v':
                integer(settings.vector_length, 1);
                break;
            case 'm':
                // Zero is allowed: run_epochs then stops at its first epoch boundary, before any
                // pattern is trained.
                integer(settings.max_epochs, 0, largest_epoch_count);
                break;
            case 's':
                // At least 1, because run_epochs takes the epoch modulo this interval and zero
                // would divide by zero.
                integer(settings.stats_interval, 1, largest_epoch_count);
                break;
            case 'e':
                real(settings.eta, positive);
                break;
            case 'r':
                real(settings.weight_range, positive);
                break;
            case 'n':
                real(settings.vector_range, positive);
                break;
            case 'q':
                // Zero is a usable tolerance: train_pattern then takes a step for any error above
                // 0. One is excluded, as no error between two values in 0..1 could exceed it.
                real(settings.quit_error,
                     [](float value) { return value >= 0.0f && value < 1.0f; });
                break;
            case 'S': {
                // Any 32-bit unsigned state, as decimal digits and nothing
                // else: a seed that is not one (an empty or unset variable, a
                // sign, a following option such as -z) would otherwise make
                // runs meant to differ alike.
                const auto value = digits_value(text, UINT32_MAX);
                // Tests that there is a value, not that it is nonzero, so seed 0 is accepted. The
                // limit passed above makes the cast lossless: 4294967295 passes, 4294967296 does
                // not.
                accepted = value.has_value();
                if (accepted) settings.random_seed = static_cast<std::uint32_t>(*value);
                break;
            }
            case 'u': {
                // Digits only, 1 to 2147483647: no blanks, no sign, nothing
                // after the digits.
                const auto value = digits_value(text, 2147483647);
                // Zero is refused because a snapshot_interval of 0 means no snapshots in
                // run_epochs; leaving out -u is the way to ask for that.
                accepted = value && *value >= 1;
                if (accepted) settings.snapshot_interval = static_cast<long>(*value);
                break;
            }
            case 'x':
                settings.no_save = true;
                break;
            case 'z':
                // Shares its field with -V, so the later of the two wins. In run_epochs 0 silences
                // even the closing bell, and 2 adds the counter per pattern.
                settings.verbosity = 0;
                break;
            case 'V':
                settings.verbosity = 2;
                break;
            default:
                // A bare "-" also ends here, its letter being the terminating zero.
                return "Illegal option '" + std::string(argument) + "'";
        }
        // Tested before the loop moves on, so a later argument cannot hide this refusal. Options
        // without a converted value leave accepted true.
        if (!accepted) return std::string("Ongeldige waarde voor -") + letter;
    }
    // Snapshots belong to a result set; -x saves none.
    if (settings.snapshot_interval != 0 && settings.no_save)
        return std::string("Optie -u hoort niet bij -x");
    // The test of -u against -x had to wait until the loop was done, so that it holds in whichever
    // order the two were given.
    return std::nullopt;
}

void parse_options(RunSettings& settings, int argc, char** argv) {
    // The message can quote an argument of the user, so it goes through "%s"; as the format
    // itself, a percent sign in it would be read as a conversion.
    if (const auto refusal = read_options(settings, argc, argv)) fatal("%s", refusal->c_str());
}

void print_usage() {
    const char* name = program_name().c_str();
    std::fprintf(stderr,
                 "\n"
                 "symprop: backpropagation met lerende representaties van symbolen\n"
                 "\n"
                 "Traint een netwerk op symbolische patronen en leert de vectoren van de woorden\n"
                 "\n");
    // The three name arguments fill the %s of the syntax line, of -w and of -l, in that order;
    // another %s in the text needs another argument, and a literal percent sign must be doubled.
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
