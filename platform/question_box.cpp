// The Yes/No/Cancel question, drawn by the kit in a window of its own with its renderer and the
// game's Japanese face, so it reads the same on any X server: the system's message box draws with
// the server's core fonts, which a bare server does not have for Japanese.
//
// Y answers Yes, N No, Escape (or closing the window) Cancel; Enter takes the marked button,
// Yes at first, and the arrows and Tab move the mark. A click answers with the button pressed and
// released on. A headless run draws the box once, writes it to the frame-dump folder as
// question.png, and answers with the events already queued, or Yes.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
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
constexpr std::array<Button, 3> kButtons{{
    {kMessageBoxYes, "はい (Y)", SDLK_y},
    {kMessageBoxNo, "いいえ (N)", SDLK_n},
    {kMessageBoxCancel, "キャンセル (Esc)", SDLK_ESCAPE},
}};

struct Box {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* messageFont = nullptr;
  TTF_Font* buttonFont = nullptr;
  std::string message;
  int width = kQuestionMinimumWidth;
  int marked = 0;  // the button Enter takes
  int hovered = -1;
  int pressed = -1;  // the button the left button went down on
  std::optional<int> answer;
};

SDL_Rect ButtonRect(int boxWidth, int index) {
  const IRect rect = QuestionButtonRect(boxWidth, index);
  return {rect.x, rect.y, rect.w, rect.h};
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

// The text centred on (cx, cy).
void DrawText(const Box& box, TTF_Font* font, const std::string& text, int cx, int cy) {
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), kText);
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
  FillRect(box.renderer, {0, 0, box.width, kQuestionHeight}, kBackground);
  DrawText(box, box.messageFont, box.message, box.width / 2, 60);
  for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
    const SDL_Rect rect = ButtonRect(box.width, i);
    if (i == box.marked) {
      FillRect(box.renderer, {rect.x - 3, rect.y - 3, rect.w + 6, rect.h + 6}, kMark);
    }
    FillRect(box.renderer, rect, i == box.hovered ? kButtonHover : kButton);
    DrawText(box, box.buttonFont, kButtons[static_cast<std::size_t>(i)].label, rect.x + rect.w / 2,
             rect.y + rect.h / 2);
  }
}

int ButtonAt(const Box& box, int x, int y) {
  const SDL_Point point{x, y};
  for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
    const SDL_Rect rect = ButtonRect(box.width, i);
    if (SDL_PointInRect(&point, &rect)) return i;
  }
  return -1;
}

void HandleKey(Box& box, const SDL_KeyboardEvent& key) {
  if (key.repeat != 0) return;  // an Enter still held from the terminal is not an answer
  const int count = static_cast<int>(kButtons.size());
  switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      box.answer = kButtons[static_cast<std::size_t>(box.marked)].answer;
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
  for (const Button& button : kButtons)
    if (button.key == key.keysym.sym) box.answer = button.answer;
}

void HandleEvent(Box& box, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      box.answer = kMessageBoxCancel;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) box.answer = kMessageBoxCancel;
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
        box.answer = kButtons[static_cast<std::size_t>(box.pressed)].answer;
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
      SDL_CreateRGBSurfaceWithFormat(0, box.width, kQuestionHeight, 24, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (SDL_RenderReadPixels(box.renderer, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels,
                           surface->pitch) == 0)
    IMG_SavePNG(surface, (std::filesystem::path(folder) / "question.png").c_str());
  SDL_FreeSurface(surface);
}

bool OpenBox(Box& box, const std::string& title) {
  box.messageFont = OpenJapaneseFace(kMessagePixels);
  box.buttonFont = OpenJapaneseFace(kButtonPixels);
  if (box.messageFont == nullptr || box.buttonFont == nullptr) return false;
  int textWidth = 0;
  TTF_SizeUTF8(box.messageFont, box.message.c_str(), &textWidth, nullptr);
  box.width = std::max(kQuestionMinimumWidth, textWidth + 80);
  box.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                box.width, kQuestionHeight, SDL_WINDOW_SHOWN);
  if (box.window == nullptr) return false;
  box.renderer =
      SDL_CreateRenderer(box.window, -1, Headless().headless ? SDL_RENDERER_SOFTWARE : 0);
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

// Draws and reads events until an answer comes; headless, one pass over the queued events.
int RunBox(Box& box) {
  for (;;) {
    Draw(box);
    SDL_RenderPresent(box.renderer);
    if (Headless().headless) {
      DumpBox(box);
      SDL_Event event;
      while (!box.answer && SDL_PollEvent(&event)) HandleEvent(box, event);
      return box.answer.value_or(kMessageBoxYes);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100)) {
      HandleEvent(box, event);
      while (!box.answer && SDL_PollEvent(&event)) HandleEvent(box, event);
    }
    if (box.answer) return *box.answer;
  }
}

}  // namespace

IRect QuestionButtonRect(int boxWidth, int index) {
  constexpr int kWidth = 166, kHeight = 40, kGap = 20;
  const int count = static_cast<int>(kButtons.size());
  const int left = (boxWidth - (count * kWidth + (count - 1) * kGap)) / 2;
  return {left + index * (kWidth + kGap), kQuestionHeight - kHeight - 30, kWidth, kHeight};
}

std::optional<int> AskInDrawnBox(const std::string& text, const std::string& caption) {
  if (!StartGameVideo()) return std::nullopt;
  if (TTF_Init() != 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return std::nullopt;
  }
  Box box;
  box.message = text;
  std::optional<int> answer;
  if (OpenBox(box, caption)) answer = RunBox(box);
  CloseBox(box);
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return answer;
}

}  // namespace kit
