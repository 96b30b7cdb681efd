#pragma once
// What the health and the suit wall chargers share: the map keys they take
// and the debug line of what is left in them.
#include <cstdint>
#include <cstdio>

// "dmdelay" sets the reactivation time; the editor's drawing keys are taken and
// ignored. False for any other key.
bool ChargerKeyValue(const char* keyName, const char* value, int32_t& reactivate);

// "Charge left: N" on the next text line while the entity's text overlay is on.
template <class Charger> int ChargerOverlay(Charger* charger, int line)
{
	constexpr int kOverlayText = 0x1;
	if (charger->m_debugOverlays & kOverlayText)
	{
		char text[64];
		snprintf(text, sizeof(text), "Charge left: %i", charger->m_iJuice);
		charger->EntityText(line++, text, 0);
	}
	return line;
}
