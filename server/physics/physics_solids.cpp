/*
 * Turns one scrape between two surfaces into a sound and into particles. Both functions look up
 * the two surface records by index, give up when either is absent, and then choose by material
 * letter and energy. The sound function only picks the sample and volume, and leaves the playing
 * to the overload that takes a sound name.
 */
#include "server/physics/physics_solids.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "brodel1/math/collision.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"

void PhysFrictionSound(CBaseEntity* entity, IPhysicsObject* object, float energy, int surfaceProps,
					   int surfacePropsHit)
{
	if (!entity || energy < 75.0f || surfaceProps < 0 || !physprops)
		return;
	const surfacedata_t* surface = physprops->GetSurfaceData(surfaceProps);
	const surfacedata_t* hit = physprops->GetSurfaceData(surfacePropsHit);
	if (!surface || !hit || surface->game.material == 'X' || hit->game.material == 'X')
		return;
	uint16_t sound = surface->sounds.scrapeRough;
	// The smooth scrape needs both a sample of its own and a touched surface whose roughness is
	// below this surface's threshold; otherwise the rough one stays.
	if (surface->sounds.scrapeSmooth && hit->audio.roughnessFactor < surface->audio.roughThreshold)
		sound = surface->sounds.scrapeSmooth;
	// Squaring keeps weak scrapes quiet: energy 7750 gives 0.5 and so volume 0.25, while 15500
	// gives 1.
	float volume = energy * (1.0f / 15500.0f);
	PhysFrictionSound(entity, object, physprops->GetString(sound), volume * volume);
}

void PhysFrictionEffect(const Vector& contactPoint, const Vector& velocity, float energy, int surfaceProps,
						int surfacePropsHit)
{
	if (!physprops)
		return;
	Vector direction = -velocity;
	NormalizeVector(direction);
	const surfacedata_t* surface = physprops->GetSurfaceData(surfaceProps);
	const surfacedata_t* hit = physprops->GetSurfaceData(surfacePropsHit);
	if (!surface || !hit)
		return;
	// The two effects are tested separately, so 'M' scraping 'C' at energy 30000 raises dust and
	// sparks.
	if ((hit->game.material == 'C' && energy >= 7840.0f) || (hit->game.material == 'D' && energy >= 2250.0f))
		g_pEffectsInterface->Dust(contactPoint, direction, 1.0f, 16.0f);
	if (energy > 25000.0f && (surface->game.material == 'M' || surface->game.material == 'G') &&
		(hit->game.material == 'C' || hit->game.material == 'M'))
		g_pEffectsInterface->MetalSparks(contactPoint, direction);
}

