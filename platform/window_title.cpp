// The window's title as X11 tools read it. _NET_WM_NAME carries UTF-8; the legacy WM_NAME must
// be Latin-1 (type STRING) or compound text (COMPOUND_TEXT), which older window managers, xprop
// and xwininfo decode. SDL writes WM_NAME through the process locale, so with the C locale it
// holds raw UTF-8 typed as STRING, shown garbled. Both properties are written here instead.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_title.h"

namespace kit {
namespace {

// One UTF-8 character from text at i (moved past it); U+FFFD for a bad sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  const int tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (tail < 0 || i + static_cast<std::size_t>(tail) > text.size()) return U'\uFFFD';
  char32_t code = lead & (0x3F >> tail);
  for (int k = 0; k < tail; ++k) {
    if ((byte(i) & 0xC0) != 0x80) return U'\uFFFD';
    code = code << 6 | (byte(i++) & 0x3F);
  }
  return code;
}

// The character's JIS X 0208 code with the high bits set (its EUC-JP form), or "".
std::string JisX0208Of(std::string_view utf8Character) {
  static iconv_t toEucJp = iconv_open("EUC-JP", "UTF-8");
  if (toEucJp == reinterpret_cast<iconv_t>(-1)) return {};
  char out[8] = {};
  char* in = const_cast<char*>(utf8Character.data());
  std::size_t inLeft = utf8Character.size(), outLeft = sizeof out;
  char* outAt = out;
  iconv(toEucJp, nullptr, nullptr, nullptr, nullptr);
  if (iconv(toEucJp, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return {};
  const std::string euc(out, static_cast<std::size_t>(outAt - out));
  const bool twoByteKanji = euc.size() == 2 && static_cast<unsigned char>(euc[0]) >= 0xA1 &&
                            static_cast<unsigned char>(euc[1]) >= 0xA1;
  return twoByteKanji ? euc : std::string();
}

}  // namespace

LegacyTitle LegacyTitleOf(std::string_view utf8) {
  // Compound text starts with ASCII on the left half and Latin-1 on the right; JIS X 0208 is
  // designated to the right half when needed and Latin-1 again after it.
  static constexpr char kToJis[] = "\x1b$)B";
  static constexpr char kToLatin1[] = "\x1b-A";
  LegacyTitle title;
  bool rightIsJis = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t code = NextCodePoint(utf8, i);
    if (code < 0x80) {
      title.bytes += code >= 0x20 && code != 0x7F ? static_cast<char>(code) : '?';
    } else if (code >= 0xA0 && code <= 0xFF) {
      if (rightIsJis) title.bytes += kToLatin1;
      rightIsJis = false;
      title.bytes += static_cast<char>(code);
    } else if (const std::string jis = JisX0208Of(utf8.substr(start, i - start)); !jis.empty()) {
      if (!rightIsJis) title.bytes += kToJis;
      rightIsJis = true;
      title.compound = true;
      title.bytes += jis;
    } else {
      title.bytes += '?';
    }
  }
  return title;
}

void WriteWindowTitleProperties(SDL_Window* window, const std::string& utf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  const LegacyTitle legacy = LegacyTitleOf(utf8);
  const Atom legacyType =
      legacy.compound ? XInternAtom(display, "COMPOUND_TEXT", False) : XA_STRING;
  XChangeProperty(display, xwindow, XA_WM_NAME, legacyType, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(legacy.bytes.data()),
                  static_cast<int>(legacy.bytes.size()));
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(display);
}

}  // namespace kit
