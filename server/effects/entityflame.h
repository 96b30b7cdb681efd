#pragma once
// The effects an animated entity asks for when it burns or dissolves: a flame
// parented to it that hurts it and what stands close, and a dissolver that
// fades it out and then removes it.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CEntityFlame : public CBaseEntity
{
public:
	QV_CLASS(CEntityFlame, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CEntityFlame();
	// A flame attached to the entity, burning along its hitboxes when asked; null when none can be made.
	static CEntityFlame* Create(CBaseEntity* target, bool useHitboxes = true);
	void AttachToEntity(CBaseEntity* target);
	// Burns on for that many seconds from now.
	void SetLifetime(float seconds);
	void SetSize(float size) { NetworkSet(m_flSize, size); }
	void SetUseHitboxes(bool use) { NetworkSet(m_bUseHitboxes, use); }

	void Precache() override;
	void UpdateOnRemove() override;
	void FlameThink();
	void InputIgnite(InputData& data);

	float m_flLifetime = 0.0f;
	float m_flSize = 0.0f;
	EHANDLE m_hEntAttached;
	bool m_bUseHitboxes = false;
	bool m_bBurnSoundPlaying = false;
};

class CEntityDissolve : public CBaseEntity
{
public:
	QV_CLASS(CEntityDissolve, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Reports through ragdollCreated whether a ragdoll was made for the dissolve.
	static CEntityDissolve* Create(CBaseEntity* target, const char* materialName, float startTime, int dissolveType,
								   bool* ragdollCreated);
	// A dissolver like the one on the old target, now on its ragdoll.
	static CEntityDissolve* CopyToRagdoll(CBaseEntity* newTarget, CBaseEntity* oldTarget);
	void SetStartTime(float time) { NetworkSet(m_flStartTime, time); }
	void AttachToEntity(CBaseEntity* target);

	void Precache() override;
	void Spawn() override;
	void DissolveThink();
	void ElectrocuteThink();
	void InputDissolve(InputData& data);

	float m_flStartTime = 0.0f;
	float m_flFadeInStart = 0.0f;
	float m_flFadeInLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeOutStart = 0.0f;
	float m_flFadeOutLength = 0.0f;
	int m_nDissolveType = 0;
};
