// saves/: the save slots, their pages and thumbnails, and the resume record (save_data.h); the
// tables are written and read in one place (save_tables, save_slot, load_slot, save_pages,
// resume_record).
#pragma once

#include "game/saves/save_data.h"
