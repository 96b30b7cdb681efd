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

// The credits element's parameters, named as its fields.
struct CreditsParams
{
	float m_flScrollTime = 0.0f;
	float m_flSeparation = 0.0f;
	float m_flFadeInTime = 0.0f;
	float m_flFadeHoldTime = 0.0f;
	float m_flFadeOutTime = 0.0f;
	float m_flNextStartTime = 0.0f;
	float m_flPauseBetweenWaves = 0.0f;
	float m_flLogoTimeOffset = 0.0f;
	float m_flX = 0.0f;
	float m_flY = 0.0f;
	Color m_cColor{0, 0, 0, 0};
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
