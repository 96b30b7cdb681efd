#pragma once
// The credits file ("scripts/credits.txt"): the timing parameters and the lines
// of the intro and outro credits, each with the scheme font it is drawn in.
#include <vector>

#include "brodel1/keyvalues/color.h"

class KeyValues;

struct CreditLine
{
	char text[256];
	char fontName[256];
	float y;
	float x;
	bool active;
	float endTime;
	float extraHold;
	float startTime;
	int slot;
};

struct CreditsParams
{
	float scrollTime = 0.0f;
	float separation = 0.0f;
	float fadeInTime = 0.0f;
	float fadeHoldTime = 0.0f;
	float fadeOutTime = 0.0f;
	float nextStartTime = 0.0f;
	float pauseBetweenWaves = 0.0f;
	float logoTimeOffset = 0.0f;
	float x = 0.0f;
	float y = 0.0f;
	Color color{0, 0, 0, 0};
};

// The section of that name: the tree's root itself, one of its keys, or a block
// after it in the file; null without one.
KeyValues* FindCreditsSection(KeyValues* root, const char* name);
// Appends one line per key of the section, in file order: the key's name is the
// text, the font that of the first key of the same text ("Default" without one);
// both cut to 255 characters.
void ReadCreditLines(KeyValues* section, std::vector<CreditLine>& lines);
// Reads "CreditsParams" when the file has it; a number that does not read as a
// finite value takes the default. Without the section the parameters stay.
void ReadCreditsParams(KeyValues* root, CreditsParams& params);
