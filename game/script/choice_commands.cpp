// The "@@select" command: it splits each item token into the text shown and the label it leads
// to, and hands the items to the choices (story/choices.h), which hold the story until a pick.
#include <cstring>

#include "game/core/core.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

const char* SkipAtSigns(const char* text) {
  while (*text == '@') ++text;
  return text;
}

// The first '@' of text that starts a character (a double-byte character's second byte may be
// '@' without being one), or its end.
char* FirstAtSign(char* text) {
  std::size_t i = 0;
  while (text[i] != '\0' && text[i] != '@')
    i += IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
  return text + i;
}

// Splits one item at its first "@@" that starts a character, so a double-byte character whose
// second byte is '@' never splits it and a single '@' stays in the text. '@' bytes before the
// text and after the "@@" are passed over, as scripts write "@@@" and "@@text" too; the label
// ends at the next '@', as any run of them separates the parts ("go@" leads to "go"). Without
// "@@" the item is all text and the label is empty.
void StoreChoiceItem(const char* item, ChoiceEntry& entry) {
  char text[kScriptLineSize];
  CopyTextField(text, SkipAtSigns(item));
  char* label = text + std::strlen(text);
  for (char* at = FirstAtSign(text); *at != '\0'; at = FirstAtSign(at + 1)) {
    if (at[1] == '@') {
      *at = '\0';
      for (label = at + 2; *label == '@';) ++label;
      *FirstAtSign(label) = '\0';
      break;
    }
  }
  CopyTextField(entry.choiceText, text);
  CopyTextField(entry.choiceLabel, label);
}

}  // namespace

int CommandSelect(const ScriptTokens& tokens) {
  ChoiceEntry items[kChoiceCapacity] = {};
  int count = 0;
  for (int t = 1; Token(tokens, t) != nullptr && count < kChoiceCapacity; ++t) {
    ChoiceEntry& entry = items[count++];
    StoreChoiceItem(Token(tokens, t), entry);
    Trace("%s %s\n", entry.choiceText, entry.choiceLabel);
    Trace("%s %s\n", items[0].choiceText, items[0].choiceLabel);
  }
  for (int i = 0; i < count; ++i) Trace("条件 %d: %sをセットするね\n", i + 1, items[i].choiceText);
  OfferChoices(items, count);
  if (count == 0) {
    // With nothing to pick the story would wait for good.
    Trace("スクリプトエラー；選択肢がひとつもないよ(%d 行目)\n", TheScriptBuffer.lineIndex);
  }
  return 1;
}
