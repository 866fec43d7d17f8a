// Whole assets read through the stream table (asset_read.cpp). Never included outside platform/.
#pragma once

#include <vector>

namespace kit {

// Reads a whole asset through the stream table (archive first, then the plain file).
// The path is CP932 as the game wrote it. False when it cannot be opened or read.
bool ReadWholeAsset(const char* cp932Path, std::vector<unsigned char>& bytes);

}  // namespace kit
