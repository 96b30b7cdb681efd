/*
 * Supplies weapon code with an operator's aim, its shots and skill numbers, and paces a grenade's
 * fly sound. A direction from OperatorShootDirection can go straight into FireOperatorBullets,
 * which fills a BulletFireInfo_t and leaves the firing to the operator's own FireBullets. Nothing
 * is remembered between calls: the sound's next time belongs to the caller.
 */
#include "server/weapons/hand_weapon_util.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/recipientfilter.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entity/string_t.h"
#include "shared/sound/emitsound.h"

namespace
{
constexpr float kMaxBulletRange = 56755.84f;
} // namespace

Vector OperatorShootDirection(CBaseCombatCharacter* operatorCharacter, const Vector& src)
{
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
	operatorCharacter->FireBullets(info);
}

float SkillValue(const char* name)
{
	// Looked up anew at each call, so a changed value counts at once; cvar itself may still be
	// null.
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : 0.0f;
}

void PlayGrenadeFlySound(CBaseEntity* grenade, string_t sound, float& nextTime)
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// At exactly nextTime it still waits.
	if (now <= nextTime)
		return;
	if (sound != STRING_NONE)
	{
		CPASAttenuationFilter filter(grenade, 0.8f);
		EmitSoundParams params;
		params.m_nChannel = 4;
		params.m_pSoundName = STRING(sound);
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = 75;
		params.m_nPitch = 100;
		CBaseEntity::EmitSound(filter, grenade->entindex(), params);
	}
	// Moved on even when there is no sound to play.
	nextTime = now + 1.0f;
}
