#pragma once
// The two files of the viewport's panels that come with a map: the overview's
// description ("resource/overviews/NAME.txt") and the team menu's map text
// ("maps/NAME.txt", 8-bit or UTF-16).
#include <cstddef>
#include <cstdint>
#include <string>

#include "brodel1/math/vector.h"

class KeyValues;

struct OverviewDescription
{
	std::string material;
	Vector origin; // world x of the image's left edge, world y of its top
	float scale = 1.0f; // world units per map unit; never 0 and always a number
	bool rotate = false;
	float zoom = 1.0f; // the zoom that shows the whole map; always above 0
};

// The description's keys, with their defaults where the file lacks them or holds no usable number.
OverviewDescription ReadOverviewDescription(KeyValues* file);

// A map text as the team menu shows it: after a little-endian UTF-16 mark, the 16-bit units that
// follow (up to the last whole one) in `wide` and true; otherwise the bytes in `narrow` and false.
bool DecodeMapDescription(const uint8_t* bytes, size_t size, std::u16string& wide, std::string& narrow);

// Whether a file name the server or a console line hands in stays inside the game's folders:
// not empty, not absolute, no drive letter, no ".." part.
bool IsPlainGameFileName(const char* name);
