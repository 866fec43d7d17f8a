// The byte scramble of scenario script files, shared by the game's loader and the script tool.
//
// A script file is a sequence of lines. Each line ends at a raw line feed (a raw carriage return
// just before it is dropped, so files written with CR LF read the same). Inside a line, the byte
// at position i (counting the bytes kept for that line so far) is stored as
//   raw = plain + key   when i is even,
//   raw = plain - elem  when i is odd,
// in 8 bits. A byte that unscrambles to a line feed also ends the line; a line with no byte is
// dropped. elem and key come from the "vector" database; only their low bytes count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ScriptShifts {
  int elem = 0;
  int key = 0;
};

unsigned char DecodeScriptByte(unsigned char raw, std::size_t position, ScriptShifts shifts);
unsigned char EncodeScriptByte(unsigned char plain, std::size_t position, ScriptShifts shifts);

// Receives one unscrambled line (never empty). terminated is false only for a last line that
// had no line end in the file.
using ScriptLineSink = std::function<void(std::string_view line, bool terminated)>;

// Unscrambles a whole script file into its lines, the one rule the game and the tool both use.
// A raw 0x1A ends the file, as a text-mode read ends there.
void DecodeScriptLines(const unsigned char* data, std::size_t size, ScriptShifts shifts,
                       const ScriptLineSink& sink);

// Scrambles one plain line and appends it, with its line feed, to out. Answers false (out is
// then unchanged) when the line cannot be carried: an empty line is fine, but a plain 0x00 or
// 0x0A, or a byte whose scrambled form would be a line feed, 0x1A, or a carriage return as the
// last byte of the line, cannot be read back. badPosition receives the first such position.
bool EncodeScriptLine(std::string_view plainLine, ScriptShifts shifts, std::string& out,
                      std::size_t* badPosition);
