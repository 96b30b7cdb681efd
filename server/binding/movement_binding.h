#pragma once
// The server's side of the shared movement code: its player, entities, traces
// and game rules under the names the movement calls, and its own rules.
#include "shared/movement/movement_rules.h"
#include "shared/movement/movement_types.h"

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/effects/player_surface_trigger.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/world/ladders.h"

using CMoveViewVectors = ViewVectors;
inline float MoveCurTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float MoveFrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
inline const CMoveViewVectors* GameRulesViewVectors() { return g_gameRules ? g_gameRules->GetViewVectors() : nullptr; }
inline CHandleBase EntityHandle(const CMoveEntity* entity) { return HandleOfEntity(entity); }
inline bool IsFloatingGround(CMoveEntity* entity) { return entity && entity->IsFloating(); }
inline bool IsHeldByPlayer(CMoveEntity* entity)
{
	IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
	return physics && (physics->GetGameFlags() & 0x4);
}
inline bool MovePlayerInVehicle(CMovePlayer* player) { return player->IsInAVehicle(); }
// The view's punch and roll follow a player who is not dead.
inline bool MovePlayerViewIsAlive(CMovePlayer* player) { return !player->pl.deadflag; }
// The map's surface triggers hear of every new ground material.
inline void ReportGroundMaterial(CMovePlayer* player, char material)
{
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, material);
}

// Useable ladders and the base game's player, as the ladder movement sees them.
inline CMoveKR2Player* MoveKR2Player(CMovePlayer* player) { return dynamic_cast<CKR2_Player*>(player); }
inline int MoveLadderCount() { return CFuncLadder::GetLadderCount(); }
inline CMoveLadder* MoveLadderAt(int index) { return CFuncLadder::GetLadder(index); }
inline CMoveLadder* MoveLadderFromHandle(const CMoveHandle& handle) { return dynamic_cast<CFuncLadder*>(handle.Get()); }
inline CMoveEntity* MoveLadderEntity(CMoveLadder* ladder) { return ladder; }
inline Vector MoveLadderTop(const CMoveLadder* ladder) { return ladder->GetTopPosition(); }
inline Vector MoveLadderBottom(const CMoveLadder* ladder) { return ladder->GetBottomPosition(); }
inline bool MoveLadderEnabled(const CMoveLadder* ladder) { return ladder->IsEnabled(); }
inline bool MoveLadderIsFake(const CMoveLadder* ladder) { return ladder->IsFakeLadder(); }
inline void MoveLadderGotOn(CMoveLadder* ladder, CMovePlayer* player) { ladder->PlayerGotOn(player); }
inline void MoveLadderGotOff(CMoveLadder* ladder, CMovePlayer* player) { ladder->PlayerGotOff(player); }
inline int MoveLadderDismountCount(const CMoveLadder* ladder) { return ladder->GetDismountCount(); }
inline CMoveEntity* MoveLadderDismountAt(const CMoveLadder* ladder, int index) { return ladder->GetDismount(index); }
inline void SetPlayerLadder(CMoveKR2Player* player, CMoveLadder* ladder) { player->SetLadder(ladder); }
inline void ClearUseDenySound(CMoveKR2Player* player) { player->ClearUseDenySound(); }
inline CMoveHandle MoveHandleOf(CMoveEntity* entity) { return CMoveHandle(entity); }
inline CMoveEntity* MoveEntityFromHandle(const CMoveHandle& handle) { return handle.Get(); }
inline void SetMoveCollideDefault(CMovePlayer* player) { player->SetMoveCollide(COLLIDEMODE_DEFAULT); }
inline void SetMoveSolidType(CMovePlayer* player, int solid) { player->SetSolid(solid); }
// The invisible box that holds a slide's goal, owned by the player so his own traces
// pass it; valid tells whether his hull fits there.
inline CMoveEntity* ReservePlayerSpot(CMovePlayer* owner, const Vector& goal, const Vector& mins, const Vector& maxs,
									  bool& valid)
{
	return CReservePlayerSpot::ReserveSpot(owner, goal, mins, maxs, valid);
}
inline void RemoveReservedSpot(CMoveEntity* spot) { UTIL_Remove(spot); }

constexpr MovementLibraryRules kMovementRules = {"server", 1,     0,     303.0f, 526.5f, true,  true,
												 false,    false, true,  false,  36.0f, false, true};
