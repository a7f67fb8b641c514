// Text files as every reader of symprop takes them: whole lines of any length.
//
// A carriage return right before the newline belongs to the line end, so a DOS
// file reads the same as a Unix one; a UTF-8 byte-order mark at the start of
// the file is no part of its first line.
#pragma once

#include <cstdio>
#include <string>

class InputFile {
  public:
    // Opens `name` for reading; "Bestand niet gevonden: %s" when it cannot.
    explicit InputFile(std::string name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads the next line into `line`, ending in "\n" unless the file's last
    // line has no line end. False at end of file. A read error is reported as
    // "Bestand niet gevonden: %s": the file could not be read; a line holding
    // a NUL as "Ongeldig teken in %s, regel %li".
    bool read_line(std::string& line);

    const std::string& name() const { return name_; }
    // The number of the line read last, counting from 1.
    long line_number() const { return line_number_; }

  private:
    std::string name_;
    std::FILE* file_;
    long line_number_ = 0;
};

// Opens the named file for reading; the procedure the readers use.
inline InputFile open_input(const std::string& name) {
    return InputFile(name);
}
