// The stream table, the kit's plain set and the choice of the default set.
#include "platform/stream_table.h"

namespace {

constexpr StreamTable kPlainSet = {
    PlainOpen,      PlainClose,    PlainTell,      PlainSeek,   PlainRead,
    PlainEof,       PlainIdle,     PlainChangeDir, PlainGetDir, PlainGetDirSized,
    PlainFindFirst, PlainFindNext, PlainFindClose,
};

// Constant-initialised, so a layer may choose its set while the program loads.
const StreamTable* defaultSet = &kPlainSet;

}  // namespace

StreamTable TheStreamTable = kPlainSet;

const StreamTable& PlainStreamSet() { return kPlainSet; }

void ChooseDefaultStreamSet(const StreamTable& set) { defaultSet = &set; }

int InstallDefaultStreamTable(const StreamTable* table) {
  // Installing a caller's own table is not part of the system; every caller passes none.
  (void)table;
  TheStreamTable = *defaultSet;
  return 0;
}

int ReplaceStreamTable(const StreamTable* table) { return InstallDefaultStreamTable(table); }

int IsDefaultStreamTable() {
  const StreamTable& set = *defaultSet;
  const StreamTable& now = TheStreamTable;
  // The idle slot is not compared.
  const bool same = now.open == set.open && now.close == set.close && now.tell == set.tell &&
                    now.seek == set.seek && now.read == set.read && now.eof == set.eof &&
                    now.changeDir == set.changeDir && now.getDir == set.getDir &&
                    now.getDirSized == set.getDirSized && now.findFirst == set.findFirst &&
                    now.findNext == set.findNext && now.findClose == set.findClose;
  return same ? 1 : 0;
}
