// Text files as every reader and writer of symprop uses them.
//
// A reader gets whole lines of any length. A carriage return right before the
// newline belongs to the line end, so a DOS file reads the same as a Unix one;
// a UTF-8 byte-order mark at the start of the file is no part of its first line.
//
// A writer never leaves a half-written file under the name it was asked for:
// it writes a hidden temporary file in the same directory, named after the
// program and its process (".symprop-<pid>-<n>", ".symprop-analyse-<pid>-<n>";
// created exclusively, so that no two processes share one) and publishes it
// under its final name only once everything is written and closed. An
// existing regular file (or a symbolic link, which is replaced, its target
// untouched) is replaced only when asked, and the new file then keeps the old
// one's permission bits, and its owner and group where the process may give
// them. A name that is not a regular file (a device, a FIFO, a descriptor name
// such as /dev/stdout) is written into directly, never renamed over; a
// directory is refused. Every write and the close are checked; a failure
// removes the temporaries and ends the run through fatal() with "Kan bestand
// %s niet schrijven: %s", the final name and the reason.
#pragma once

#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_calls.h"

// Whether a directory entry of that name exists: a file, a directory or a
// dangling link all take the name.
bool name_taken(const std::string& name);

// What publishing finds under a name.
enum class NameKind {
    free,       // no entry: the file is created
    file,       // a regular file, a link to one or a dangling link: replaced only when asked
    device,     // a device, FIFO or socket, a link to one, or a descriptor name
                // (/dev/stdout, /dev/fd/3): written into directly
    directory,  // refused
};
NameKind name_kind(const std::string& name);

// Whether two names are one directory entry ("a.tsv", "./a.tsv", "d/../a.tsv").
bool same_directory_entry(const std::string& a, const std::string& b);

// "Kan bestand %s niet schrijven: %s" with the reason for `error`.
[[noreturn]] void cannot_write(const std::string& name, int error);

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

class FileBatch;

// How a set of files meets existing regular files under its names.
enum class Existing { refused, replaced };

class OutputFile {
  public:
    // Writes a file that close() publishes as `name` on its own, as a set of
    // one (see FileBatch): an existing file is replaced only with `replace`;
    // without it the name is tested here already, so that no work is wasted.
    explicit OutputFile(std::string name, bool replace = false,
                        FileCalls& calls = system_file_calls());
    // Writes a file that `batch` publishes together with the other files of
    // the batch; close() leaves it unpublished.
    OutputFile(std::string name, FileBatch& batch);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Formatted output; a failed write is reported.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes what is left and closes the file and, unless it belongs to a
    // batch, publishes it; a failed write or close is reported.
    void close();

    // The final name, the one every notice and report shows.
    const std::string& name() const { return name_; }

  private:
    void write_buffer();
    [[noreturn]] void report_failure(int error);

    std::string name_;
    std::unique_ptr<FileBatch> own_batch_;  // the set of one of a file published alone
    FileBatch* batch_;
    int fd_ = -1;
    std::string buffer_;  // formatted, not yet written
};

// Files written under temporary names and then published together, all or
// nothing, in the order they were created. Two kinds:
//
// - A result set (the default constructor): the caller picks the final names
//   at the end (one base name for all three, the log last) and publish(names)
//   never replaces; a taken name gives the names back, for another try.
// - A set of named files (constructed with Existing): each file is published
//   under the name it was created with by publish(), existing regular files
//   refused or replaced as asked; a name that is not a regular file is written
//   into directly (it takes no part in the all or nothing); a directory, and a
//   name given twice, are refused when the file is created. Replaced files are
//   swapped with their new ones and dropped only once every name is
//   published, so a failure on the way puts every old file back. SIGINT and
//   SIGTERM are held back from the first temporary file until the set is
//   published, so that an interrupt cannot leave a temporary file behind: one
//   that came in the meantime takes effect then.
//
// Until publishing succeeds, a failure anywhere leaves none of the files
// behind, no temporary file either. Named sets claim their names in the order
// of their directory entries, so that of two sets published together on
// shared names (without replacing) one is published whole and the other
// refused, never a mix; and a named set is published under a lock on each of
// its directories, so that of two sets replacing the same names the one
// published last holds them all. A job's pictures and tables as one set:
//
//     FileBatch outputs(replace ? Existing::replaced : Existing::refused);
//     OutputFile picture("boom.svg", outputs);   // ... picture.close();
//     OutputFile table("uit-linkage.tsv", outputs);  // ... table.close();
//     outputs.publish();
//
// Before any work a job tests its names with name_kind() (a directory, or a
// file without -f, is refused) and same_directory_entry() (a name given twice).
class FileBatch {
  public:
    explicit FileBatch(FileCalls& calls = system_file_calls());
    explicit FileBatch(Existing existing, FileCalls& calls = system_file_calls());
    // A result set whose files go into `directory`, made for them just
    // before: until publish(final_names) succeeds, a failure removes the
    // directory too.
    explicit FileBatch(std::string directory, FileCalls& calls = system_file_calls());
    // Removes whatever the batch still holds and puts replaced files back
    // (only reached when a failure is thrown rather than ending the process,
    // as in the fuzzing build, or when a set is dropped unpublished).
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // A result set: publishes file n as final_names[n], never replacing an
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

    // A set of named files: publishes every file under its own name. A name
    // taken in the meantime without Existing::replaced, or any failure,
    // removes everything, puts back what was replaced and is reported.
    void publish();

    // Removes every temporary file of the batch and every name it has
    // published so far, and puts back the files it replaced.
    void discard();

    // When set, called before every block of a file is written and before
    // every name is published: a save that is to be given up discards the
    // batch there.
    std::function<void()> checkpoint;

  private:
    friend class OutputFile;
    // Gives the first `count` files back their temporary names.
    void take_back(std::size_t count, const std::vector<std::string>& final_names);

    struct Member {
        std::string name;       // the name the file was created for
        std::string temporary;  // the file written (or, once swapped, the old
                                // file it replaced); empty when written into directly
        std::string published;  // the final name it holds now, or empty
        bool holds_old = false;  // `temporary` holds the file replaced
        std::string key;  // of a named set: the directory entry (see publish())
    };
    // Opens file `name` of the batch for writing; its descriptor.
    int open_member(const std::string& name);
    int publish_under_own_name(Member& member);
    int replace_with(Member& member);
    // Drops the replaced files: the set is published.
    void finish();
    [[noreturn]] void fail(const std::string& name, int error);

    FileCalls& calls_;
    bool named_ = false;  // a set of named files
    Existing existing_ = Existing::refused;
    std::vector<Member> members_;
    std::string directory_;  // removed with the files until published; may be empty
    bool holding_ = false;     // SIGINT and SIGTERM held back until published
    sigset_t signals_before_;  // the mask to give back then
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
