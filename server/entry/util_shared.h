#pragma once
// Text-to-value helpers shared by key values and inputs.
struct Vector;
struct color32;

void UTIL_StringToFloatArray(float* values, int count, const char* text);
void UTIL_StringToVector(float* base, const char* text);
void UTIL_StringToIntArray(int* values, int count, const char* text);
void UTIL_StringToColor32(color32* colour, const char* text);
