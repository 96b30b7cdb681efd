/*
 * Sends named effects to the temporary-entity system, keeps a text log of such requests and works
 * out how light tints water. A dispatch is logged first and then sent through a filter built from
 * the effect's origin, so the log holds requests that may never be shown. The log is one object,
 * made at its first use and shared by its callers.
 */
#include "client/effects/effects.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_tempentssystem.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/effect_data.h"

CBoundedLog& TempEntsLog()
{
	static CBoundedLog log;
	return log;
}

void RecordTempEnt(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	AppendPendingLine(TempEntsLog(), "CLIENT: tempent ", format, args);
	va_end(args);
}

namespace
{
std::string Tenths(float x, float y, float z)
{
	char text[96];
	// Adding 0.0f turns an exact negative zero into a positive one, which prints without a sign.
	snprintf(text, sizeof(text), "%.1f %.1f %.1f", x + 0.0f, y + 0.0f, z + 0.0f);
	return text;
}
} // namespace

std::string TempEntTenths(const Vector& v) { return Tenths(v.x, v.y, v.z); }

void DispatchEffect(const char* name, const CEffectData& data)
{
	RecordTempEnt("effect %s ent=%d attachment=%d at %s", name ? name : "", data.m_nEntIndex, data.m_nAttachmentIndex,
		   TempEntTenths(data.m_vOrigin).c_str());
	CPASFilter filter(data.m_vOrigin);
	g_pTempEntsSystem->DispatchEffect(filter, 0.0f, data.m_vOrigin, name, data);
}

void GetWaterLighting(const Vector& point, Vector& colour, float& luminosity)
{
	// Without an engine the light stays black, which gives a colour of 0.75 throughout and a
	// luminosity of 0.25.
	float light[3] = {0.0f, 0.0f, 0.0f};
	if (engine)
		engine->GetLightForPoint(point, true, light);
	colour = Vector(0.75f + light[0] * 0.25f, 0.75f + light[1] * 0.25f, 0.75f + light[2] * 0.25f);
	// The light's brightness as the eye weighs the three colours.
	const float brightness = light[0] * 0.299f + light[1] * 0.587f + light[2] * 0.114f;
	// A brightness of 0.05 gives 0.2, raised to 0.25; 0.1 gives 0.4; from 0.25 upwards the result
	// is 1.
	luminosity = std::min(std::max(brightness * 4.0f, 0.25f), 1.0f);
}
