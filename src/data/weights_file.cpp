// The weights file: writer and reader (format in net_files.h).
#include <sys/stat.h>

#include <array>
#include <optional>

#include "data/net_files.h"
#include "base/numerals.h"
#include "base/printed.h"
#include "base/report.h"

void write_weights(OutputFile& file, const Network& net) {
    file.print("# Net :\n");
    file.print(" %li %li %li\n", net.input_units, net.hidden_units, net.output_units);
    for (long i = 0; i <= net.input_units; ++i) {
        file.print("# In [%li] -> Hidden [1, %li] :\n", i, net.hidden_units);
        for (long j = 1; j <= net.hidden_units; ++j)
            file.print("%16f\n", printed(net.W1[i][j]));
    }
    for (long j = 0; j <= net.hidden_units; ++j) {
        file.print("# Hidden [%li] -> Out [1, %li] :\n", j, net.output_units);
        for (long k = 1; k <= net.output_units; ++k)
            file.print("%16f\n", printed(net.W2[j][k]));
    }
}

namespace {

// Reads the weights of rows 0..W.rows-1, columns 1..W.columns-1 in order.
void read_weight_rows(InputFile& file, std::string& line, Table<float>& W) {
    for (long r = 0; r < W.rows; ++r) {
        for (long c = 1; c < W.columns; ++c) {
            std::string_view rest = next_data_line(file, line);
            const RealNumeral weight = scan_real(rest);
            if (!weight.found || !weight.finite) fatal("Error in %s", file.name().c_str());
            W[r][c] = weight.value;
        }
    }
}

}  // namespace

namespace {

// The sizes line: three unsigned numerals, input, hidden and output units.
std::array<std::string, 3> read_sizes(InputFile& file, std::string& line) {
    std::string_view rest = next_data_line(file, line);
    std::array<std::string, 3> sizes;
    for (std::string& size : sizes) {
        const std::optional<std::string> numeral = scan_unsigned(rest);
        if (!numeral) fatal("Error in %s", file.name().c_str());
        size = *numeral;
    }
    return sizes;
}

[[noreturn]] void invalid_net(const std::array<std::string, 3>& sizes, const std::string& name) {
    fatal("Invalid net (%s/%s/%s) in %s", sizes[0].c_str(), sizes[1].c_str(), sizes[2].c_str(),
          name.c_str());
}

}  // namespace

void load_weights(Network& net, const std::string& name) {
    InputFile file = open_input(name);
    std::string line;
    const std::array<std::string, 3> sizes = read_sizes(file, line);
    if (!numeral_equals(sizes[0], net.input_units) || !numeral_equals(sizes[1], net.hidden_units) ||
        !numeral_equals(sizes[2], net.output_units)) {
        invalid_net(sizes, name);
    }
    read_weight_rows(file, line, net.W1);
    read_weight_rows(file, line, net.W2);
}

void load_network(Network& net, const std::string& name) {
    InputFile file = open_input(name);
    std::string line;
    const std::array<std::string, 3> sizes = read_sizes(file, line);
    long units[3];
    for (int n = 0; n < 3; ++n) {
        // A network symprop could have made: every layer from 1 to 2^31 units.
        if (sizes[n].size() > 10 || sizes[n] == "0" || std::stol(sizes[n]) > 2147483647L) {
            invalid_net(sizes, name);
        }
        units[n] = std::stol(sizes[n]);
    }
    // Every weight takes a digit and a line end (the last one perhaps no line
    // end), so sizes the file cannot hold end in the report of its early end
    // before anything is allocated for them.
    struct stat entry;
    const long double weights = static_cast<long double>(units[0] + 1) * units[1] +
                                static_cast<long double>(units[1] + 1) * units[2];
    if (stat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        2 * weights - 1 > static_cast<long double>(entry.st_size)) {
        fatal("Onverwacht einde in file %s", name.c_str());
    }
    net.input_units = units[0];
    net.output_units = units[2];
    build_network(net, units[1]);
    read_weight_rows(file, line, net.W1);
    read_weight_rows(file, line, net.W2);
}
