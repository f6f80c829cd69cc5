// The levels' names, read from "Graphics/levels.ini" (a section "Level N" for each level,
// with "name" in English and "name_fr" in French).
#pragma once
#include <cstddef>

// The name of `level` in the player's language (French when the language is "fr" and the
// level has a French name, else English) into `out`. Returns false, with `out` empty,
// when the file or the level's entry is missing.
bool level_name(int level, bool french, char *out, size_t out_size);
