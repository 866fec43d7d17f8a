// Whole-file writes for the files the kit and the game make (pictures, copies, records): the
// bytes go to a temporary name beside the target and are renamed into place only once every
// write, the sync and the close have succeeded, and the folder is synced after the rename, so a
// reader, or the next start after a power cut, finds the old file or the whole new one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kit {

// The temporary name a write of path uses; a later start may find it left by a killed run.
std::string TemporaryNameFor(const std::string& path);

// Removes the temporary files that killed or failed writes left in the folder; answers how many.
int RemoveStaleTemporaries(const std::string& folder);

// Answers true only when path holds exactly the bytes; on failure the temporary file is gone.
bool WriteFileReplacing(const std::string& path, const void* bytes, std::size_t size);
// The same with the bytes that make fills once the temporary file is open (false from make fails
// the write): the write shows in the folder from its start, so a headless frame dump appears
// right after its present rather than once its picture is encoded.
bool WriteFileReplacing(const std::string& path,
                        const std::function<bool(std::vector<unsigned char>& bytes)>& make);
// Writes the bytes to a new file and syncs it: true only when all of them are on the disk.
bool WriteSyncedFile(const std::string& path, const void* bytes, std::size_t size);
// Syncs the folder holding path, so that a rename or link into it lasts.
void SyncFolderOf(const std::string& path);
// A whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace kit
