#pragma once
// Bodies and pieces the physics glue makes of a dead character: ragdolls and
// the gibs thrown when a body is blown apart.
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/physics/ragdoll_prop.h"

class CSprite;

enum GibType_e
{
	GIB_HUMAN = 0,
	GIB_ALIEN = 1,
};

// A small model piece that flies off a body, bounces, settles and fades.
class CGib : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CGib, CBaseAnimating);
	DATA_DECLARE();

	// Spawning with a model is the gib's own step; the entity's spawn stays as it is.
	using CBaseAnimating::Spawn;
	void Spawn(const char* modelName);
	void LaunchFrom(CBaseEntity* victim, float minSpeed, float maxSpeed);
	void ClampSpeed();
	void SetBloodColor(int color) { m_bloodColor = color; }
	// Who carried or dropped it last, and when.
	void NoteCarrier(CBasePlayer* player, float time);
	int BloodColor() override { return m_bloodColor; }
	// Usable, so that the player picks it up; never saved nor carried to another level.
	int ObjectCaps() override
	{
		return (BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION) | CAPS_IMPULSE_USE | CAPS_DONT_SAVE;
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	// The player who last carried or threw it, within interval seconds: a kill by it is his.
	CBasePlayer* HasPhysicsAttacker(float interval) override;
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	static void ThrowHead(CBaseEntity* victim);
	// Gib types other than GIB_ALIEN throw human pieces.
	static void ThrowRandomPieces(CBaseEntity* victim, int count, int gibType);
	static void ThrowModelPieces(CBaseEntity* victim, int count, float minSpeed, float maxSpeed,
								 const char* modelName, float lifetime);

	void WaitTillLand();
	void BounceGibTouch(CBaseEntity* other);
	void DieThink();

	int m_nBloodDecalsLeft = 0;
	int m_nMaterial = 10;
	float m_flLifetime = 0.0f;
	int m_bloodColor = -1;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	// A sprite that travels with the gib, given by the code that throws it; it dies with the gib.
	CHandle<CSprite> m_hSprite;
};

// A gib that becomes a ragdoll on the client at once and only fades here.
class CRagGib : public CBaseAnimating
{
public:
	QV_CLASS(CRagGib, CBaseAnimating);
};
CBaseEntity* CreateRagGib(const char* modelName, const Vector& origin, const QAngle& angles, const Vector& force,
						  float fadeTime);

inline void ThrowRandomGibs(CBaseEntity* victim, int count, GibType_e type)
{
	CGib::ThrowRandomPieces(victim, count, type);
}
inline void SpawnHeadGib(CBaseEntity* victim) { CGib::ThrowHead(victim); }
