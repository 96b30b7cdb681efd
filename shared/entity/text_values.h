#pragma once
// Numbers, vectors and colours read from the text of key-values: missing
// numbers are 0; each reads at most 127 characters of its text.
struct color32;

void UTIL_StringToFloatArray(float* values, int count, const char* text);
void UTIL_StringToVector(float* base, const char* text);
void UTIL_StringToIntArray(int* values, int count, const char* text);
void UTIL_StringToColor32(color32* colour, const char* text);
// Copies a key name up to its first '#' (or its end) into the buffer, cut to its size.
void UTIL_StripToken(const char* key, char* dest, int destSize);
