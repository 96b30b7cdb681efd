#pragma once
// Burning and dissolving carried from a dying entity over to the client ragdoll
// that replaces it, and made again when such a ragdoll is restored.
#include "client/entry/c_baseentity.h"

constexpr int kRagdollFlamePieces = 10;

// The client dissolve effect: the fields the ragdoll code sets, kept, and its making logged.
// Stand-in: waits for C_EntityDissolve.
class C_EntityDissolveStandIn : public C_BaseEntity
{
public:
	float m_flStartTime = 0.0f;
	float m_flFadeOutStart = 0.0f;
	float m_flFadeOutLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeInStart = 0.0f;
	float m_flFadeInLength = 0.0f;
	int m_nDissolveType = 0;
	int m_nMagnitude = 0;
	uint8_t m_bCoreExplode = 0;
};

// The client flame entity: ten fire pieces of three settings each, kept, and its making logged.
// Stand-in: waits for C_EntityFlame.
class C_EntityFlameStandIn : public C_BaseEntity
{
public:
	struct FirePiece
	{
		bool exists = false;
		float scaleEnd = 0.0f;
		float scaleTimeStart = 0.0f;
		float scaleTimeEnd = 0.0f;
	};
	CHandleBase m_hEntAttached;
	bool m_bUseHitboxes = false;
	FirePiece m_pieces[kRagdollFlamePieces];
};

// A dissolve on the ragdoll starting at startTime; null when it could not be made.
C_EntityDissolveStandIn* CreateRagdollDissolve(C_BaseEntity* ragdoll, float startTime);
// A flame on the ragdoll whose piece k takes element k of each array; null when it could not be made.
C_EntityFlameStandIn* CreateRagdollFlame(C_BaseEntity* ragdoll, const float* firstValues, const float* secondValues,
										 const float* thirdValues);
// The source's dissolve or flame, when it has one, goes on to the client ragdoll.
void TransferRagdollDissolve(C_BaseEntity* ragdoll, C_BaseEntity* source);
void TransferRagdollFlame(C_BaseEntity* ragdoll, C_BaseEntity* source);
