// Publishing a set of files: temporaries, the exchange and link fallbacks,
// the directory locks and the claim order of the one winner. The rules they
// carry out are written at the top of file_batch.h.
#include "base/file_batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/interrupts.h"
#include "base/name_kinds.h"
#include "base/report.h"

void cannot_write(const std::string& name, int error) {
    fatal("Kan bestand %s niet schrijven: %s", name.c_str(), std::strerror(error));
}

namespace {

// Hidden temporary name n beside `beside`: the program's name and its process
// id tell who wrote it, the counter keeps the files of one process apart.
std::string temporary_name(const std::string& beside, int n) {
    const std::string& program = program_name().empty() ? std::string("symprop") : program_name();
    return directory_of(beside) + "." + program + "-" + std::to_string(getpid()) + "-" +
           std::to_string(n);
}

// Creates a new hidden file in the directory of `beside` and opens it for
// writing; its name goes to `temporary`. -1 (errno set) when the directory
// takes no new file.
int create_temporary(FileCalls& calls, const std::string& beside, std::string& temporary) {
    for (int n = 0; n < 1000; ++n) {
        temporary = temporary_name(beside, n);
        const int fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // A file a process of the same id left behind (on this host or, on a
        // shared file system, another): never touched, the next number taken.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the temporary file its final name unless that name exists; 0 or the
// errno of the failure (EEXIST: the name is taken). Where the file system
// cannot rename without replacing (NFS), a second link does the same; where
// it has no links either (FAT), the name is claimed by creating it
// exclusively and the temporary file then renamed over that empty claim.
int publish_new(FileCalls& calls, const std::string& temporary, const std::string& name) {
    if (calls.rename(temporary.c_str(), name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (calls.link(temporary.c_str(), name.c_str()) == 0) {
        unlink(temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    const int claim = calls.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0) return errno;
    if (calls.close(claim) != 0 || calls.rename(temporary.c_str(), name.c_str(), 0) != 0) {
        const int error = errno;
        unlink(name.c_str());
        return error;
    }
    return 0;
}

// The replacing file takes the old one's permission bits, and its owner and
// group where the process may give them (else the group alone, else neither):
// 0 or the errno of a failed change of the bits.
int take_over_permissions(const std::string& temporary, const struct stat& old) {
    if (chown(temporary.c_str(), old.st_uid, old.st_gid) != 0 &&
        chown(temporary.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The file stays the process's own.
    }
    return chmod(temporary.c_str(), old.st_mode & 0777) == 0 ? 0 : errno;
}

// Exclusive locks (flock) on the directories a set of named files is
// published into, taken in the order the set is published in (that of the
// entries' keys, the same in every process) so that two processes cannot
// wait for each other; given back when the set is published
// (or the process ends). A directory that cannot be locked (a file system
// without flock) is published into unlocked.
class DirectoryLocks {
  public:
    DirectoryLocks() = default;
    DirectoryLocks(const DirectoryLocks&) = delete;
    DirectoryLocks& operator=(const DirectoryLocks&) = delete;
    ~DirectoryLocks() {
        for (int fd : held_)
            ::close(fd);
    }
    // Locks the directory of `name` unless it is the one locked last.
    void take(const std::string& name) {
        const std::string directory = directory_of(name);
        const int fd =
            ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat entry;
        if (fstat(fd, &entry) != 0 ||
            (!held_.empty() && entry.st_dev == device_ && entry.st_ino == inode_)) {
            ::close(fd);
            return;
        }
        device_ = entry.st_dev;
        inode_ = entry.st_ino;
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        held_.push_back(fd);
    }

  private:
    std::vector<int> held_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace

FileBatch::FileBatch(FileCalls& calls) : calls_(calls) {}

FileBatch::FileBatch(Existing existing, FileCalls& calls)
    : calls_(calls), named_(true), existing_(existing) {}

FileBatch::FileBatch(std::string directory, FileCalls& calls)
    : calls_(calls), directory_(std::move(directory)) {}

FileBatch::~FileBatch() {
    discard();
    if (holding_) release_interrupts(signals_before_);
}

void FileBatch::fail(const std::string& name, int error) {
    discard();
    cannot_write(name, error);
}

int FileBatch::open_member(const std::string& name) {
    Member member{name, "", "", false, named_ ? directory_entry_key(name) : ""};
    if (named_) {
        for (const Member& other : members_) {
            if (other.key == member.key) {
                discard();
                fatal("Bestand %s is twee keer opgegeven", name.c_str());
            }
        }
        const NameKind kind = name_kind(name);
        if (kind == NameKind::directory) fail(name, EISDIR);
        if (kind == NameKind::file && existing_ == Existing::refused) fail(name, EEXIST);
        if (kind == NameKind::device) {
            // What the program wrote to standard output so far comes first
            // should the name lead there.
            std::fflush(stdout);
            const int fd = calls_.open(name.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC, 0);
            if (fd < 0) fail(name, errno);
            members_.push_back(member);
            return fd;
        }
        if (!holding_) {
            signals_before_ = hold_interrupts();
            holding_ = true;
        }
    }
    const int fd = create_temporary(calls_, name, member.temporary);
    if (fd < 0) fail(name, errno);
    members_.push_back(member);
    return fd;
}

bool FileBatch::publish(const std::vector<std::string>& final_names, const std::string& claim) {
    const auto claimed = [&] { return !claim.empty() && name_taken(claim); };
    if (claimed()) return false;
    for (std::size_t n = 0; n < members_.size(); ++n) {
        if (checkpoint) checkpoint();
        const int error = publish_new(calls_, members_[n].temporary, final_names[n]);
        if (error == EEXIST) {
            // Another process has this name: take back what this call published.
            take_back(n, final_names);
            return false;
        }
        if (error != 0) fail(final_names[n], error);
        members_[n].published = final_names[n];
        if (n == 0 && claimed()) {
            take_back(1, final_names);
            return false;
        }
    }
    finish();
    directory_.clear();
    return true;
}

void FileBatch::take_back(std::size_t count, const std::vector<std::string>& final_names) {
    for (std::size_t m = 0; m < count; ++m) {
        if (calls_.rename(members_[m].published.c_str(), members_[m].temporary.c_str(), 0) != 0)
            fail(final_names[m], errno);
        members_[m].published.clear();
    }
}

void FileBatch::publish() {
    // Every set claims its names in one order, that of their entries: of two
    // sets started together that share names, the first to claim the first
    // shared one has them all, and the other is refused there, having taken
    // none of them.
    std::vector<Member*> order;
    for (Member& member : members_)
        order.push_back(&member);
    std::sort(order.begin(), order.end(),
              [](const Member* a, const Member* b) { return a->key < b->key; });
    // And one set at a time in a directory: with replacing, the set published
    // last holds every name, never some of them.
    DirectoryLocks locks;
    for (const Member* in_order : order) {
        if (!in_order->temporary.empty()) locks.take(in_order->name);
    }
    for (Member* in_order : order) {
        Member& member = *in_order;
        if (member.temporary.empty()) continue;  // written into directly
        if (checkpoint) checkpoint();
        const int error = publish_under_own_name(member);
        // A copy of the name: discarding clears the members.
        if (error != 0) fail(std::string(member.name), error);
    }
    finish();
    if (holding_) {
        holding_ = false;
        release_interrupts(signals_before_);
    }
}

int FileBatch::publish_under_own_name(Member& member) {
    const char* name = member.name.c_str();
    struct stat old;
    if (lstat(name, &old) != 0) {
        const int error = publish_new(calls_, member.temporary, member.name);
        if (error == 0) member.published = member.name;
        // A file that came under the name in the meantime is replaced as one
        // that was there from the start.
        if (error != EEXIST || existing_ == Existing::refused) return error;
        if (lstat(name, &old) != 0) return error;
    } else if (existing_ == Existing::refused) {
        return EEXIST;
    }
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (S_ISREG(old.st_mode)) {
        const int error = take_over_permissions(member.temporary, old);
        if (error != 0) return error;
    } else if (!S_ISLNK(old.st_mode)) {
        return EEXIST;  // a device or FIFO came under the name in the meantime
    }
    return replace_with(member);
}

int FileBatch::replace_with(Member& member) {
    const char* name = member.name.c_str();
    // The new file and the old one change places: until the set is published
    // the old one waits under the temporary name, to be put back on failure.
    if (calls_.rename(member.temporary.c_str(), name, RENAME_EXCHANGE) == 0) {
        member.published = member.name;
        member.holds_old = true;
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No exchange on this file system: a second link keeps the old file.
    std::string aside;
    for (int n = 1000; aside.empty() && n < 2000; ++n) {
        const std::string candidate = temporary_name(member.name, n);
        if (calls_.link(name, candidate.c_str()) == 0) {
            aside = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (aside.empty() && errno != EPERM && errno != EOPNOTSUPP) return errno;
    if (calls_.rename(member.temporary.c_str(), name, 0) != 0) {
        const int error = errno;
        if (!aside.empty()) unlink(aside.c_str());
        return error;
    }
    member.published = member.name;
    // Without links either (FAT) the old file is gone already and the new
    // one stays whatever happens later.
    member.temporary = aside;
    member.holds_old = !aside.empty();
    return 0;
}

void FileBatch::finish() {
    for (const Member& member : members_) {
        if (member.holds_old) unlink(member.temporary.c_str());
    }
    members_.clear();
}

void FileBatch::discard() {
    for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
        if (member->holds_old) {
            // The old file back in its place; the new one goes with it.
            calls_.rename(member->temporary.c_str(), member->name.c_str(), 0);
        } else if (!member->published.empty()) {
            unlink(member->published.c_str());
        } else if (!member->temporary.empty()) {
            unlink(member->temporary.c_str());
        }
    }
    members_.clear();
    if (!directory_.empty()) rmdir(directory_.c_str());
    directory_.clear();
}

void check_writable(const std::string& name) {
    std::string temporary;
    const int fd = create_temporary(system_file_calls(), name, temporary);
    if (fd < 0) cannot_write(name, errno);
    const int closed = ::close(fd);
    const int error = errno;
    unlink(temporary.c_str());
    if (closed != 0) cannot_write(name, error);
}
