// Whole-file writes for the files the kit makes (pictures): the bytes go to a
// temporary name beside the target and are renamed into place only once every write, the sync
// and the close have succeeded, so a reader finds the old file or the whole new one.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// The temporary name a write of path uses; a later start may find it left by a killed run.
std::string TemporaryNameFor(const std::string& path);

// Removes the temporary files that killed or failed writes left in the folder; answers how many.
int RemoveStaleTemporaries(const std::string& folder);

// Answers true only when path holds exactly the bytes; on failure the temporary file is gone.
bool WriteFileReplacing(const std::string& path, const void* bytes, std::size_t size);

}  // namespace kit
