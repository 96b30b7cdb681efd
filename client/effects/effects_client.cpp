// The client's effects interface: shared game code asks for an effect and the
// client shows it at once, unless prediction holds it back (a command run
// again, or anything pushed) or the local player would not get it.
#include "brodel1/interface/interface.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/fx_smoke.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/fx_dust.h"
#include "client/effects/fx_muzzleflash.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/irecipientfilter.h"
#include "platform/engine/random.h"
#include "shared/effects/ieffects.h"

namespace
{
class CEffectsClient final : public IEffects
{
public:
	void Beam(const Vector&, const Vector&, int, int, unsigned char, unsigned char, float, unsigned char,
			  unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
			  unsigned char) override
	{
	}

	void Smoke(const Vector& origin, int, float scale, float) override
	{
		if (SuppressEffectAt(origin))
			return;
		const unsigned char grey = static_cast<unsigned char>(enginerandom->RandomInt(20, 35));
		const unsigned char color[4] = {grey, grey, grey, grey};
		// The angles of straight up.
		FX_Smoke(origin, QAngle(-90.0f, 0.0f, 0.0f), scale * 0.1f, 4, color, 255);
	}

	void Sparks(const Vector& position, int magnitude, int trailLength, const Vector* direction) override
	{
		if (!SuppressEffectAt(position))
			FX_ElectricSpark(position, magnitude, trailLength, direction);
	}

	void Dust(const Vector& position, const Vector& direction, float size, float speed) override
	{
		if (!SuppressEffectAt(position))
			FX_Dust(position, direction, size, speed);
	}

	void MuzzleFlash(const Vector& origin, const QAngle& angles, float scale, int type) override
	{
		if (SuppressEffectAt(origin))
			return;
		switch (type)
		{
		case 1:
			FX_MuzzleEffect(origin, angles, scale, 0, nullptr, false);
			break;
		case 2:
			FX_GunshipMuzzleEffect(origin, angles, scale, 0, nullptr);
			break;
		case 4:
			FX_BlueSparkMuzzleEffect(origin, angles, scale, 0, nullptr);
			break;
		default:
			Msg("No case for Muzzleflash type: %d\n", type);
			break;
		}
	}

	void MetalSparks(const Vector& position, const Vector& direction) override
	{
		if (!SuppressEffectAt(position))
			FX_MetalSpark(position, direction, direction, 1);
	}

	void EnergySplash(const Vector& position, const Vector& direction, bool explosive) override
	{
		if (!SuppressEffectAt(position))
			FX_EnergySplash(position, direction, explosive);
	}

	// Not held back by the filter or the prediction: a ricochet shows wherever it is asked for.
	void Ricochet(const Vector& position, const Vector& direction) override
	{
		FX_MetalSpark(position, direction, direction, 1);
		FX_RicochetSound(position);
	}

	float Time() override { return g_engineGlobals->curtime; }
	bool IsServer() override { return false; }

private:
	bool SuppressEffectAt(const Vector& position) const
	{
		CPVSFilter filter(position);
		return SuppressTempEnt(filter);
	}
};

CEffectsClient g_EffectsClient;
} // namespace

QV_INTERFACE_GLOBAL(CEffectsClient, IEffects, QV_VERSION_EFFECTS, g_EffectsClient);

IEffects* g_pEffects = &g_EffectsClient;
