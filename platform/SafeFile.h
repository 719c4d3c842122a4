#pragma once
// Replacing a file the way careful editors do. Throws SystemError.
//
// There are two ways, and they keep different promises:
//
// - By rename, the usual way: the bytes go to a new file in the target's
//   folder (unnamed where the file system allows it, otherwise
//   ".NAME.tamvero-XXXXXXXX.tmp"), which is given the target's owner, group,
//   mode and extended attributes (its ACL among them) before the first byte,
//   flushed, and then renamed over the target. All or nothing: at every
//   moment the target holds the whole old file or the whole new one, also
//   when the program is killed. The new file is readable only by its owner
//   until it has the target's mode, and is never more open than the target.
//   A kill can leave a named new file behind only where the file system has
//   no unnamed files, or in the instant between naming the finished file and
//   the rename.
//
// - In place, when the new file could not carry all of that (another user's
//   file, a group or mode the saver cannot give, an attribute the saver cannot
//   copy, a second hard link), when the folder refuses new files, or when a
//   sticky folder refuses the rename: the target itself is rewritten. It keeps
//   its identity, owner, ACL and every link. The new length is reserved first,
//   so a full disk fails before any old byte changes; the bytes are then
//   written and the file cut to the new length. This way is not all or
//   nothing: a kill or an I/O error while the bytes are written leaves a file
//   that is part new and part old.
//
// A target that is no regular file (a FIFO, a socket, a device) is opened
// without waiting and written as a stream; a FIFO without a reader is an
// error, not a wait.

#include "FileSystem.h"

#include <cstdint>
#include <span>
#include <string>

namespace tamvero::platform {

// Writes `bytes` as the whole content of `fileName`, as described above. A
// symbolic link keeps pointing at the file it names, which is the one
// replaced. A target the user may not write stays refused, as writing it
// directly would be. A new file gets the mode the user's umask gives.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes);

}  // namespace tamvero::platform
