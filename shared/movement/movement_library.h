#pragma once
// For the movement's own sources: the library's player and entity classes,
// its traces, game rules and move helper under the names the movement calls,
// and the few rules in which the two libraries deliberately differ.
#include "shared/imovehelper.h"
#include "shared/movement_types.h"

// Where the client's and the server's movement rules part.
struct MovementLibraryRules
{
	const char* name;    // in the stuck message
	int libraryNumber;   // in the bad move-type message: 0 client, 1 server
	int stuckTimeColumn; // the library's column of the per-player nudge times
	// Landings: from this fall speed a step sound and a view punch, above the safe one damage.
	float fallPunchThreshold;
	float safeFallSpeed;
	// A landing on something floating counts as a soft one.
	bool floatingGroundLandsSoftly;
	// A player slowed by the game (m_bSlowMovement) cannot jump.
	bool slowMovementRefusesJump;
	// A player stuck in the world tries the whole offset table at once.
	bool stuckWalksTableOnWorld;
	// The order of the eight small corner nudges: x or z varies slowest.
	bool stuckCornersXOutermost;
};

#if defined(QV_CLIENT_DLL)
#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/movement_client.h"
#include "platform/engine/engine_client.h"
#include "shared/contents.h"
#include "shared/player_consts.h"
#include "shared/usercmd.h"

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

constexpr MovementLibraryRules kMovementRules = {"client", 0, 1, 350.0f, 580.0f, false, false, true, true};
#else
#include "platform/engine/physics_engine.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

using CMoveViewVectors = ViewVectors;
inline const CMoveViewVectors* GameRulesViewVectors()
{
	return g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
}
inline CHandleBase EntityHandle(const CMoveEntity* entity) { return HandleOfEntity(entity); }
inline bool IsFloatingGround(CMoveEntity* entity) { return entity && entity->IsFloating(); }
inline bool IsHeldByPlayer(CMoveEntity* entity)
{
	IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
	return physics && (physics->GetGameFlags() & 0x4);
}

constexpr MovementLibraryRules kMovementRules = {"server", 1, 0, 303.0f, 526.5f, true, true, false, false};
#endif
