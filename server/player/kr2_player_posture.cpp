// The base game's player around its command: the autojump, a barnacle's hold,
// leaving a ladder, the weapon's posture toward what the crosshair rests on,
// the look at the gloves when the suit goes on, and the debug drawings.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/kr2_player.h"
#include "server/weapons/basekrcombatweapon.h"
#include "server/weapons/baseviewmodel.h"
#include "shared/animation/activities.h"
#include "shared/physics/contents.h"

// Turns traces, flags and a timestamp into the player's state. Two probes ahead of a runner decide
// the automatic jump, and a long aim trace decides whether the weapon is lowered or ready.
// HandleInteraction sets and clears the barnacle flag, and CheckBarnacleHold drops it when no
// barnacle claims the player. Weapon_Lower and Weapon_Ready share m_bWeaponLowered, so repeated
// posture updates reach the weapon only on a change. EquipSuit starts the gloves' timer, which
// ends only through later calls of UpdateAdmireGloves.
ConVar sv_autojump("sv_autojump", "0", 0);
ConVar player_showpredictedposition("player_showpredictedposition", "0", 0);
ConVar player_showpredictedposition_timestep("player_showpredictedposition_timestep", "1.0", 0);
ConVar sv_show_crosshair_target("sv_show_crosshair_target", "0", 0);

namespace
{
constexpr int kCollisionGroupPlayer = 5;
constexpr unsigned int kAimMask = 0x46004003;
constexpr float kAutoJumpSpeed = 200.0f;
constexpr float kAutoJumpLift = 250.0f;
constexpr int kOverlayBoundingBox = 0x4;

const char* DispositionText(int disposition)
{
	switch (disposition)
	{
	case D_HT:
		return "Disposition: Hate";
	case D_FR:
		return "Disposition: Fear";
	case D_LI:
		return "Disposition: Like";
	case D_NU:
		return "Disposition: Neutral";
	default:
		return "Disposition: !!!ERROR!!!";
	}
}
} // namespace

void CKR2_Player::DrawPredictedPosition()
{
	const Vector predicted = UTIL_PredictedPosition(this, player_showpredictedposition_timestep.GetFloat());
	DebugOverlay_Box(predicted, AI_HullMins(m_eHull), AI_HullMaxs(m_eHull), 0, 255, 0, 0, 0.01f);
	DebugOverlay_Line(GetAbsOrigin(), predicted, 0, 255, 0, false, 0.01f);
}

void CKR2_Player::AutoJump()
{
	if (!(GetFlags() & FL_ONGROUND) || sv_autojump.GetInt() == 0)
		return;
	Vector direction = GetAbsVelocity();
	// Normalizing returns the old length, so this one call yields both the speed and a unit
	// direction. Any vertical motion counts in both.
	const float speed = NormalizeVector(direction);
	if (speed <= kAutoJumpSpeed)
		return;
	// Running at an edge: the way ahead is clear and there is no floor within 64 units below it.
	const Vector check = WorldSpaceCenter() + direction * 34.0f - Vector(0, 0, 16);
	TraceResult ahead;
	// The tiny hull sweeps 34 units ahead at 16 units under the centre; a wall or a start in
	// something solid ends the attempt.
	UTIL_TraceHull(WorldSpaceCenter() - Vector(0, 0, 16), check, AI_HullMins(HULL_TINY_CENTERED),
				   AI_HullMaxs(HULL_TINY_CENTERED), HITS_PLAYERSOLID, this, kCollisionGroupPlayer, &ahead);
	if (ahead.fraction != 1.0f || ahead.startsolid)
		return;
	TraceResult below;
	// With the centre at (0, 0, 136) and motion along +x, check is (34, 0, 120) and this line ends
	// at z 56. A floor at 100 stops it and there is no jump; a floor at 0 is out of reach and
	// there is one.
	UTIL_TraceLine(check, check - Vector(0, 0, 64), HITS_PLAYERSOLID, nullptr, 0, &below);
	if (below.fraction != 1.0f || below.startsolid)
		return;
	// Read afresh because direction has been normalized. The lift is added, so the horizontal
	// speed stays as it was.
	Vector velocity = GetAbsVelocity();
	velocity.z += kAutoJumpLift;
	SetAbsVelocity(velocity);
}

void CKR2_Player::CheckBarnacleHold()
{
	if (!(m_afPhysicsFlags & PLAYERF_ONBARNACLE))
		return;
	for (CBaseEntity* barnacle = gEntList.FindEntityByClassname(nullptr, "npc_barnacle"); barnacle;
		 barnacle = gEntList.FindEntityByClassname(barnacle, "npc_barnacle"))
	{
		if (barnacle->GetEnemy() == this)
		{
			// The hold is real: the flag stays set, and the motion is stopped again at every call.
			SetAbsVelocity(vec3_origin);
			return;
		}
	}
	Warning("Attached to barnacle?\n");
	// No barnacle has the player as its enemy, for example because it is gone, so the flag is
	// dropped here; otherwise the hold would outlive its holder.
	m_afPhysicsFlags &= ~PLAYERF_ONBARNACLE;
}

bool CKR2_Player::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// Barnacles are the only ones who speak to the player this way; their noticing him does nothing.
	if (interactionType <= 0)
		return false;
	if (interactionType == g_interactionBarnacleRelease)
	{
		m_afPhysicsFlags &= ~PLAYERF_ONBARNACLE;
		SetMoveType(MOVETYPE_WALK);
		return true;
	}
	if (interactionType == g_interactionBarnacleGrab)
	{
		m_afPhysicsFlags |= PLAYERF_ONBARNACLE;
		// Being grabbed ends whatever the use key holds. The move type is left alone here, while a
		// release sets it to walking.
		ClearUseEntity();
		return true;
	}
	return false;
}

void CKR2_Player::SetLadder(CBaseEntity* ladder)
{
	// The same ladder again is no change, so nothing is marked for the network.
	if (m_KR2Local.m_hLadder.Get() == ladder)
		return;
	m_KR2Local.m_hLadder = ladder;
	NetworkStateChanged();
}

void CKR2_Player::ExitLadder()
{
	if (GetMoveType() != MOVETYPE_LADDER)
		return;
	SetMoveType(MOVETYPE_WALK);
	SetMoveCollide(COLLIDEMODE_DEFAULT);
	if (m_KR2Local.m_hLadder.Get())
	{
		m_KR2Local.m_hLadder = nullptr;
		NetworkStateChanged();
	}
}

// --- weapon posture ---------------------------------------------------------------------------------

bool CKR2_Player::Weapon_Lower()
{
	if (m_KR2Local.m_bWeaponLowered)
		return true;
	// The flag changes before the weapon is asked. With no suitable weapon this call answers false
	// but the posture still counts as lowered, and the next call answers true.
	SetLocalData(m_KR2Local.m_bWeaponLowered, true);
	CBaseKRCombatWeapon* weapon = dynamic_cast<CBaseKRCombatWeapon*>(GetActiveWeapon());
	return weapon && weapon->Lower();
}

bool CKR2_Player::Weapon_Ready()
{
	// Already ready counts as success; the weapon is not raised twice.
	if (!m_KR2Local.m_bWeaponLowered)
		return true;
	SetLocalData(m_KR2Local.m_bWeaponLowered, false);
	CBaseKRCombatWeapon* weapon = dynamic_cast<CBaseKRCombatWeapon*>(GetActiveWeapon());
	return weapon && weapon->Raise();
}

bool CKR2_Player::UpdateWeaponPosture()
{
	const Vector aim = GetAutoaimVector(0.0f);
	const Vector start = EyePosition();
	TraceResult trace;
	UTIL_TraceLine(start, start + aim * 16384.0f, kAimMask, this, 0, &trace);
	CBaseEntity* target = TraceHitEntity(trace);
	// Entity 0 is the world, so walls and floors go straight to Weapon_Ready.
	if (target && target->entindex() != 0)
	{
		const int disposition = GetRelationshipDisposition(target);
		if (sv_show_crosshair_target.GetInt() != 0)
			DebugOverlay_EntityText(target->entindex(), 0, DispositionText(disposition), 0.0f, 255, 255, 255, 255);
		if (disposition == D_LI)
		{
			const CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(target);
			// A liked target that is no NPC lowers the weapon at once; a liked NPC does so unless
			// it is in combat.
			if (!npc || npc->GetState() != NPC_STATE_COMBAT)
				return Weapon_Lower();
		}
	}
	return Weapon_Ready();
}

// --- the gloves ---------------------------------------------------------------------------------------

void CKR2_Player::EquipSuit()
{
	BaseClass::EquipSuit();
	CBaseViewModel* viewModel = GetViewModel(0);
	// With a weapon in hand the view model is left to it and no look starts.
	if (!viewModel || GetActiveWeapon())
		return;
	viewModel->SetWeaponModel("models/weapons/v_hands.mdl", nullptr);
	ShowViewModel(true);
	const int sequence = viewModel->SelectWeightedSequence(ACT_VM_IDLE);
	if (sequence < 0)
		return;
	viewModel->PlaySequence(sequence);
	// Stores the moment the look ends: a 1 second idle begun at 50 gives 51.
	m_flAdmireGlovesAnimTime = Now() + viewModel->SequenceDuration(sequence);
}

void CKR2_Player::UpdateAdmireGloves()
{
	CBaseViewModel* viewModel = GetViewModel(0);
	// A weapon now has the view model, so the timer is cancelled but the model is not touched;
	// clearing it would take the weapon off the screen.
	if (!viewModel || viewModel->GetWeapon())
	{
		m_flAdmireGlovesAnimTime = 0.0f;
		return;
	}
	// Zero means that no look is under way.
	if (m_flAdmireGlovesAnimTime == 0.0f)
		return;
	if (m_flAdmireGlovesAnimTime > Now())
	{
		viewModel->SetPlaybackRate(1.0f);
		viewModel->StudioFrameAdvance();
		return;
	}
	m_flAdmireGlovesAnimTime = 0.0f;
	// The time is up: the hands are removed, and the zeroed timer keeps this from running again.
	viewModel->SetWeaponModel(nullptr, nullptr);
}

void CKR2_Player::DrawDebugGeometryOverlays()
{
	BaseClass::DrawDebugGeometryOverlays();
	if (!(m_debugOverlays & kOverlayBoundingBox))
		return;
	// The cylinder shots meet in single player.
	Vector mins = CollisionProp()->OBBMins();
	// Both corners shrink in x and y but not in z: a half-width of 16 is drawn as 11.2 at full
	// height.
	Vector maxs = CollisionProp()->OBBMaxs();
	mins.x *= 0.7f;
	mins.y *= 0.7f;
	maxs.x *= 0.7f;
	maxs.y *= 0.7f;
	DebugOverlay_Box(GetAbsOrigin(), mins, maxs, 255, 0, 0, 100, 0.0f);
}
