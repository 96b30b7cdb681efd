// The base game's player and the two carries: the use key's and the gravity weapon's.
#include "server/animation/basecombatweapon.h"
#include "server/player/kr2_player.h"
#include "server/player/player_pickup.h"
#include "server/weapons/physcannon_state.h"

// Carrying has two holders, the entity in m_hUseEntity and the active weapon. Picking up goes
// through the first, a forced drop ends both, and the mass query asks the use entity first and
// falls back to the weapon.
void CKR2_Player::PickupObject(CBaseEntity* object, bool limitMassAndSize)
{
	if (!object || object == GetGroundEntity())
		return;
	if (limitMassAndSize && !CanPickupObject(object, 35.0f, 128.0f))
		return;
	if (object->HasNPCStandingOn())
		return;
	PlayerPickupObject(this, object);
}

void CKR2_Player::ForceDropOfCarriedPhysObjects(CBaseEntity* entity)
{
	// Both holders are told, so the caller need not know which has the entity.
	ClearUseEntity();
	PhysCannonForceDrop(GetActiveWeapon(), entity);
}

float CKR2_Player::GetHeldObjectMass(IPhysicsObject* object)
{
	if (IsPlayerPickupController(m_hUseEntity.Get()))
		return PlayerPickupControllerSavedMass(m_hUseEntity.Get(), object);
	return PhysCannonSavedMass(GetActiveWeapon(), object);
}

bool CKR2_Player::IsHoldingEntity(CBaseEntity* entity) { return PlayerPickupControllerHolds(m_hUseEntity.Get(), entity); }
