// Code-page conversion (codepage.cpp). Never included outside platform/.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// Converts between 932, 65001 and 1200. False (out holds the text converted before the fault)
// on an invalid sequence or an unknown code page; when lenient, invalid bytes become '?'.
bool ConvertText(std::string_view source, int fromCodePage, int toCodePage, std::string& out,
                 bool lenient = false);
std::string Cp932ToUtf8(std::string_view text);  // lenient, for text that is only shown

}  // namespace kit
