#include "client/effects/effects.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "client/effects/clienteffectdispatch.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/effect_data.h"

namespace
{
CTempEnts g_TempEnts;
} // namespace

CTempEnts* tempents = &g_TempEnts;

std::vector<std::string>& TempEntsLog()
{
	static std::vector<std::string> log;
	return log;
}

namespace
{
void Record(const char* format, ...) QV_PRINTF(1, 2);
void Record(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	AppendPendingLine(TempEntsLog(), "CLIENT: tempent ", format, args);
	va_end(args);
}

// Three values in tenths, a zero never signed.
std::string Tenths(float x, float y, float z)
{
	char text[96];
	snprintf(text, sizeof(text), "%.1f %.1f %.1f", x + 0.0f, y + 0.0f, z + 0.0f);
	return text;
}
std::string Tenths(const Vector& v) { return Tenths(v.x, v.y, v.z); }
std::string Tenths(const QAngle& a) { return Tenths(a.x, a.y, a.z); }
} // namespace

void CTempEnts::MuzzleFlash(const Vector& origin, const QAngle& angles, int type, int viewValue, bool firstPerson)
{
	// Types beyond the flashes there are make nothing.
	if (type < 0 || type > 5)
		return;
	Record("muzzleflash type=%d at %s angles %s view=%d %s", type, Tenths(origin).c_str(), Tenths(angles).c_str(),
		   viewValue, firstPerson ? "first-person" : "third-person");
}

void CTempEnts::MuzzleFlashAttached(int type, int entityIndex, int attachment, bool firstPerson)
{
	Record("muzzleflash type=%d ent=%d attachment=%d %s", type, entityIndex, attachment,
		   firstPerson ? "first-person" : "third-person");
}

void CTempEnts::EjectBrass(const Vector& position, const QAngle& gunAngles, const QAngle& shellAngles, int shellType)
{
	Record("shell type=%d at %s gun %s shell %s", shellType, Tenths(position).c_str(), Tenths(gunAngles).c_str(),
		   Tenths(shellAngles).c_str());
}

void TempEntDecal(const Vector& position, const Vector& start, int entityIndex, int hitbox, int decalIndex)
{
	Record("decal %d ent=%d hitbox=%d at %s from %s", decalIndex, entityIndex, hitbox, Tenths(position).c_str(),
		   Tenths(start).c_str());
}

void DispatchEffect(const char* name, const CEffectData& data)
{
	Record("effect %s ent=%d attachment=%d at %s", name ? name : "", data.m_nEntIndex, data.m_nAttachmentIndex,
		   Tenths(data.m_vOrigin).c_str());
	DispatchEffectToCallback(name, data);
}

void GetWaterLighting(const Vector& point, Vector& colour, float& luminosity)
{
	float light[3] = {0.0f, 0.0f, 0.0f};
	if (engine)
		engine->GetLightForPoint(point, true, light);
	colour = Vector(0.75f + light[0] * 0.25f, 0.75f + light[1] * 0.25f, 0.75f + light[2] * 0.25f);
	// The light's brightness as the eye weighs the three colours.
	const float brightness = light[0] * 0.299f + light[1] * 0.587f + light[2] * 0.114f;
	luminosity = std::min(std::max(brightness * 4.0f, 0.25f), 1.0f);
}
