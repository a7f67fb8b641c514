// An output file: the formatting, the blocks written to its descriptor and
// the close; where it is written and how it is published is its batch's.
#include "base/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// Blocks of this size go to the file as they fill.
constexpr std::size_t write_block = 1 << 16;

}  // namespace

OutputFile::OutputFile(std::string name, bool replace, FileCalls& calls)
    : name_(std::move(name)),
      own_batch_(std::make_unique<FileBatch>(replace ? Existing::replaced : Existing::refused,
                                             calls)),
      batch_(own_batch_.get()) {
    fd_ = batch_->open_member(name_);
}

OutputFile::OutputFile(std::string name, FileBatch& batch) : name_(std::move(name)), batch_(&batch) {
    fd_ = batch_->open_member(name_);
}

OutputFile::~OutputFile() {
    // Left unclosed (a failure thrown past it): nothing is published; the
    // batch removes the temporary.
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    char text[512];
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        report_failure(errno);
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof text) {
        buffer_.append(text, size);
    } else {
        const std::size_t start = buffer_.size();
        buffer_.resize(start + size + 1);
        std::vsnprintf(&buffer_[start], size + 1, format, again);
        buffer_.resize(start + size);
    }
    va_end(again);
    if (buffer_.size() >= write_block) write_buffer();
}

void OutputFile::write_buffer() {
    batch_->step();
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written =
            batch_->calls_.write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A device or FIFO written into directly that takes nothing more for
        // now (a reader that does not read): waited for, a signal ending it.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            batch_->wait_for_room(fd_, name_);
            continue;
        }
        if (written <= 0) report_failure(written < 0 ? errno : EIO);
        done += static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

void OutputFile::close() {
    write_buffer();
    const int fd = fd_;
    fd_ = -1;
    if (batch_->calls_.close(fd) != 0) report_failure(errno);
    if (own_batch_ != nullptr) own_batch_->publish();
}

void OutputFile::report_failure(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    batch_->fail(name_, error);
}
