// Text files as every reader and writer of symprop uses them.
//
// A reader gets whole lines of any length. A carriage return right before the
// newline belongs to the line end, so a DOS file reads the same as a Unix one;
// a UTF-8 byte-order mark at the start of the file is no part of its first line.
//
// A writer never leaves a half-written file under the name it was asked for:
// it writes a hidden temporary file in the same directory (".symprop-<pid>-<n>",
// created exclusively, so that no two processes share one) and publishes it
// under its final name only once everything is written and closed, without
// replacing an existing file unless asked to. Every write and the close are
// checked; a failure removes the temporaries and ends the run through fatal()
// with "Kan bestand %s niet schrijven: %s", the final name and the reason.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

// Whether a directory entry of that name exists: a file, a directory or a
// dangling link all take the name.
bool name_taken(const std::string& name);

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

class FileBatch;

class OutputFile {
  public:
    // Writes a temporary file beside `name`; close() publishes it as `name`.
    // An existing file of that name is replaced only with `replace`; without
    // it the name is tested here already, so that no work is wasted on it.
    // Until the file is published SIGINT and SIGTERM are held back, so that
    // an interrupt cannot leave the temporary file behind: one that came in
    // the meantime takes effect once the file is there.
    explicit OutputFile(std::string name, bool replace = false);
    // Writes a temporary file beside `name` that `batch` publishes together
    // with the other files of the batch; close() leaves it unpublished.
    OutputFile(std::string name, FileBatch& batch);
    // Takes over a stream already open for writing (tests use devices).
    OutputFile(std::FILE* file, std::string name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Formatted output; a failed write is reported.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Closes the file and, unless it belongs to a batch, publishes it; a failed
    // close (data that could not be written) is reported.
    void close();

    // The final name, the one every notice and report shows.
    const std::string& name() const { return name_; }

  private:
    [[noreturn]] void report_failure(int error);
    void stop_holding();

    std::string name_;
    std::string temporary_;  // the file written; empty for a stream taken over
    std::FILE* file_ = nullptr;
    FileBatch* batch_ = nullptr;
    bool replace_ = false;
    bool holding_ = false;     // SIGINT and SIGTERM held back until published
    sigset_t signals_before_;  // the mask to give back then
};

// Files written under temporary names and then published together, in the
// order they were created, under final names the caller picks at the end (a
// result set: one base name for all three, the log last). Until publish()
// succeeds, a failure anywhere leaves none of them behind.
class FileBatch {
  public:
    FileBatch() = default;
    // A batch whose files go into `directory`, made for them just before:
    // until publish() succeeds, a failure removes the directory too.
    explicit FileBatch(std::string directory) : directory_(std::move(directory)) {}
    // Removes whatever the batch still holds (only reached when a failure is
    // thrown rather than ending the process, as in the fuzzing build).
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Publishes file n of the batch as final_names[n], never replacing an
    // existing file. True when all are published. When a name is taken, the
    // files this call published already go back to their temporary names and
    // the answer is false, so that the caller can try other names. Any other
    // failure removes everything and is reported for the name it met.
    // An entry named `claim` (another process's claim on these names) counts
    // as a taken name too. It is looked for before the first file is
    // published and once more after it, so that of a claim made at the same
    // moment and this publication one side always sees the other, and a
    // claim made long before sees no file of the batch at all.
    bool publish(const std::vector<std::string>& final_names, const std::string& claim = "");

    // Removes every temporary file of the batch and every name it has
    // published so far.
    void discard();

  private:
    friend class OutputFile;
    // Gives the first `count` files back their temporary names.
    void take_back(std::size_t count, const std::vector<std::string>& final_names);

    struct Member {
        std::string temporary;
        std::string published;  // the final name it holds now, or empty
    };
    std::vector<Member> members_;
    std::string directory_;  // removed with the files until published; may be empty
};

// Creates and removes a temporary file beside `name`: the directory takes new
// files. When it does not: "Kan bestand %s niet schrijven: %s" for `name`.
void check_writable(const std::string& name);

// Opens /dev/null on any of the descriptors 0, 1 and 2 that is closed, so that
// no file the program opens can take the place of a standard stream.
void reopen_closed_standard_streams();

// Flushes and closes standard output; when anything written to it was lost:
// "Kan de uitvoer niet schrijven: %s".
void finish_standard_output();
