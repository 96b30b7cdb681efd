/*
 * Turns effect requests into text lines in a shared log and draws nothing. The FxPending_
 * functions format their arguments and pass the line to Record, which appends it to the vector
 * that FxStandInLog owns.
 */
#include "client/effects/fx_standins.h"

#include <cstdio>

namespace
{
std::string Fmt(const Vector& v)
{
	char text[96];
	std::snprintf(text, sizeof(text), "(%g %g %g)", v.x, v.y, v.z);
	return text;
}

void Record(const std::string& line) { FxStandInLog().push_back(line); }
} // namespace

std::vector<std::string>& FxStandInLog()
{
	// Built on first use, so it is ready whenever the first effect arrives. Callers get the vector
	// itself and may clear it.
	static std::vector<std::string> log;
	return log;
}

void FxPending_Dust(const Vector& origin, const Vector& direction, float size, float speed)
{
	char text[64];
	std::snprintf(text, sizeof(text), " size=%g speed=%g", size, speed);
	Record("FX_Dust " + Fmt(origin) + " dir=" + Fmt(direction) + text);
}

void FxPending_MuzzleEffect(const Vector& origin, const QAngle&, float scale, int, const unsigned char*, bool)
{
	// std::to_string writes six decimals: a scale of 1 reads 1.000000 here, but 1 in the %g
	// fields.
	Record("FX_MuzzleEffect " + Fmt(origin) + " scale=" + std::to_string(scale));
}

void FxPending_GunshipMuzzleEffect(const Vector& origin, const QAngle&, float scale, int, const unsigned char*)
{
	Record("FX_GunshipMuzzleEffect " + Fmt(origin) + " scale=" + std::to_string(scale));
}

void FxPending_BlueSparkMuzzleEffect(const Vector& origin, const QAngle&, float scale, int, const unsigned char*)
{
	Record("FX_BlueSparkMuzzleEffect " + Fmt(origin) + " scale=" + std::to_string(scale));
}

void FxPending_RicochetSound(const Vector& position) { Record("FX_RicochetSound " + Fmt(position)); }
