#pragma once
// A shot's tracer: the named "Tracer" effect (or the one named) from the start to the end, sent
// through the dispatch of the library it is built into.
struct Vector;

// The attachment index sent is 1 whenever an attachment is given.
void UTIL_Tracer(const Vector& start, const Vector& end, int entityIndex = 0, int attachment = -1,
				 float velocity = 0.0f, bool whiz = false, const char* customName = nullptr);
