#include "client/hud/hud_credits_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"

namespace
{
// A key-value float, the default only when the key is missing; a number a float cannot hold
// (1e99) would become infinity on the way in and takes the default too.
float ReadFloat(KeyValues* section, const char* key, float fallback)
{
	const float value = section->GetFloat(key, fallback);
	return std::isfinite(value) ? value : fallback;
}
} // namespace

KeyValues* FindCreditsSection(KeyValues* root, const char* name) { return root ? root->FindKey(name) : nullptr; }

void ReadCreditLines(KeyValues* section, std::vector<CreditLine>& lines)
{
	if (!section)
		return;
	for (KeyValues* key = section->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		CreditLine line;
		std::memset(&line, 0, sizeof(line));
		std::snprintf(line.text, sizeof(line.text), "%s", key->GetNameString());
		// Looked up by the text: lines of the same text share the first one's font.
		const char* font = section->GetString(key->GetNameString(), "Default");
		std::snprintf(line.fontName, sizeof(line.fontName), "%s", font ? font : "Default");
		lines.push_back(line);
	}
}

void ReadCreditsParams(KeyValues* root, CreditsParams& params)
{
	KeyValues* section = FindCreditsSection(root, "CreditsParams");
	if (!section)
		return;
	params.m_flScrollTime = ReadFloat(section, "scrolltime", 57.0f);
	params.m_flSeparation = ReadFloat(section, "separation", 5.0f);
	params.m_flFadeInTime = ReadFloat(section, "fadeintime", 1.0f);
	params.m_flFadeHoldTime = ReadFloat(section, "fadeholdtime", 3.0f);
	params.m_flFadeOutTime = ReadFloat(section, "fadeouttime", 2.0f);
	params.m_flNextStartTime = ReadFloat(section, "nextfadetime", 2.0f);
	params.m_flPauseBetweenWaves = ReadFloat(section, "pausebetweenwaves", 2.0f);
	params.m_flLogoTimeOffset = ReadFloat(section, "logotime", 2.0f);
	params.m_flX = ReadFloat(section, "posx", 2.0f);
	params.m_flY = ReadFloat(section, "posy", 2.0f);
	params.m_cColor = section->GetColor("color");
}
