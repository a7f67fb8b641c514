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
#include <chrono>
#include <cstdlib>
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

// How often a wait looks again: for a FIFO's reader, or a directory's lock.
constexpr int wait_step_ms = 10;

// The directory of `name` as a name that can be opened and shown: "." for
// none, without the '/' that ends it unless it is the root.
std::string directory_shown(const std::string& name) {
    const std::string directory = directory_of(name);
    if (directory.empty()) return ".";
    return directory.size() == 1 ? directory : directory.substr(0, directory.size() - 1);
}

}  // namespace

// Exclusive locks (flock) on the directories a set of named files is
// published into, taken in the order the set is published in (that of the
// entries' keys, the same in every process) so that two processes cannot
// wait for each other; given back when the set is published (or the process
// ends). A directory that cannot be locked (a file system without flock) is
// published into unlocked.
class DirectoryLocks {
  public:
    DirectoryLocks() = default;
    DirectoryLocks(const DirectoryLocks&) = delete;
    DirectoryLocks& operator=(const DirectoryLocks&) = delete;
    ~DirectoryLocks() {
        for (int fd : held_)
            ::close(fd);
    }
    // The descriptor of the directory of `name` when it is to be locked, -1
    // when it is the one locked last or cannot be opened.
    int open_next(const std::string& name) {
        const int fd = ::open(directory_shown(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat entry;
        if (fstat(fd, &entry) != 0 ||
            (!held_.empty() && entry.st_dev == device_ && entry.st_ino == inode_)) {
            ::close(fd);
            return -1;
        }
        device_ = entry.st_dev;
        inode_ = entry.st_ino;
        held_.push_back(fd);
        return fd;
    }

  private:
    std::vector<int> held_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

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

void FileBatch::abandon(int signal_number, const std::string& waited_for) {
    discard();
    print_abandoned_notice(signal_number, waited_for.empty() ? nullptr : waited_for.c_str());
    std::exit(128 + signal_number);
}

void FileBatch::step() {
    if (checkpoint) checkpoint();
    // A named set holds the signals back only so that none can strike between
    // two steps: one that came is taken here.
    if (holding_) {
        const int signal_number = held_interrupt();
        if (signal_number != 0) abandon(signal_number, "");
    }
}

void FileBatch::wait_for_room(int fd, const std::string& name) {
    const int signal_number = wait_for_interrupt(fd, 1000);
    if (signal_number != 0) abandon(signal_number, name);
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
        if (!holding_) {
            signals_before_ = hold_interrupts();
            holding_ = true;
        }
        step();
        const int fd = open_existing(name);
        if (fd >= 0) {
            members_.push_back(member);
            return fd;
        }
    }
    const int fd = create_temporary(calls_, name, member.temporary);
    if (fd < 0) fail(name, errno);
    members_.push_back(member);
    return fd;
}

int FileBatch::open_existing(const std::string& name) {
    // What the name is, is known only from the descriptor: the entry may be
    // changed between a look at it and its open (a link turned from a FIFO to
    // a regular file), so it is opened first and then looked at.
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A chain of links into a descriptor table: the file open there,
        // whatever it is (standard output sent into a file included).
        const std::string descriptor = descriptor_path(name);
        struct stat entry = {};
        if (descriptor.empty()) {
            if (lstat(name.c_str(), &entry) != 0) return -1;  // free: creating it tells more
            if (S_ISDIR(entry.st_mode)) fail(name, EISDIR);
            if (S_ISREG(entry.st_mode)) return refuse_or_replace(name);
        }
        const std::string& path = descriptor.empty() ? name : descriptor;
        // A link is followed to what it leads to; any other entry is opened
        // only as itself. Without blocking: a FIFO without a reader answers
        // at once, and the wait for one is the batch's own.
        const int follow = descriptor.empty() && !S_ISLNK(entry.st_mode) ? O_NOFOLLOW : 0;
        // What the program wrote to standard output so far comes first
        // should the name lead there.
        std::fflush(stdout);
        const int fd = calls_.open(path.c_str(),
                                   O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | follow, 0);
        if (fd >= 0) {
            struct stat opened;
            if (fstat(fd, &opened) != 0) {
                error = errno;
                ::close(fd);
                fail(name, error);
            }
            // A descriptor's file is written into, whatever it is; a regular
            // file reached any other way never is: it is a file to replace.
            if (!S_ISREG(opened.st_mode) || !descriptor.empty()) return fd;
            ::close(fd);
            return refuse_or_replace(name);
        }
        error = errno;
        struct stat reached;
        const bool reaches = stat(path.c_str(), &reached) == 0;
        if (error == ENXIO && reaches && S_ISFIFO(reached.st_mode)) {
            // A FIFO without a reader: waited for, as any writer waits, but
            // a signal ends the wait and the job.
            const int signal_number = wait_for_interrupt(-1, wait_step_ms);
            if (signal_number != 0) abandon(signal_number, name);
            --attempt;
            continue;
        }
        if (error == EISDIR) fail(name, EISDIR);
        // A link that leads nowhere is a file to replace.
        struct stat now;
        if (error == ENOENT && descriptor.empty() && lstat(name.c_str(), &now) == 0 &&
            S_ISLNK(now.st_mode))
            return refuse_or_replace(name);
        // Changed meanwhile (ELOOP: the entry became a link; ENOENT: it
        // went): looked at again.
        if (error == ELOOP || error == ENOENT) continue;
        // Not to be opened for writing (no write permission, a running
        // program): a regular file is replaced as any other.
        if (reaches && S_ISREG(reached.st_mode) && descriptor.empty()) return refuse_or_replace(name);
        fail(name, error);
    }
    fail(name, error);
}

int FileBatch::refuse_or_replace(const std::string& name) {
    if (existing_ == Existing::refused) fail(name, EEXIST);
    return -1;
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
    step();
    DirectoryLocks locks;
    for (const Member* in_order : order) {
        if (!in_order->temporary.empty()) lock_directory(locks, in_order->name);
    }
    // From here on the set is being made visible: a signal that comes takes
    // effect once it is.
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

void FileBatch::lock_directory(DirectoryLocks& locks, const std::string& name) {
    const int fd = locks.open_next(name);
    if (fd < 0) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
    bool said = false;
    while (calls_.lock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Any other answer: a directory that cannot be locked.
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        const std::string directory = directory_shown(name);
        if (!said) {
            std::fprintf(stderr, "Map %s is vergrendeld door een ander proces; er wordt gewacht.\n",
                         directory.c_str());
            said = true;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            // A copy of the name: discarding clears the members.
            give_up_locked(std::string(name), directory);
        }
        const int signal_number = wait_for_interrupt(-1, wait_step_ms);
        if (signal_number != 0) abandon(signal_number, directory);
    }
}

void FileBatch::give_up_locked(const std::string& name, const std::string& directory) {
    discard();
    fatal("Kan bestand %s niet schrijven: map %s blijft vergrendeld door een ander proces",
          name.c_str(), directory.c_str());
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
