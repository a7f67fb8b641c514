// Publishing a set of files: the rules every writer of symprop and the
// analyser goes by, written here once.
//
// Temporaries. A writer never leaves a half-written file under the name it was
// asked for: it writes a hidden temporary file in the same directory, named
// after the program and its process (".symprop-<pid>-<n>",
// ".symprop-analyse-<pid>-<n>"; created exclusively, so that no two processes
// share one) and publishes it under its final name only once everything is
// written and closed.
//
// Signals. SIGINT, SIGTERM and SIGHUP are held back from the first file of a
// named set until it is published, so that none can strike between two steps
// and leave a temporary behind, but they are looked at before every block
// written and throughout every wait: one that came gives the set up there
// (its temporaries removed, nothing published, "Onderbroken door signaal %d
// ...; er is niets bewaard.", status 128 + the signal). A wait is one for a
// FIFO's reader, for room in a device or FIFO written into directly, or for a
// directory another process holds locked. Only while the set is made visible
// (its renames and links, which are short) does a signal wait: it takes
// effect once the set is published.
//
// Existing names. An existing regular file (or a symbolic link, which is
// replaced, its target untouched) is replaced only when asked, and the new
// file then keeps the old one's permission bits, and its owner and group where
// the process may give them. A name that is not a regular file (a device, a
// FIFO, a descriptor name such as /dev/stdout) is written into directly, never
// renamed over, and takes no part in the all or nothing; a directory, and a
// name given twice, are refused when the file is created. What a name is, is
// taken from what opening it reached (fstat on the descriptor), never from a
// look at the name before: an entry that is not a link is opened without
// following one (O_NOFOLLOW), a FIFO without blocking (O_NONBLOCK, which stays
// set on the program's own open file, so that a wait for room is one a signal
// can end), and a regular file reached where a device was expected is closed
// unwritten and treated as a file found there (refused, or replaced with -f).
// A descriptor name is opened at its /proc link, whatever a link before it
// is changed to meanwhile.
//
// Exchange and link fallback. A new name is taken by a rename that does not
// replace; where the file system has none (NFS) a second link does the same,
// and where it has no links either (FAT) the name is claimed by creating it
// exclusively and the temporary renamed over that empty claim. A replaced
// file is exchanged with its new one and waits under the temporary name until
// the whole set is published, so that a failure on the way puts every old
// file back; without an exchange a second link keeps the old file, and
// without links the old file is gone once the new one is in its place.
//
// One winner. Named sets claim their names in the order of their directory
// entries, so that of two sets published together on shared names (without
// replacing) one is published whole and the other refused, never a mix; and a
// named set is published under an exclusive lock on each of its directories
// (taken in that same order; a directory that cannot be locked is published
// into unlocked), so that of two sets replacing the same names the one
// published last holds them all. A lock another process holds is waited for
// ten seconds at most, with a notice on standard error.
//
// Failure. Every write and the close are checked. Until publishing succeeds, a
// failure anywhere leaves none of the files behind, no temporary file either,
// and ends the run through fatal() with "Kan bestand %s niet schrijven: %s",
// the final name and the reason.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/file_calls.h"

// "Kan bestand %s niet schrijven: %s" with the reason for `error`.
[[noreturn]] void cannot_write(const std::string& name, int error);

class OutputFile;
class DirectoryLocks;

// How a set of files meets existing regular files under its names.
enum class Existing { refused, replaced };

// Files written under temporary names and then published together, all or
// nothing, in the order they were created. Two kinds:
//
// - A result set (the default constructor): the caller picks the final names
//   at the end (one base name for all three, the log last) and publish(names)
//   never replaces; a taken name gives the names back, for another try.
// - A set of named files (constructed with Existing): each file is published
//   under the name it was created with by publish(), existing regular files
//   refused or replaced as asked.
//
// A job's pictures and tables as one set:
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

    // How long publishing waits for a directory that another process holds
    // locked ("Map %s is vergrendeld door een ander proces; er wordt
    // gewacht."), in milliseconds; then the set is given up: "Kan bestand %s
    // niet schrijven: map %s blijft vergrendeld door een ander proces".
    // Publishing holds a lock only for its renames, so a lock held
    // that long is one that stays (a stopped process, a stale NFS lock).
    int lock_wait_ms = 10000;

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
    // Of a named set: the descriptor of what `name` leads to when it is
    // written into directly (a device, a FIFO once it has a reader, a
    // descriptor name), or -1 when a temporary is to be written.
    int open_existing(const std::string& name);
    // A regular file under `name`: refused, or -1 (a temporary replaces it).
    int refuse_or_replace(const std::string& name);
    // Takes the lock of the directory of `name`, waiting while another
    // process holds it.
    void lock_directory(DirectoryLocks& locks, const std::string& name);
    // The lock of the directory of `name` stays another's: the set is given up.
    [[noreturn]] void give_up_locked(const std::string& name, const std::string& directory);
    // Before each block written and each step of publishing: the checkpoint,
    // and of a named set a signal held back meanwhile, which gives it up.
    void step();
    // Waits until `fd` (the file `name`) takes more, or a signal gives the
    // set up.
    void wait_for_room(int fd, const std::string& name);
    // Gives the set up for a signal: nothing of it stays, "Onderbroken door
    // signaal %d ..." (naming `waited_for`, the file or directory waited for,
    // unless empty), and the process ends with 128 + the signal.
    [[noreturn]] void abandon(int signal_number, const std::string& waited_for);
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
    bool holding_ = false;     // the interrupt signals held back until published
    sigset_t signals_before_;  // the mask to give back then
};

// Creates and removes a temporary file beside `name`: the directory takes new
// files. When it does not: "Kan bestand %s niet schrijven: %s" for `name`.
void check_writable(const std::string& name);

