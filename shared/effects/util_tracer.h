#pragma once
// A tracer: the named client effect ("Tracer" when none is named) from a start
// to an end, for an entity and, when one is given, its attachment. The record
// carries the attachment index 1 whenever an attachment is given; the effect
// finds the muzzle by it.
struct Vector;

void UTIL_Tracer(const Vector& start, const Vector& end, int entityIndex = 0, int attachment = -1,
				 float velocity = 0.0f, bool whiz = false, const char* customName = nullptr);
