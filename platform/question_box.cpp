// The Yes/No/Cancel question, drawn by the kit in a window of its own with its renderer and the
// game's Japanese face, so it reads the same on any X server: the system's message box draws with
// the server's core fonts, which a bare server does not have for Japanese.
//
// Y answers Yes, N No, Escape (or closing the window) Cancel; Enter takes the marked button,
// Yes at first, and the arrows and Tab move the mark. A click answers with the button pressed and
// released on. A headless run draws the box once, writes it to the frame-dump folder as
// question.png, and answers with the events already queued, or Yes.
//
// A notice is the same box with a text of several lines and one OK button, which Enter, Escape
// and closing the window also take (notice.png when headless).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/kit.h"
#include "platform/font_faces.h"
#include "platform/headless_settings.h"
#include "platform/question_box.h"
#include "platform/video_start.h"
#include "platform/window.h"
#include "platform/window_title.h"

namespace kit {
namespace {

constexpr SDL_Colour kBackground{32, 36, 44, 255};
constexpr SDL_Colour kText{240, 240, 240, 255};
constexpr SDL_Colour kButton{58, 65, 80, 255};
constexpr SDL_Colour kButtonHover{78, 88, 108, 255};
constexpr SDL_Colour kMark{138, 170, 230, 255};
constexpr int kMessagePixels = 22;
constexpr int kButtonPixels = 20;

struct Button {
  int answer;
  const char* label;  // UTF-8
  SDL_Keycode key;    // answers at once
};
constexpr std::array<Button, 3> kQuestionButtons{{
    {kMessageBoxYes, "はい (Y)", SDLK_y},
    {kMessageBoxNo, "いいえ (N)", SDLK_n},
    {kMessageBoxCancel, "キャンセル (Esc)", SDLK_ESCAPE},
}};
constexpr int kNoticeRead = 1;
constexpr std::array<Button, 1> kNoticeButtons{{{kNoticeRead, "OK", SDLK_ESCAPE}}};
constexpr int kNoticeTextWidth = 720;  // a notice's lines are wrapped at this width

struct Box {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* messageFont = nullptr;
  TTF_Font* buttonFont = nullptr;
  std::string message;
  bool wrapped = false;  // the message is a notice's, of several lines
  std::span<const Button> buttons;
  int width = kQuestionMinimumWidth;
  int height = kQuestionHeight;
  int messageCentreY = 60;
  int marked = 0;  // the button Enter takes
  int hovered = -1;
  int pressed = -1;  // the button the left button went down on
  std::optional<int> answer;
};

IRect ButtonRowRect(int boxWidth, int boxHeight, int count, int index) {
  constexpr int kWidth = 166, kHeight = 40, kGap = 20;
  const int left = (boxWidth - (count * kWidth + (count - 1) * kGap)) / 2;
  return {left + index * (kWidth + kGap), boxHeight - kHeight - 30, kWidth, kHeight};
}

SDL_Rect ButtonRect(const Box& box, int index) {
  const IRect rect =
      ButtonRowRect(box.width, box.height, static_cast<int>(box.buttons.size()), index);
  return {rect.x, rect.y, rect.w, rect.h};
}

const Button& ButtonOf(const Box& box, int index) {
  return box.buttons[static_cast<std::size_t>(index)];
}

TTF_Font* OpenJapaneseFace(int pixels) {
  FontFile file;
  if (!ResolveFontFace({}, false, false, file)) return nullptr;
  return TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
}

void FillRect(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Colour colour) {
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderFillRect(renderer, &rect);
}

// The question's line, or a notice's text wrapped into lines (its own line breaks kept).
SDL_Surface* RenderMessage(const Box& box) {
  if (!box.wrapped) return TTF_RenderUTF8_Blended(box.messageFont, box.message.c_str(), kText);
  return TTF_RenderUTF8_Blended_Wrapped(box.messageFont, box.message.c_str(), kText,
                                        kNoticeTextWidth);
}

// Draws the surface centred on (cx, cy), and frees it.
void DrawSurface(const Box& box, SDL_Surface* surface, int cx, int cy) {
  if (surface == nullptr) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(box.renderer, surface);
  const SDL_Rect place{cx - surface->w / 2, cy - surface->h / 2, surface->w, surface->h};
  SDL_FreeSurface(surface);
  if (texture == nullptr) return;
  SDL_RenderCopy(box.renderer, texture, nullptr, &place);
  SDL_DestroyTexture(texture);
}

void Draw(const Box& box) {
  SDL_SetRenderDrawBlendMode(box.renderer, SDL_BLENDMODE_NONE);
  FillRect(box.renderer, {0, 0, box.width, box.height}, kBackground);
  DrawSurface(box, RenderMessage(box), box.width / 2, box.messageCentreY);
  for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) {
    const SDL_Rect rect = ButtonRect(box, i);
    if (i == box.marked) {
      FillRect(box.renderer, {rect.x - 3, rect.y - 3, rect.w + 6, rect.h + 6}, kMark);
    }
    FillRect(box.renderer, rect, i == box.hovered ? kButtonHover : kButton);
    DrawSurface(box, TTF_RenderUTF8_Blended(box.buttonFont, ButtonOf(box, i).label, kText),
                rect.x + rect.w / 2, rect.y + rect.h / 2);
  }
}

int ButtonAt(const Box& box, int x, int y) {
  const SDL_Point point{x, y};
  for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) {
    const SDL_Rect rect = ButtonRect(box, i);
    if (SDL_PointInRect(&point, &rect)) return i;
  }
  return -1;
}

void HandleKey(Box& box, const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return;  // an Enter still held from the terminal is not an answer
  const int count = static_cast<int>(box.buttons.size());
  switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      box.answer = ButtonOf(box, box.marked).answer;
      return;
    case SDLK_RIGHT:
    case SDLK_TAB:
      box.marked = (box.marked + 1) % count;
      return;
    case SDLK_LEFT:
      box.marked = (box.marked + count - 1) % count;
      return;
    default:
      break;
  }
  for (const Button& button : box.buttons)
    if (button.key == key.keysym.sym) box.answer = button.answer;
}

// Closing the window is the answer of the button Escape takes.
int ClosingAnswer(const Box& box) {
  for (const Button& button : box.buttons)
    if (button.key == SDLK_ESCAPE) return button.answer;
  return box.buttons.back().answer;
}

void HandleEvent(Box& box, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      box.answer = ClosingAnswer(box);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) box.answer = ClosingAnswer(box);
      break;
    case SDL_KEYDOWN:
      HandleKey(box, event.key);
      break;
    case SDL_MOUSEMOTION:
      box.hovered = ButtonAt(box, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT)
        box.pressed = ButtonAt(box, event.button.x, event.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && box.pressed >= 0 &&
          ButtonAt(box, event.button.x, event.button.y) == box.pressed)
        box.answer = ButtonOf(box, box.pressed).answer;
      box.pressed = -1;
      break;
    default:
      break;
  }
}

void DumpBox(const Box& box) {
  const std::string& folder = Headless().frameDumpDirectory;
  if (folder.empty()) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, box.width, box.height, 24, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (SDL_RenderReadPixels(box.renderer, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels,
                           surface->pitch) == 0)
    IMG_SavePNG(
        surface,
        (std::filesystem::path(folder) / (box.wrapped ? "notice.png" : "question.png")).c_str());
  SDL_FreeSurface(surface);
}

bool OpenBox(Box& box, const std::string& title) {
  box.messageFont = OpenJapaneseFace(kMessagePixels);
  box.buttonFont = OpenJapaneseFace(kButtonPixels);
  if (box.messageFont == nullptr || box.buttonFont == nullptr) return false;
  // The box grows with the text's lines below the question's one line.
  SDL_Surface* text = RenderMessage(box);
  const int textWidth = text != nullptr ? text->w : 0;
  const int extraHeight =
      text != nullptr ? std::max(0, text->h - TTF_FontHeight(box.messageFont)) : 0;
  SDL_FreeSurface(text);
  box.width = std::max(kQuestionMinimumWidth, textWidth + 80);
  box.height = kQuestionHeight + extraHeight;
  box.messageCentreY += extraHeight / 2;
  box.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                box.width, box.height, SDL_WINDOW_SHOWN);
  if (box.window == nullptr) return false;
  // A GL context for a box would keep the GL's threads and libraries for the rest of the game.
  box.renderer = SDL_CreateRenderer(box.window, -1, SDL_RENDERER_SOFTWARE);
  if (box.renderer == nullptr) return false;
  WriteWindowTitleProperties(box.window, title);
  SDL_RaiseWindow(box.window);
  return true;
}

void CloseBox(Box& box) {
  if (box.renderer != nullptr) SDL_DestroyRenderer(box.renderer);
  if (box.window != nullptr) SDL_DestroyWindow(box.window);
  if (box.messageFont != nullptr) TTF_CloseFont(box.messageFont);
  if (box.buttonFont != nullptr) TTF_CloseFont(box.buttonFont);
}

// Draws and reads events until an answer comes; headless, one pass over the queued events,
// the first button's answer when they give none.
int RunBox(Box& box) {
  for (;;) {
    Draw(box);
    SDL_RenderPresent(box.renderer);
    if (Headless().headless) {
      DumpBox(box);
      SDL_Event event;
      while (!box.answer && SDL_PollEvent(&event)) HandleEvent(box, event);
      return box.answer.value_or(box.buttons.front().answer);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100)) {
      HandleEvent(box, event);
      while (!box.answer && SDL_PollEvent(&event)) HandleEvent(box, event);
    }
    if (box.answer) return *box.answer;
  }
}

// The box's answer; nothing when no window or face could be had.
// The video stays started for the window that follows: what the box's window left behind (its
// closing, the button or key that answered, still held) is dropped, so the game's first pass
// starts from no input.
std::optional<int> AskInBox(Box& box, const std::string& caption) {
  if (TTF_Init() != 0) return std::nullopt;
  std::optional<int> answer;
  if (OpenBox(box, caption)) answer = RunBox(box);
  CloseBox(box);
  TTF_Quit();
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_ResetKeyboard();
  return answer;
}

}  // namespace

IRect QuestionButtonRect(int boxWidth, int index) {
  return ButtonRowRect(boxWidth, kQuestionHeight, static_cast<int>(kQuestionButtons.size()), index);
}

std::optional<int> AskInDrawnBox(const std::string& text, const std::string& caption) {
  if (!StartGameVideo()) return std::nullopt;
  Box box;
  box.message = text;
  box.buttons = kQuestionButtons;
  return AskInBox(box, caption);
}

}  // namespace kit

int ShowNotice(const char* utf8Text, const char* utf8Caption) {
  if (utf8Text == nullptr || utf8Caption == nullptr || !kit::StartVideo()) return -1;
  kit::Box box;
  box.message = utf8Text;
  box.wrapped = true;
  box.buttons = kit::kNoticeButtons;
  return kit::AskInBox(box, utf8Caption) ? 0 : -1;
}
