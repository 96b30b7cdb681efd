// Render colour: the entity's colour as the clients draw it, and its
// darkening as characters burn.
#include "server/animation/baseanimating.h"

void CBaseEntity::SetRenderColorRGB(uint8_t r, uint8_t g, uint8_t b)
{
	uint8_t* channels[3] = {&m_clrRender.r, &m_clrRender.g, &m_clrRender.b};
	const uint8_t values[3] = {r, g, b};
	for (int i = 0; i < 3; ++i)
	{
		if (*channels[i] == values[i])
			continue;
		NetworkStateChanged();
		*channels[i] = values[i];
	}
}

void CBaseAnimating::DarkenRenderColor(int32_t amount, int32_t threshold)
{
	color32 colour = m_clrRender;
	uint8_t* channels[3] = {&colour.r, &colour.g, &colour.b};
	for (uint8_t* channel : channels)
	{
		// 8-bit arithmetic: callers keep the amount within threshold + 1, so no channel wraps.
		if (*channel > threshold)
			*channel = static_cast<uint8_t>(*channel - static_cast<uint8_t>(amount));
	}
	SetRenderColorRGB(colour.r, colour.g, colour.b);
}
