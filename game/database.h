// The game's two database files, "Description" and "vector", in the working directory.
// Every operation opens the file, does its work and closes it again before it returns.
#pragma once

struct sqlite3;

// Opens the file for reading and writing; nullptr (after a trace line) when it cannot be
// opened. A file that does not exist is never created: the game carries on with what it has.
sqlite3* OpenGameDatabase(const char* fileName);
void CloseGameDatabase(sqlite3* database);

// Runs one statement on its own connection; true when it ran.
bool RunGameStatement(const char* fileName, const char* sql);
