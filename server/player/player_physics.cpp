// The player's physics shadow: the boxes physics objects feel and push, and the
// reconciliation of where the movement put the player with where physics did.
#include "server/player/player.h"

void CBasePlayer::InitVCollision() { VPhysicsDestroyObject(); }

void CBasePlayer::VPhysicsDestroyObject() { BaseClass::VPhysicsDestroyObject(); }

void CBasePlayer::UpdateVPhysicsPosition(const Vector&, const Vector&, float) {}

void CBasePlayer::VPhysicsUpdate(IPhysicsObject* physics)
{
	const float scale = m_impactEnergyScale;
	m_impactEnergyScale *= 0.125f;
	BaseClass::VPhysicsUpdate(physics);
	m_impactEnergyScale = scale;
}

void CBasePlayer::VPhysicsShadowUpdate(IPhysicsObject*) {}

void CBasePlayer::Touch(CBaseEntity* other) { BaseClass::Touch(other); }

void CBasePlayer::SetVCollisionState(int state) { m_nShadowCollisionState = state; }

void CBasePlayer::PostThinkVPhysics() {}
