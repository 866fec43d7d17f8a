// The save slots' tables in "Description" and how every save, load and page query reaches them.
//
// One slot is one row of t_save, t_save_detail, t_usa and t_effect (keys id, id, sv_id, svId)
// and twenty rows of t_gnode and t_gvnode (ids 20s-19 .. 20s, saveNo s). The game never creates
// or deletes a row: the shipped file holds all of them. Each operation opens the file itself and
// closes it before it returns. Texts are CP932 in memory and UTF-8 or UTF-16 in the database.
#include <cstring>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "game/saves/save_data.h"

std::string ThumbnailPathOf(int slotId) { return "./save/save" + std::to_string(slotId) + ".png"; }

std::string SaveTextUtf8(const char* cp932) {
  if (!cp932) return {};
  // A CP932 byte becomes at most three bytes of UTF-8.
  std::string utf8(std::strlen(cp932) * 3 + 1, '\0');
  if (ConvertCodePage(cp932, kCodePageShiftJis, utf8.data(), utf8.size(), kCodePageUtf8) < 0) {
    Trace("変換できない文字があったから、そこまでを保存するね: %s\n", cp932);
  }
  utf8.resize(std::strlen(utf8.c_str()));
  return utf8;
}

namespace {

// Converts whole into a work buffer, then keeps what fits the field on a character boundary.
std::size_t ConvertToField(const void* text, int codePage, std::size_t textBytes, char* field,
                           std::size_t fieldSize) {
  if (fieldSize == 0) return 0;
  if (!text) {
    field[0] = '\0';
    return 0;
  }
  // No character takes more bytes in CP932 than in UTF-8 or UTF-16.
  std::vector<char> work(textBytes + 2, '\0');
  ConvertCodePage(text, codePage, work.data(), work.size(), kCodePageShiftJis);
  return CopyTextField(field, fieldSize, work.data());
}

std::size_t Utf16Bytes(const void* text) {
  const unsigned char* bytes = static_cast<const unsigned char*>(text);
  std::size_t length = 0;
  while (bytes[length] != 0 || bytes[length + 1] != 0) length += 2;
  return length;
}

}  // namespace

std::size_t Utf8ToField(const unsigned char* utf8, char* field, std::size_t fieldSize) {
  const std::size_t bytes = utf8 ? std::strlen(reinterpret_cast<const char*>(utf8)) : 0;
  return ConvertToField(utf8, kCodePageUtf8, bytes, field, fieldSize);
}

std::size_t Utf16ToField(const void* utf16, char* field, std::size_t fieldSize) {
  const std::size_t bytes = utf16 ? Utf16Bytes(utf16) : 0;
  return ConvertToField(utf16, kCodePageUtf16, bytes, field, fieldSize);
}

void EnsureSaveFolder() {
  if (!FileExists("./save")) MakeDirectory("./save");
}

void RemoveLeftoverWrites() {
  RemoveStaleTemporaries("./save");
  RemoveStaleTemporaries("./saved_screen");
  // The save screen's capture and the resume record's half-written copy outlive only a run
  // that was killed while they stood.
  DropSaveScreenPicture();
  RemoveFile("./save/save00.dat.tmp");
}
