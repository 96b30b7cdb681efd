// A weapon in an NPC's hand: the range and line-of-fire conditions the AI asks
// of it, its spread by proficiency, bursts and rests, and its animation while
// the NPC operates it.
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/relationships.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/animation/studio_queries.h"

extern ConVar ai_debug_shoot_positions;

namespace
{
constexpr unsigned int kMaskShot = 0x4600400B;
constexpr int kCollisionGroupNPC = 6;
} // namespace

int CBaseCombatWeapon::WeaponRangeAttack1Condition(float dot, float distance)
{
	// The order of the checks is their priority, since one condition is returned: lack of
	// ammunition hides a bad distance, and a bad distance hides a bad facing. Distances exactly at
	// either limit are accepted, and a dot of 0.5 allows up to 60 degrees off.
	if (UsesPrimaryAmmo() && !HasPrimaryAmmo())
		return COND_NO_PRIMARY_AMMO;
	if (distance < m_fMinRange1)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > m_fMaxRange1)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

bool CBaseCombatWeapon::WeaponLOSCondition(const Vector& ownerPosition, const Vector& targetPosition,
										   bool setConditions)
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner)
		return false;
	// The owner need not be standing at the given position: the present offset from its origin to
	// its shooting point is carried over, so the AI can ask about places it might move to.
	const Vector muzzle = ownerPosition + (owner->Weapon_ShootPosition() - owner->GetAbsOrigin());
	TraceResult trace;
	UTIL_TraceLine(muzzle, targetPosition, kMaskShot, owner, kCollisionGroupNPC, &trace);
	if (trace.fraction < 1.0f)
	{
		CBaseEntity* hit = TraceHitEntity(trace);
		// A hit on the vehicle an enemy player rides, or on what moves with it, is a hit on the enemy.
		if (hit != owner->GetEnemy() && !HitsRiddenVehicle(owner->GetEnemy(), hit, true))
		{
			// Left null when the caller only wants the answer, so the tests below then set no
			// condition.
			CAI_BaseNPC* npc = setConditions ? dynamic_cast<CAI_BaseNPC*>(owner) : nullptr;
			CBaseCombatCharacter* character = hit ? hit->GetCombatCharacter() : nullptr;
			// A vehicle is judged by its driver. One without a driver leaves no character and
			// therefore blocks the line like a wall.
			if (IServerVehicle* vehicle = hit ? hit->GetServerVehicle() : nullptr)
				character = vehicle->GetPassenger(VEHICLE_ROLE_DRIVER);
			if (!character)
			{
				if (npc)
				{
					npc->SetCondition(COND_WEAPON_SIGHT_OCCLUDED);
					npc->SetEnemyOccluder(hit);
				}
				return false;
			}
			// A character the owner hates is a target too: shooting through it is fine.
			if (owner->GetRelationshipDisposition(character) != D_HT)
			{
				if (npc)
					npc->SetCondition(COND_WEAPON_BLOCKED_BY_FRIEND);
				return false;
			}
		}
	}
	if (ai_debug_shoot_positions.GetBool())
		DebugOverlay_Line(muzzle, targetPosition, 0, 255, 0, false, 1.0f);
	return true;
}

const ProficiencySpread* CBaseCombatWeapon::GetProficiencyValues()
{
	// One entry for each proficiency level, so an override must supply as many. All are equal
	// here, so by default skill makes no difference to the spread.
	static const ProficiencySpread kPlain[WEAPON_PROFICIENCY_PERFECT + 1] = {
		{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
	return kPlain;
}

// Both ends are included, so equal limits give a burst of fixed length.
int CBaseCombatWeapon::GetRandomBurst() { return enginerandom->RandomInt(GetMinBurst(), GetMaxBurst()); }

void CBaseCombatWeapon::Operator_FrameUpdate(CBaseCombatCharacter* operatorCharacter)
{
	StudioFrameAdvance();
	// At the end of a loop a sequence is drawn again for the same activity, so variants can take
	// turns. If none is found the current one goes on.
	if (IsSequenceFinished() && m_bSequenceLoops)
	{
		const int sequence = SelectWeightedSequence(m_Activity);
		if (sequence >= 0)
			ResetSequence(sequence);
	}
	DispatchAnimEvents(operatorCharacter);
	if (GetPlayerOwner())
	{
		if (CBaseViewModel* viewModel = GetPlayerOwner()->GetViewModel(0))
		{
			viewModel->StudioFrameAdvance();
			// The view model's events are sent to the weapon, whose HandleAnimEvent passes them on
			// with the player as operator. The weapon's own events above go to the operator
			// directly.
			viewModel->DispatchAnimEvents(this);
		}
	}
}

void CBaseCombatWeapon::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	// Reached when no override has dealt with the event; it only reports, and copes with a missing
	// event, operator or class name.
	DevWarning(2, "Unhandled animation event %d from %s --> %s\n", event ? event->event : 0,
			   operatorCharacter ? operatorCharacter->GetClassname() : "", GetClassname() ? GetClassname() : "");
}

void CBaseCombatWeapon::HandleAnimEvent(animevent_t* event)
{
	// Without a player owner the event is dropped.
	if (CBasePlayer* player = GetPlayerOwner())
		Operator_HandleAnimEvent(event, player);
}
