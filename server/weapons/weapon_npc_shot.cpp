/*
 * Finds where an operator is aiming and fires a weapon's bullets on the operator's behalf, the
 * direction being handed in by the caller.
 */
#include "server/weapons/weapon_npc_shot.h"

#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "shared/entity/bulletinfo.h"

namespace
{
constexpr float kMaxBulletRange = 56755.84f;
} // namespace

Vector OperatorShootDirection(CBaseCombatCharacter* operatorCharacter, const Vector& src)
{
	// A null operator fails this cast too and would be used below, so callers must pass a real
	// one.
	if (CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(operatorCharacter))
		return npc->GetActualShootTrajectory(src);
	Vector forward;
	operatorCharacter->GetVectors(&forward, nullptr, nullptr);
	return forward;
}

void FireOperatorBullets(CBaseCombatWeapon* weapon, CBaseCombatCharacter* operatorCharacter, const Vector& src,
						 const Vector& dir, int shots, const Vector& spread, int tracerFreq)
{
	BulletFireInfo_t info;
	info.m_iShots = shots;
	info.m_vecSrc = src;
	info.m_vecDirShooting = dir;
	info.m_vecSpread = spread;
	info.m_flDistance = kMaxBulletRange;
	info.m_iAmmoType = weapon->m_iPrimaryAmmoType;
	info.m_iTracerFreq = tracerFreq;
	// The operator fires, not the weapon, which only supplies the ammunition type.
	operatorCharacter->FireBullets(info);
}
