#pragma once
// The server's side of the shared movement code: its player, entities, traces
// and game rules under the names the movement calls, and its own rules.
#include "shared/movement/movement_rules.h"
#include "shared/movement/movement_types.h"

#include "platform/engine/physics_engine.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/effects/player_surface_trigger.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

using CMoveViewVectors = ViewVectors;
inline const CMoveViewVectors* GameRulesViewVectors() { return g_gameRules ? g_gameRules->GetViewVectors() : nullptr; }
inline CHandleBase EntityHandle(const CMoveEntity* entity) { return HandleOfEntity(entity); }
inline bool IsFloatingGround(CMoveEntity* entity) { return entity && entity->IsFloating(); }
inline bool IsHeldByPlayer(CMoveEntity* entity)
{
	IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
	return physics && (physics->GetGameFlags() & 0x4);
}
// The map's surface triggers hear of every new ground material.
inline void ReportGroundMaterial(CMovePlayer* player, char material)
{
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, material);
}

constexpr MovementLibraryRules kMovementRules = {"server", 1, 0, 303.0f, 526.5f, true, true, false, false};
