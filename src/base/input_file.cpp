// Line input: the reader every file symprop and the analyser take goes
// through (see input_file.h for what a line is).
#include "base/input_file.h"

#include "base/report.h"

namespace {

constexpr char byte_order_mark[] = "\xEF\xBB\xBF";

}  // namespace

InputFile::InputFile(std::string name)
    : name_(std::move(name)), file_(std::fopen(name_.c_str(), "r")) {
    if (file_ == nullptr) fatal("Bestand niet gevonden: %s", name_.c_str());
}

InputFile::~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool InputFile::read_line(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(file_)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (std::ferror(file_)) fatal("Bestand niet gevonden: %s", name_.c_str());
    if (line_number_ == 0 && line.compare(0, 3, byte_order_mark) == 0) line.erase(0, 3);
    if (line.empty()) return false;
    ++line_number_;
    // No line of any file the programs read can hold a NUL: it would end a
    // name where it is printed or written, cutting what follows.
    if (line.find('\0') != std::string::npos)
        fatal("Ongeldig teken in %s, regel %li", name_.c_str(), line_number_);
    if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') {
        line.erase(line.size() - 2, 1);
    }
    return true;
}
