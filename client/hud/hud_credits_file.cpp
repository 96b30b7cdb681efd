#include "client/hud/hud_credits_file.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"

namespace
{
float ReadFloat(KeyValues* section, const char* key, float fallback)
{
	KeyValues* value = nullptr;
	for (KeyValues* k = section->GetFirstSubKey(); k; k = k->GetNextKey())
		if (!strcasecmp(k->GetNameString(), key) && !k->GetFirstSubKey())
		{
			value = k;
			break;
		}
	if (!value)
		return fallback;
	const char* text = value->GetString(nullptr, "");
	char* end = nullptr;
	const double number = std::strtod(text, &end);
	while (end && (*end == ' ' || *end == '\t'))
		++end;
	// A number a float cannot hold (1e99) would become infinity on the way in.
	return end != text && end && !*end && std::isfinite(number) && std::fabs(number) <= FLT_MAX
			   ? static_cast<float>(number)
			   : fallback;
}

KeyValues* FindSubKey(KeyValues* section, const char* name)
{
	for (KeyValues* k = section->GetFirstSubKey(); k; k = k->GetNextKey())
		if (!strcasecmp(k->GetNameString(), name))
			return k;
	return nullptr;
}
} // namespace

KeyValues* FindCreditsSection(KeyValues* root, const char* name)
{
	for (KeyValues* block = root; block; block = block->GetNextKey())
	{
		if (!strcasecmp(block->GetNameString(), name))
			return block;
		if (KeyValues* inside = FindSubKey(block, name))
			return inside;
	}
	return nullptr;
}

void ReadCreditLines(KeyValues* section, std::vector<CreditLine>& lines)
{
	if (!section)
		return;
	for (KeyValues* key = section->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		CreditLine line;
		std::memset(&line, 0, sizeof(line));
		std::snprintf(line.text, sizeof(line.text), "%s", key->GetNameString());
		// Lines of the same text share the first one's font.
		KeyValues* first = FindSubKey(section, key->GetNameString());
		const char* font = first && !first->GetFirstSubKey() ? first->GetString(nullptr, "Default") : "Default";
		std::snprintf(line.fontName, sizeof(line.fontName), "%s", font);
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
