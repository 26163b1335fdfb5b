// Whole files written so that a failed write never costs the file that was
// there. A regular file, or a name with no file yet, is written to a
// temporary file beside it, flushed to the disk and renamed over it, so a
// reader sees the old file or the new one and never half of either; a full
// disk leaves the old file as it was. What cannot be replaced (a FIFO, a
// device, a descriptor's name such as /dev/stdout) is written where it is.
//
// Plain POSIX and C++, no Qt, in a library of its own: the settings files
// and the saved pictures (the program's and the render tool's) are written
// through it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform_files {

// Writes `data` as the whole content of the file at `path`:
// - a symbolic link is followed to its final target, which is written (the
//   link stays a link); a link into /proc (a descriptor's name, as
//   /dev/stdout is) is written where it is;
// - an existing regular file is replaced as said above, keeping its mode
//   (and its owner and group where the system lets us); a new file gets
//   `newMode` less the umask, as open() would give it;
// - a regular file that its owner may not write (no u+w), or that we may
//   not write, is never replaced;
// - a regular file we may write, in a folder where no new file can be made,
//   is rewritten in place: room for the new length is taken first, so a
//   full disk leaves it as it was;
// - anything else but a folder (a FIFO, a device) is opened and written.
// Every write, the flush to the disk and the close are checked.
//
// Returns true when all of `data` is there. On failure returns false with
// the system's reason in `why` ("No space left on device"), followed where
// it helps by a note in parentheses ("Permission denied (the file is
// read-only)"); the file is then as it was and no temporary file is left
// (a FIFO or a device may have taken part of `data`).
bool WriteWholeFile(const std::string& path, std::string_view data, mode_t newMode,
                    std::string* why);

}   // namespace platform_files
