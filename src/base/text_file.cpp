#include "base/text_file.h"

#include <cstdarg>

#include "base/report.h"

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
    if (line.empty()) return false;
    if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') {
        line.erase(line.size() - 2, 1);
    }
    return true;
}

OutputFile::OutputFile(std::string name, bool replace)
    : name_(std::move(name)), file_(std::fopen(name_.c_str(), replace ? "w" : "wx")) {
    if (file_ == nullptr) report_failure();
}

OutputFile::OutputFile(std::FILE* file, std::string name) : name_(std::move(name)), file_(file) {
    if (file_ == nullptr) report_failure();
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(file_, format, arguments);
    va_end(arguments);
    if (written < 0) report_failure();
}

void OutputFile::close() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) report_failure();
}

void OutputFile::report_failure() {
    fatal("Kan bestand %s niet schrijven", name_.c_str());
}
