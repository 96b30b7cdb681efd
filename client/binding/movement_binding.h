#pragma once
// The client's side of the shared movement code: its player, entities, traces
// and game rules under the names the movement calls, and its own rules.
#include "shared/movement/movement_rules.h"
#include "shared/movement/movement_types.h"

#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/movement_client.h"
#include "platform/engine/engine_client.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/player_consts.h"
#include "shared/physics/contents.h"

using CMoveViewVectors = CViewVectors;
inline const CMoveViewVectors* GameRulesViewVectors()
{
	C_GameRules* rules = GameRules();
	return rules ? rules->GetViewVectors() : nullptr;
}
inline CHandleBase EntityHandle(const CMoveEntity* entity) { return entity ? entity->GetRefEHandle() : CHandleBase(); }
// The client neither floats entities nor lets the player hold them.
inline bool IsFloatingGround(CMoveEntity*) { return false; }
inline bool IsHeldByPlayer(CMoveEntity*) { return false; }
// Ground materials concern the server's map triggers only.
inline void ReportGroundMaterial(CMovePlayer*, char) {}

constexpr MovementLibraryRules kMovementRules = {"client", 0, 1, 350.0f, 580.0f, false, false, true, true};
