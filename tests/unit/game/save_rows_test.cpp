// The statements made from the descriptions of the saved rows are the ones the stored files have
// always been written and read with, to the byte.
#include <gtest/gtest.h>

#include <string>

#include "game/saves/save_rows.h"

namespace {

TEST(SaveRows, TheStatementsAreTheStoredFilesOwnToTheByte) {
  const struct {
    std::string made;
    const char* expected;
  } cases[] = {
      {UpdateText(kSaveTable),
       "update t_save set name = ?, message = ?, month = ?, day = ?, line = ?, scriptName = ?, "
       "Screen = ? where id = ?"},
      {UpdateText(kDetailTable),
       "update t_save_detail set message = ?, message2 = ?, message3 = ?, ruby = ?, ruby2 = ?, "
       "ruby3 = ?, rubyFlg = ?,  EffectImage = ?, Effect = ?, BGM = ?, attack = ?, zoom = ?,  "
       "centerFlg = ?, centerWhiteFlg = ?,cvd = ? where id = ?"},
      {UpdateText(kOverlayTable),
       "update t_usa set  sp_flg = ?, sb_flg = ?, hf_flg = ?, ecm_flg = ?, arm_flg = ?, "
       "zw_flg = ?, cw_flg = ?, rad_flg = ?,eum_flg = ?,alartFlg = ?, enm_rot = ?, tag1 = ?, "
       "tag2 = ?,tag3 = ?, tag4 = ?, tag5 = ?,com_char = ?, zoomTag = ?, enmNum = ?, zx = ?, "
       "zy = ?, zw = ?, zh = ? where sv_id = ?;"},
      {UpdateText(kRegistryTable),
       "update t_gnode set  graphName = ?, nodeId = ? where id = ? and saveNo = ?"},
      {UpdateText(kDisplayTable),
       "update t_gvnode set graphId = ?, nodeId = ?, bright = ?, x = ?, y = ?,orgx = ?, "
       "orgy = ?, mode = ? where id = ? and saveNo = ?"},
      {UpdateText(kEffectTable),
       "UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;"},
      {SelectText(kHeaderSelect),
       "select sv.name, sv.line, sv.scriptName, sd.message, sd.message2, sd.message3, "
       "sd.rubyFlg, sd.ruby, sd.ruby2, sd.ruby3, sv.month, sv.day, sd.BGM, sd.Effect, "
       "sd.EffectImage, sd.attack, sd.zoom, sd.centerFlg, sv.id,  sp_flg, sb_flg, hf_flg, "
       "ecm_flg, arm_flg, zw_flg, cw_flg, rad_flg, eum_flg, enm_rot, tag1, tag2,tag3, tag4, "
       "tag5, com_char, zoomTag ,enmNum, zx, zy, zw, zh, centerWhiteFlg, cvd, alartFlg from "
       "t_save as sv inner join t_save_detail as sd on sv.id = sd.id INNER JOIN t_usa as usa "
       "ON usa.sv_id = sv.id where sv.id = ?"},
      {SelectText(kRegistrySelect), "select nodeId, graphName, id from t_gnode  where id = ? "},
      {SelectText(kDisplaySelect),
       "select nodeId,  graphId, bright, x,  y,orgx, orgy,  mode, id from t_gvnode where id = ?"},
      {SelectText(kEffectSelect), "SELECT dash, past, blue FROM t_effect WHERE svId = ? ;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
  EXPECT_EQ(SelectText(kHeaderSelect).size(), 527u);
}

// Every column a select names is a described column or a key, so a load reads nothing the
// save does not write.
TEST(SaveRows, EverySelectedColumnIsDescribed) {
  const auto described = [](const auto& select) {
    for (const auto& item : select.items) {
      if (!item.table) continue;
      std::string name = item.text;
      name = name.substr(name.find('.') + 1);
      bool found = false;
      for (const auto& column : item.table->columns) found = found || name == column.name;
      EXPECT_TRUE(found) << item.text;
    }
  };
  described(kHeaderSelect);
  described(kEffectSelect);
  described(kRegistrySelect);
  described(kDisplaySelect);
}

}  // namespace
