// The data lines of the weights and vectors files: comment and blank lines
// are passed over.
#include "data/net_files.h"
#include "base/report.h"

std::string_view next_data_line(InputFile& file, std::string& line) {
    while (file.read_line(line)) {
        const auto first = line.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && line[first] != '#') {
            return std::string_view(line).substr(first);
        }
    }
    fatal("Onverwacht einde in file %s", file.name().c_str());
}
