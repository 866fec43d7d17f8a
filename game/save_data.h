// Save slots in "Description", the thumbnails and the resume record.
#pragma once

struct ScriptBuffer;

// Puts the game back into the state of save slot 1..100. False when nothing was loaded (the slot
// has no rows or its script cannot be read): the scene is then kept as it was.
bool LoadFromSlot(ScriptBuffer& buffer, int slotId);
// Stores the current game into save slot 1..100; id 0 fills only the in-memory resume record.
void SaveToSlot(int slotId);
// Replays the story up to the line kept in the resume record "./save/save00.dat": 1 when the
// record was read and replayed (the story goes on after that line), 0 when it could not be read.
int ResumeFromFile();
