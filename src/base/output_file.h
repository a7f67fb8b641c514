// An output file: formatted text written in blocks under a temporary name and
// published on close, alone or as one file of a set (file_batch.h holds the
// rules of publishing). Every write and the close are checked.
#pragma once

#include <memory>
#include <string>

#include "base/file_batch.h"
#include "base/file_calls.h"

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
