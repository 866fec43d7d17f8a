// File-system paths (os.cpp). Never included outside platform/.
#pragma once

#include <string>

namespace kit {

// A CP932 path as the file system takes it: UTF-8, '\' separators turned into '/'.
// False when the path is not valid CP932.
bool FileSystemPath(const char* cp932Path, std::string& utf8Path);

}  // namespace kit
