#pragma once
// The client's side of the shared movement code: its player, entities, traces
// and game rules under the names the movement calls, and its own rules.
#include "shared/movement/movement_rules.h"
#include "shared/movement/movement_types.h"

#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/c_func_ladder.h"
#include "client/player/c_baseplayer.h"
#include "client/player/movement_client.h"
#include "platform/engine/engine_client.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/player_consts.h"
#include "shared/physics/contents.h"

using CMoveViewVectors = PlayerViewVectors;
inline float MoveCurTime() { return ClientCurTime(); }
inline float MoveFrameTime() { return ClientFrameTime(); }
inline const CMoveViewVectors* GameRulesViewVectors()
{
	C_GameRules* rules = GameRules();
	return rules ? rules->GetViewVectors() : nullptr;
}
inline CHandleBase EntityHandle(const CMoveEntity* entity) { return entity ? entity->GetRefEHandle() : CHandleBase(); }
// The client neither floats entities nor lets the player hold them.
inline bool IsFloatingGround(CMoveEntity*) { return false; }
inline bool IsHeldByPlayer(CMoveEntity*) { return false; }
inline bool MovePlayerInVehicle(CMovePlayer* player) { return player->m_hVehicle.IsValid(); }
// The view's punch and roll follow a player who has health.
inline bool MovePlayerViewIsAlive(CMovePlayer* player) { return player->m_iHealth > 0; }
// Ground materials concern the server's map triggers only.
inline void ReportGroundMaterial(CMovePlayer*, char) {}

// The base game's player as the ladder movement sees it.
inline CMoveKR2Player* MoveKR2Player(CMovePlayer* player) { return dynamic_cast<C_BaseKRPlayer*>(player); }
inline void SetPlayerLadder(CMoveKR2Player* player, CMoveEntity* ladder) { player->m_KR2Local.m_hLadder = EntityHandle(ladder); }
// The use key's deny sound is the server's.
inline void ClearUseDenySound(CMoveKR2Player*) {}
inline CMoveHandle MoveHandleOf(CMoveEntity* entity) { return EntityHandle(entity); }
inline CMoveEntity* MoveEntityFromHandle(const CMoveHandle& handle) { return ClientEntityFromHandle(handle); }
inline void SetMoveCollideDefault(CMovePlayer* player) { player->SetMoveType(player->GetMoveType(), 0); }
inline void SetMoveSolidType(CMovePlayer* player, int solid) { player->SetSolid(solid); }
// The slide's goal is held by the server's box; the client's slide always starts.
inline CMoveEntity* ReservePlayerSpot(CMovePlayer*, const Vector&, const Vector&, const Vector&, bool& valid)
{
	valid = true;
	return nullptr;
}
inline void RemoveReservedSpot(CMoveEntity*) {}

// Ladders arrive from the server; their dismount points and outputs stay the server's.
inline int MoveLadderCount() { return C_FuncLadder::LadderCount(); }
inline CMoveLadder* MoveLadderAt(int index) { return C_FuncLadder::LadderAt(index); }
inline CMoveLadder* MoveLadderFromHandle(const CMoveHandle& handle)
{
	return dynamic_cast<C_FuncLadder*>(ClientEntityFromHandle(handle));
}
inline CMoveEntity* MoveLadderEntity(CMoveLadder* ladder) { return ladder; }
inline Vector MoveLadderTop(const CMoveLadder* ladder) { return ladder->TopMountPoint(); }
inline Vector MoveLadderBottom(const CMoveLadder* ladder) { return ladder->BottomMountPoint(); }
// A fake ladder is never climbed on the client; only the server reports the attempt.
inline bool MoveLadderEnabled(const CMoveLadder* ladder) { return !ladder->IsFake(); }
inline bool MoveLadderIsFake(const CMoveLadder* ladder) { return ladder->IsFake(); }
inline void MoveLadderGotOn(CMoveLadder*, CMovePlayer*) {}
inline void MoveLadderGotOff(CMoveLadder*, CMovePlayer*) {}
inline int MoveLadderDismountCount(const CMoveLadder* ladder) { return ladder->DismountCount(); }
inline CMoveEntity* MoveLadderDismountAt(const CMoveLadder* ladder, int index) { return ladder->DismountAt(index); }

// The client's player lets go of a ladder 36 units from its line; its step keeps out of solid.
constexpr MovementLibraryRules kMovementRules = {"client", 0,    1,     350.0f, 580.0f,        false, false,
												 true,     true, false, true,   36.0f * 36.0f, true,  false};
