// Text files as every reader and writer of symprop uses them.
//
// A reader gets whole lines of any length. A carriage return right before the
// newline belongs to the line end, so a DOS file reads the same as a Unix one.
// A writer creates its file exclusively (never replacing one) and checks every
// write and the close. Failures end the run through fatal().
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
    // "Bestand niet gevonden: %s": the file could not be read.
    bool read_line(std::string& line);

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::FILE* file_;
};

// Opens the named file for reading; the procedure the readers use.
inline InputFile open_input(const std::string& name) {
    return InputFile(name);
}

class OutputFile {
  public:
    // Creates `name`, which must not exist yet (unless `replace`); "Kan
    // bestand %s niet schrijven" when it cannot be created.
    explicit OutputFile(std::string name, bool replace = false);
    // Takes over a stream already open for writing (tests use devices).
    OutputFile(std::FILE* file, std::string name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Formatted output; a failed write is reported.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Closes the file; a failed close (data that could not be written) is reported.
    void close();

    const std::string& name() const { return name_; }

  private:
    [[noreturn]] void report_failure();

    std::string name_;
    std::FILE* file_;
};
