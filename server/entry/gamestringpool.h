#pragma once
#include "shared/entity/string_t.h"

class IGameSystem;

// Interns text for the level; everything pooled is freed when the level ends.
string_t AllocPooledString(const char* text);
// The pooled copy when present, else null; never adds.
string_t FindPooledString(const char* text);
// The pool as a game system, so start-up can add it explicitly and first.
IGameSystem* GameStringSystem();
