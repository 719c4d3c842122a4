#pragma once
// Replacing a file the way careful editors do. Throws SystemError.
//
// There are two ways, and they keep different promises:
//
// - By rename, the usual way: the bytes go to a new file in the target's
//   folder (unnamed where the file system allows it, otherwise
//   ".NAME.tamvero-XXXXXXXX.tmp"), which is given the target's owner, group,
//   mode and extended attributes (its ACL among them) before the first byte,
//   flushed (fsync), and then renamed over the target. All or nothing: at
//   every moment the target holds the whole old file or the whole new one,
//   also when the program is killed. The new file is readable only by its
//   owner until it has the target's mode, and is never more open than the
//   target. A kill can leave a named new file behind only where the file
//   system has no unnamed files, or in the instant between naming the
//   finished file and the rename; each save holds an flock on its own, and
//   the next save of the same target removes those that nobody holds.
//
// - In place, when the new file could not carry all of that (another user's
//   file, a group or mode the saver cannot give, an attribute the saver cannot
//   copy, a second hard link), when the folder refuses new files or is
//   append-only, when a sticky folder refuses the rename, or when the target
//   is a mount point of its own (a file bind-mounted into a container): the
//   target itself is rewritten. It keeps its identity, owner, ACL and every
//   link. The new length is reserved first (where the file system cannot
//   reserve, as ext3 and FUSE cannot, the part past the old end is written
//   first instead), so a full disk fails before any old byte changes; the whole file then goes in one write, and the file is
//   cut to the new length. This way is not all or nothing: a kill or an I/O
//   error after the reservation and before the cut leaves a file that is
//   part new and part old (or old bytes and zeros, when the kill comes right
//   after a reservation that made the file longer).
//
// Either way, a file-size limit (RLIMIT_FSIZE) is checked before anything is
// written, and the save checks that the name still leads to the file it
// opened before it writes in place and after: when another save renamed its
// own file over the name meanwhile, it starts again from the name, a few
// times, and then reports EBUSY rather than losing its bytes silently.
//
// A name of an open descriptor of the caller's (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, or a link to one) is a shell's redirection, not
// a file to replace: the bytes are written to that descriptor, at its offset
// or appended as it was opened, whatever is behind it; nothing is opened,
// renamed or cut.
//
// A target that is no regular file (a FIFO, a socket, a device) is opened
// without waiting and written as a stream; a FIFO
// without a reader is an error (ENXIO), not a wait. The caller should ignore
// SIGPIPE, so that a reader that leaves is EPIPE and not the end of the
// program.
//
// What happens at each fault, as measured (tests/platform/ and
// tests/convert/):
//   file-size limit below the new length   EFBIG before any byte; old file whole
//   full disk (a full tmpfs)                ENOSPC; old file whole, nothing left
//   full disk where nothing can reserve     in place the part past the old end
//     (ext3, bindfs, FUSE)                  goes first: ENOSPC, old file whole
//   no fallocate at all (ext3, FUSE)        "cannot reserve", never EBADF
//   FAT through FUSE (fchmod: ENOSYS)       by rename when the new file's fixed
//                                           mode is the old one's
//   other save renames over it, any call    starts again; its bytes are kept
//   two saves in place of one file          the second waits for the first
//                                           (flock on the file): one whole file
//   bind-mounted file                       rename refused (EBUSY): in place
//   append-only folder                      in place; no file left behind
//   new file in an append-only folder,      the file is emptied and stays (the
//     write fails                           folder keeps names): SaveCondition
//                                           EmptyFileLeft says so
//   no free inode                           an existing file in place; a new
//                                           one: SaveCondition NoFreeInodes
//   rename across file systems (EXDEV)      an existing file in place; a new
//                                           one fails, nothing left
//   folder, read-only file system           EISDIR, EROFS; nothing changed
//   socket                                  SaveCondition TargetIsSocket
//   FIFO without a reader                   ENXIO at once, never a wait
//   /dev/fd/N closed or read-only           EBADF; nothing opened
//   close fails, before the rename          the error; old file whole
//   close fails after the fsync             ignored: the bytes are on the disk
//   fsync of the file fails                 the error; by rename the old file
//                                           whole, in place the new bytes may
//                                           not be on the disk
//   fsync of the folder fails               ignored: it comes after the rename,
//                                           when the name holds the whole new
//                                           file; a power cut may still bring
//                                           back the whole old one, never a
//                                           mix, and "failed" would be untrue
//   file capability (security.capability)   cleared by the first write, then
//                                           given again; kept where the saver
//                                           may set one (CAP_SETFCAP), else
//                                           lost, by either way
//   leftover temporary of mode 0200         locked through a write-only open
//                                           and removed by its owner
//   leftover temporary of mode 0000         stays: it cannot be opened to be
//                                           locked, and so may be a running
//                                           save's
//   kill at any system call                 old or new file whole; a named
//                                           leftover only where noted above

#include "FileSystem.h"

#include <cstdint>
#include <span>
#include <string>

namespace tamvero::platform {

// What a failed save met or left that its error number alone does not say.
enum class SaveCondition {
    TargetIsSocket,  // ENXIO from a socket, not a FIFO without a reader
    NoFreeInodes,    // ENOSPC from creating a file: no inode left, however many blocks
    EmptyFileLeft,   // the new file failed in an append-only folder, which keeps it, empty
};

class SaveConditionError : public SystemError {
public:
    SaveConditionError(int number, SaveCondition condition)
        : SystemError(number),
          condition_(condition)
    {
    }
    SaveCondition condition() const { return condition_; }

private:
    SaveCondition condition_;
};

// Writes `bytes` as the whole content of `fileName`, as described above. A
// symbolic link keeps pointing at the file it names, which is the one
// replaced. A target the user may not write stays refused, as writing it
// directly would be. A new file gets the mode the user's umask gives.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes);

}  // namespace tamvero::platform
