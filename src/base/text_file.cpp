#include "base/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "base/interrupts.h"
#include "base/report.h"

namespace {

[[noreturn]] void cannot_write(const std::string& name, int error) {
    fatal("Kan bestand %s niet schrijven: %s", name.c_str(), std::strerror(error));
}

// Creates a new hidden file in the directory of `beside` and opens it for
// writing; its name goes to `temporary`. The process id keeps the names of
// concurrent runs apart, the counter those of one run. Null (errno set) when
// the directory takes no new file.
std::FILE* create_temporary(const std::string& beside, std::string& temporary) {
    const std::string directory = beside.substr(0, beside.find_last_of('/') + 1);
    for (int n = 0; n < 1000; ++n) {
        temporary = directory + ".symprop-" + std::to_string(getpid()) + "-" + std::to_string(n);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* file = fdopen(fd, "w");
            if (file == nullptr) {
                const int error = errno;
                ::close(fd);
                unlink(temporary.c_str());
                errno = error;
            }
            return file;
        }
        // A file a process of the same id left behind: take the next number.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Gives the temporary file its final name unless that name exists; 0 or the
// errno of the failure (EEXIST: the name is taken). Where the file system
// cannot rename without replacing (NFS), a second link does the same; where
// it has no links either (FAT), the name is claimed by creating it
// exclusively and the temporary file then renamed over that empty claim.
int publish_new(const std::string& temporary, const std::string& name) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(temporary.c_str(), name.c_str()) == 0) {
        unlink(temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    const int claim = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0) return errno;
    ::close(claim);
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        const int error = errno;
        unlink(name.c_str());
        return error;
    }
    return 0;
}

constexpr char byte_order_mark[] = "\xEF\xBB\xBF";

}  // namespace

bool name_taken(const std::string& name) {
    struct stat entry;
    return lstat(name.c_str(), &entry) == 0;
}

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
    if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') {
        line.erase(line.size() - 2, 1);
    }
    return true;
}

OutputFile::OutputFile(std::string name, bool replace) : name_(std::move(name)), replace_(replace) {
    if (!replace_ && name_taken(name_)) report_failure(EEXIST);
    signals_before_ = hold_interrupts();
    holding_ = true;
    file_ = create_temporary(name_, temporary_);
    if (file_ == nullptr) report_failure(errno);
}

OutputFile::OutputFile(std::string name, FileBatch& batch)
    : name_(std::move(name)), batch_(&batch) {
    file_ = create_temporary(name_, temporary_);
    if (file_ == nullptr) report_failure(errno);
    batch.members_.push_back({temporary_, ""});
}

OutputFile::OutputFile(std::FILE* file, std::string name) : name_(std::move(name)), file_(file) {
    if (file_ == nullptr) report_failure(errno);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        // Left unclosed (a failure thrown past it): nothing is published.
        std::fclose(file_);
        if (batch_ == nullptr && !temporary_.empty()) unlink(temporary_.c_str());
    }
    stop_holding();
}

void OutputFile::stop_holding() {
    if (!holding_) return;
    holding_ = false;
    release_interrupts(signals_before_);
}

void OutputFile::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(file_, format, arguments);
    va_end(arguments);
    if (written < 0) report_failure(errno);
}

void OutputFile::close() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) report_failure(errno);
    if (batch_ != nullptr || temporary_.empty()) return;
    const int error = replace_ ? (std::rename(temporary_.c_str(), name_.c_str()) == 0 ? 0 : errno)
                               : publish_new(temporary_, name_);
    if (error != 0) report_failure(error);
    stop_holding();
}

void OutputFile::report_failure(int error) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (batch_ != nullptr) {
        batch_->discard();
    } else if (!temporary_.empty()) {
        unlink(temporary_.c_str());
    }
    cannot_write(name_, error);
}

FileBatch::~FileBatch() {
    discard();
}

bool FileBatch::publish(const std::vector<std::string>& final_names, const std::string& claim) {
    const auto claimed = [&] { return !claim.empty() && name_taken(claim); };
    if (claimed()) return false;
    for (std::size_t n = 0; n < members_.size(); ++n) {
        const int error = publish_new(members_[n].temporary, final_names[n]);
        if (error == EEXIST) {
            // Another process has this name: take back what this call published.
            take_back(n, final_names);
            return false;
        }
        if (error != 0) {
            discard();
            cannot_write(final_names[n], error);
        }
        members_[n].published = final_names[n];
        if (n == 0 && claimed()) {
            take_back(1, final_names);
            return false;
        }
    }
    members_.clear();
    directory_.clear();
    return true;
}

void FileBatch::take_back(std::size_t count, const std::vector<std::string>& final_names) {
    for (std::size_t m = 0; m < count; ++m) {
        if (std::rename(members_[m].published.c_str(), members_[m].temporary.c_str()) != 0) {
            const int back_error = errno;
            discard();
            cannot_write(final_names[m], back_error);
        }
        members_[m].published.clear();
    }
}

void FileBatch::discard() {
    for (const Member& member : members_)
        unlink((member.published.empty() ? member.temporary : member.published).c_str());
    members_.clear();
    if (!directory_.empty()) rmdir(directory_.c_str());
    directory_.clear();
}

void check_writable(const std::string& name) {
    std::string temporary;
    std::FILE* file = create_temporary(name, temporary);
    if (file == nullptr) cannot_write(name, errno);
    const int closed = std::fclose(file);
    const int error = errno;
    unlink(temporary.c_str());
    if (closed != 0) cannot_write(name, error);
}

void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: those below it are open.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) cannot_write("/dev/null", errno);
    }
}

void finish_standard_output() {
    errno = 0;
    bool lost = std::fflush(stdout) != 0 || std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && !lost) {
        lost = true;
        error = errno;
    }
    // A write that failed earlier may have left no errno behind.
    if (lost) fatal("Kan de uitvoer niet schrijven: %s", std::strerror(error != 0 ? error : EIO));
}
