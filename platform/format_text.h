// printf-style formatting into a string (format_text.cpp), for the trace, the kit log, the draw
// journal and measured text. Never included outside platform/.
#pragma once

#include <cstdarg>
#include <string>

namespace kit {

std::string FormatText(const char* format, std::va_list arguments);

}  // namespace kit
