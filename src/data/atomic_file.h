// Whole-file reads and crash-safe whole-file writes for the small files of the
// station folder (settings, deployment settings).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace files {

// The file's bytes; empty optional when it is missing or cannot be read.
// *missing (when given) tells the two apart.
std::optional<std::string> readWhole(const std::string& path, bool* missing = nullptr);

// Replaces the file in one step: the bytes go to a temporary file in the same
// folder, are flushed to the disk and then renamed over the target, so a
// reader (in this or another process) sees the old or the new file, never a
// half-written one, and a crash leaves no half file behind. The new file gets
// `mode` (the process umask does not widen it). False when anything fails;
// the old file then stays as it was.
bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

}  // namespace files
