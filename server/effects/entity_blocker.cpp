/*
 * Places solid boxes in the world for game code and for a console command. CreateBlocker makes the
 * entity first, then gives it its box, then a static physics object if asked. The command sweeps a
 * player-sized hull down to a resting place and hands that place to CreateBlocker.
 */
#include "server/effects/entity_blocker.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(entity_blocker, CEntityBlocker);

CEntityBlocker* CEntityBlocker::CreateBlocker(const Vector& origin, const Vector& mins, const Vector& maxs,
											  CBaseEntity* owner, bool blockPhysics)
{
	auto* blocker = dynamic_cast<CEntityBlocker*>(CBaseEntity::Create("entity_blocker", origin, vec3_angle, owner));
	if (!blocker)
		return nullptr;
	UTIL_SetSize(blocker, mins, maxs);
	// The physics object is built from the entity's box, so the size has to be set before this.
	if (blockPhysics)
		blocker->VPhysicsInitStatic();
	return blocker;
}

void CEntityBlocker::Spawn()
{
	SetSolid(SHAPE_BBOX);
	// Rays go through TestCollision, which never reports a hit.
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST);
}

namespace
{
// Drops a blocker on the floor 256 units in front of the player, the size of a standing player.
void CC_TestEntityBlocker()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !g_gameRules)
		return;
	const ViewVectors* hull = g_gameRules->GetViewVectors();
	Vector forward;
	player->EyeVectors(&forward);
	// The view direction keeps its pitch: looking 60 degrees down puts the point 128 units ahead
	// and about 222 lower.
	const Vector point = player->GetAbsOrigin() + forward * 256.0f;
	TraceResult trace;
	UTIL_TraceHull(point + Vector(0, 0, 256), point - Vector(0, 0, 256), hull->m_vHullMin, hull->m_vHullMax, 0x200400B,
				   player, 0, &trace);
	// A hull that begins inside something solid has no usable resting place, so nothing is made.
	if (trace.allsolid || trace.startsolid)
		return;
	CEntityBlocker::CreateBlocker(trace.endpos, hull->m_vHullMin, hull->m_vHullMax, nullptr, true);
	DebugOverlay_Box(trace.endpos, hull->m_vHullMin, hull->m_vHullMax, 0, 255, 0, 64, 1000.0f);
}
ConCommand test_entity_blocker("test_entity_blocker", CC_TestEntityBlocker,
							   "Test command that drops an entity blocker out in front of the player.", 0x4000);
} // namespace
