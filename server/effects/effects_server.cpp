// The server's effects interface: each effect is one temporary entity sent to
// the players who see it, after the same prediction rule as the temporary-entity
// system, applied with this object's own host (which stays set while the
// temporary-entity system's alone is lifted).
#include "brodel1/interface/interface.h"
#include "platform/engine/globalvars.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"

namespace
{
// Turns each call on the effects interface into one temporary entity. An effect method builds a
// recipient filter, with everyone for a beam and the players whose visible set holds the position
// for the others. SuppressEvent then takes the predicting host out of that filter, and the effect
// goes to g_pTempEntsSystem with no delay if somebody is left. Because SuppressEvent edits the
// filter it is given, it must run before the filter is passed on.
class CEffectsServer final : public IEffects
{
public:
	void Beam(const Vector& start, const Vector& end, int modelIndex, int haloIndex, unsigned char frameStart,
			  unsigned char frameRate, float life, unsigned char width, unsigned char endWidth,
			  unsigned char fadeLength, unsigned char noise, unsigned char red, unsigned char green,
			  unsigned char blue, unsigned char brightness, unsigned char speed) override
	{
		// A beam spans two points, so it goes to everyone instead of being tested for visibility
		// at one end.
		CBroadcastRecipientFilter filter;
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->BeamPoints(filter, 0.0f, &start, &end, modelIndex, haloIndex, frameStart, frameRate,
										  life, width, endWidth, fadeLength, noise, red, green, blue, brightness,
										  speed);
	}
	void Smoke(const Vector& origin, int modelIndex, float scale, float frameRate) override
	{
		CPVSFilter filter(origin);
		// The scale is sent as a tenth, so 10 goes out as 1.0, and the frame rate loses its
		// fraction, so 9.9 goes out as 9.
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->Smoke(filter, 0.0f, &origin, modelIndex, scale * 0.1f, static_cast<int>(frameRate));
	}
	void Sparks(const Vector& position, int magnitude, int trailLength, const Vector* direction) override
	{
		CPVSFilter filter(position);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->Sparks(filter, 0.0f, &position, magnitude, trailLength, direction);
	}
	void Dust(const Vector& position, const Vector& direction, float size, float speed) override
	{
		CPVSFilter filter(position);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->Dust(filter, 0.0f, position, direction, size, speed);
	}
	void MuzzleFlash(const Vector& origin, const QAngle& angles, float scale, int type) override
	{
		CPVSFilter filter(origin);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->MuzzleFlash(filter, 0.0f, origin, angles, scale, type);
	}
	void MetalSparks(const Vector& position, const Vector& direction) override
	{
		CPVSFilter filter(position);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->MetalSparks(filter, 0.0f, &position, &direction);
	}
	void EnergySplash(const Vector& position, const Vector& direction, bool explosive) override
	{
		CPVSFilter filter(position);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->EnergySplash(filter, 0.0f, &position, &direction, explosive);
	}
	void Ricochet(const Vector& position, const Vector& direction) override
	{
		CPVSFilter filter(position);
		if (!SuppressEvent(filter))
			g_pTempEntsSystem->ArmorRicochet(filter, 0.0f, &position, &direction);
	}
	// Gives 0 while the globals pointer is still null.
	float Time() override { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
	bool IsServer() override { return true; }

private:
	// True when nobody is left once this object's host is dropped.
	bool SuppressEvent(CRecipientFilter& filter) { return !FilterOutPredictingHost(filter, GetSuppressHost()); }
};

// The pointer and the named interface below both lead to this one object, so a host set through
// either applies to calls made through the other.
CEffectsServer g_EffectsServer;
} // namespace

IEffects* g_pEffectsInterface = &g_EffectsServer;
QV_INTERFACE_GLOBAL(CEffectsServer, IEffects, QV_VERSION_EFFECTS, g_EffectsServer);
