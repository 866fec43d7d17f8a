// The descriptions of the saved rows. Each table lists its columns in the order of its update;
// each select lists what it reads in its own order, naming the described columns. What a load
// reads as UTF-16 and what as UTF-8 is the stored files' own convention.
#include "game/saves/save_rows.h"

#include <vector>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/story/story.h"

namespace {

using S = SlotRows;
constexpr TextForm kUtf16 = TextForm::kUtf16;
constexpr std::size_t kScriptPathSize = 304;  // a loaded script path keeps at most 303 bytes
constexpr std::size_t kOverlayTextSize = sizeof usaArmer.CommImageName;

const SavedColumn<S> kSaveColumns[] = {
    {"name", &S::name, " ", kUtf16, kSpeakerSize},
    {"message", &S::headMessage},
    {"month", &S::month},
    {"day", &S::day},
    {"line", &S::line},
    {"scriptName", &S::scriptName, ", ", kUtf16, kScriptPathSize},
    {"Screen", &S::Screen},
};

const SavedColumn<S> kDetailColumns[] = {
    {"message", &S::message, " ", kUtf16, kMessageLineSize},
    {"message2", &S::message2, ", ", kUtf16, kMessageLineSize},
    {"message3", &S::message3, ", ", kUtf16, kMessageLineSize},
    {"ruby", &S::ruby, ", ", TextForm::kUtf8, kRubyLineSize},
    {"ruby2", &S::ruby2, ", ", TextForm::kUtf8, kRubyLineSize},
    {"ruby3", &S::ruby3, ", ", TextForm::kUtf8, kRubyLineSize},
    {"rubyFlg", &S::rubyFlg},
    {"EffectImage", &S::EffectImage, ",  ", TextForm::kUtf8, sizeof EffectImage},
    {"Effect", &S::Effect},
    {"BGM", &S::BGM, ", ", TextForm::kUtf8, kBgmNameSize},
    {"attack", &S::attack},
    {"zoom", &S::zoom},
    {"centerFlg", &S::centerFlg, ",  "},
    {"centerWhiteFlg", &S::centerWhiteFlg},
    {"cvd", &S::cvd, ","},
};

const SavedColumn<S> kOverlayColumns[] = {
    {"sp_flg", &S::sp_flg, "  "},
    {"sb_flg", &S::sb_flg},
    {"hf_flg", &S::hf_flg},
    {"ecm_flg", &S::ecm_flg},
    {"arm_flg", &S::arm_flg},
    {"zw_flg", &S::zw_flg},
    {"cw_flg", &S::cw_flg},
    {"rad_flg", &S::rad_flg},
    {"eum_flg", &S::eum_flg, ","},
    {"alartFlg", &S::alartFlg, ","},
    {"enm_rot", &S::enm_rot},
    {"tag1", &S::tag1},
    {"tag2", &S::tag2},
    {"tag3", &S::tag3, ","},
    {"tag4", &S::tag4},
    {"tag5", &S::tag5},
    {"com_char", &S::com_char, ",", TextForm::kUtf8, kOverlayTextSize},
    {"zoomTag", &S::zoomTag, ", ", TextForm::kUtf8, kOverlayTextSize},
    {"enmNum", &S::enmNum},
    {"zx", &S::zx},
    {"zy", &S::zy},
    {"zw", &S::zw},
    {"zh", &S::zh},
};

const SavedColumn<S> kEffectColumns[] = {
    {"dash", &S::dash, ""},
    {"past", &S::past},
    {"blue", &S::blue},
};

const SavedColumn<RegistryRow> kRegistryColumns[] = {
    {"graphName", &RegistryRow::graphName, "  ", kUtf16, kImageNameSize},
    {"nodeId", &RegistryRow::nodeId},
};

using D = DisplayRow;
const SavedColumn<D> kDisplayColumns[] = {
    {"graphId", &D::graphId, " "},
    {"nodeId", &D::nodeId},
    {"bright", &D::bright},
    {"x", &D::x},
    {"y", &D::y},
    {"orgx", &D::orgx, ","},
    {"orgy", &D::orgy},
    {"mode", &D::mode},
};

}  // namespace

const SavedTable<S> kSaveTable{"t_save", kSaveColumns, " where id = ?"};
const SavedTable<S> kDetailTable{"t_save_detail", kDetailColumns, " where id = ?"};
const SavedTable<S> kOverlayTable{"t_usa", kOverlayColumns, " where sv_id = ?;"};
const SavedTable<S> kEffectTable{"t_effect", kEffectColumns, " WHERE svId = ? ;",
                                 UpdateForm::kRowValue};
const SavedTable<RegistryRow> kRegistryTable{"t_gnode", kRegistryColumns,
                                             " where id = ? and saveNo = ?"};
const SavedTable<D> kDisplayTable{"t_gvnode", kDisplayColumns, " where id = ? and saveNo = ?"};

namespace {

const SelectItem<S> kHeaderItems[] = {
    {&kSaveTable, "sv.name", " "},
    {&kSaveTable, "sv.line"},
    {&kSaveTable, "sv.scriptName"},
    {&kDetailTable, "sd.message"},
    {&kDetailTable, "sd.message2"},
    {&kDetailTable, "sd.message3"},
    {&kDetailTable, "sd.rubyFlg"},
    {&kDetailTable, "sd.ruby"},
    {&kDetailTable, "sd.ruby2"},
    {&kDetailTable, "sd.ruby3"},
    {&kSaveTable, "sv.month"},
    {&kSaveTable, "sv.day"},
    {&kDetailTable, "sd.BGM"},
    {&kDetailTable, "sd.Effect"},
    {&kDetailTable, "sd.EffectImage"},
    {&kDetailTable, "sd.attack"},
    {&kDetailTable, "sd.zoom"},
    {&kDetailTable, "sd.centerFlg"},
    {nullptr, "sv.id"},
    {&kOverlayTable, "sp_flg", ",  "},
    {&kOverlayTable, "sb_flg"},
    {&kOverlayTable, "hf_flg"},
    {&kOverlayTable, "ecm_flg"},
    {&kOverlayTable, "arm_flg"},
    {&kOverlayTable, "zw_flg"},
    {&kOverlayTable, "cw_flg"},
    {&kOverlayTable, "rad_flg"},
    {&kOverlayTable, "eum_flg"},
    {&kOverlayTable, "enm_rot"},
    {&kOverlayTable, "tag1"},
    {&kOverlayTable, "tag2"},
    {&kOverlayTable, "tag3", ","},
    {&kOverlayTable, "tag4"},
    {&kOverlayTable, "tag5"},
    {&kOverlayTable, "com_char"},
    {&kOverlayTable, "zoomTag"},
    {&kOverlayTable, "enmNum", " ,"},
    {&kOverlayTable, "zx"},
    {&kOverlayTable, "zy"},
    {&kOverlayTable, "zw"},
    {&kOverlayTable, "zh"},
    {&kDetailTable, "centerWhiteFlg"},
    {&kDetailTable, "cvd"},
    {&kOverlayTable, "alartFlg"},
};

const SelectItem<S> kEffectItems[] = {
    {&kEffectTable, "dash", " "}, {&kEffectTable, "past"}, {&kEffectTable, "blue"}};

const SelectItem<RegistryRow> kRegistryItems[] = {
    {&kRegistryTable, "nodeId", " "}, {&kRegistryTable, "graphName"}, {nullptr, "id"}};

const SelectItem<D> kDisplayItems[] = {{&kDisplayTable, "nodeId", " "},
                                       {&kDisplayTable, "graphId", ",  "},
                                       {&kDisplayTable, "bright"},
                                       {&kDisplayTable, "x"},
                                       {&kDisplayTable, "y", ",  "},
                                       {&kDisplayTable, "orgx", ","},
                                       {&kDisplayTable, "orgy"},
                                       {&kDisplayTable, "mode", ",  "},
                                       {nullptr, "id"}};

}  // namespace

const SavedSelect<S> kHeaderSelect{
    "select", kHeaderItems,
    " from t_save as sv inner join t_save_detail as sd on sv.id = sd.id INNER JOIN t_usa as usa "
    "ON usa.sv_id = sv.id where sv.id = ?"};
const SavedSelect<S> kEffectSelect{"SELECT", kEffectItems, " FROM t_effect WHERE svId = ? ;"};
const SavedSelect<RegistryRow> kRegistrySelect{"select", kRegistryItems,
                                               " from t_gnode  where id = ? "};
const SavedSelect<D> kDisplaySelect{"select", kDisplayItems, " from t_gvnode where id = ?"};

std::string ReadTextColumn(const PreparedStatement& statement, int column, TextForm form,
                           std::size_t loadSize) {
  std::vector<char> field(loadSize > 0 ? loadSize : 1, '\0');
  if (form == TextForm::kUtf16) {
    Utf16ToField(statement.ColumnUtf16(column), field.data(), field.size());
  } else {
    Utf8ToField(statement.ColumnUtf8(column), field.data(), field.size());
  }
  return field.data();
}
