/*
 * Declares five sibling entities that keep emitter settings and hand each change to the network
 * layer. A create function returns an activated entity with the initial values below, or null; the
 * owner then adjusts it through the setters. These store through NetworkSet, so a change made
 * after the first send is still noticed, which a direct write to a member would miss; the burst's
 * server-only switch is the exception. Smoke, rocket and fire add a FollowEntity that turns an
 * attachment name into a number before the base does the following, while the two spore classes
 * use the base's directly.
 */
#pragma once
// Smoke, rocket, spore and fire trails and the spore burst: on the server each
// is only a set of networked emitter settings that the client turns into
// particles. Code makes them with their create functions, attaches them with
// FollowEntity and ends them with SetLifetime.
#include "server/effects/particle_entity.h"

// The one trail here that handles map keys itself; the others are set up from code.
class SmokeTrail : public CBaseParticleEntity
{
public:
	QV_CLASS(SmokeTrail, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	SmokeTrail();
	static SmokeTrail* CreateSmokeTrail();

	// Converts the two colours and the emit time from text and passes other keys to the base.
	bool KeyValue(const char* keyName, const char* value) override;
	// The typed forms add nothing to the base's handling; the special keys are matched in the text
	// form above.
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	// A named attachment of an animated entity sets m_nAttachment (1-based); else 0.
	void FollowEntity(CBaseEntity* entity, const char* attachment = nullptr);

	void SetEmit(bool emit) { NetworkSet(m_bEmit, emit); }
	void SetOpacity(float value) { NetworkSet(m_Opacity, value); }
	// The send table gives the rate 8 bits between 1 and 1024, which makes steps of about 4, so
	// close values can look alike to a client.
	void SetSpawnRate(float value) { NetworkSet(m_SpawnRate, value); }
	void SetParticleLifetime(float value) { NetworkSet(m_ParticleLifetime, value); }
	// Expects a server time, not a duration: to stop in three seconds pass Now() + 3, as KeyValue
	// does for "emittime".
	void SetStopEmitTime(float value) { NetworkSet(m_StopEmitTime, value); }
	void SetMinSpeed(float value) { NetworkSet(m_MinSpeed, value); }
	void SetMaxSpeed(float value) { NetworkSet(m_MaxSpeed, value); }
	void SetMinDirectedSpeed(float value) { NetworkSet(m_MinDirectedSpeed, value); }
	void SetMaxDirectedSpeed(float value) { NetworkSet(m_MaxDirectedSpeed, value); }
	void SetStartSize(float value) { NetworkSet(m_StartSize, value); }
	void SetEndSize(float value) { NetworkSet(m_EndSize, value); }
	void SetSpawnRadius(float value) { NetworkSet(m_SpawnRadius, value); }
	// Components belong in 0 to 1, the range the send table declares; byte colours must be divided
	// by 255 first.
	void SetStartColor(const Vector& value) { NetworkSet(m_StartColor, value); }
	void SetEndColor(const Vector& value) { NetworkSet(m_EndColor, value); }
	// FollowEntity overwrites this number, so a number chosen by hand has to be set after
	// following.
	void SetAttachment(int attachment) { NetworkSet(m_nAttachment, attachment); }

	Vector m_StartColor;
	Vector m_EndColor;
	float m_Opacity = 0.5f;
	float m_SpawnRate = 10.0f;
	// Seconds each particle lives; the entity itself stays until SetLifetime's time runs out.
	float m_ParticleLifetime = 5.0f;
	float m_StopEmitTime = 0.0f;
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	float m_MinDirectedSpeed = 0.0f;
	float m_MaxDirectedSpeed = 0.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	// 1-based, so 0 is free to mean no attachment.
	int m_nAttachment = 0;
};

// Smoke's settings without the directed speeds, plus a damaged flag and a flare scale.
class RocketTrail : public CBaseParticleEntity
{
public:
	QV_CLASS(RocketTrail, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	RocketTrail();
	static RocketTrail* CreateRocketTrail();
	// Hides the base's one-argument version; a call with just an entity lands here and resets the
	// attachment to 0.
	void FollowEntity(CBaseEntity* entity, const char* attachment = nullptr);
	void SetEmit(bool emit);
	void SetDamaged(bool damaged);
	void SetOpacity(float value) { NetworkSet(m_Opacity, value); }
	void SetSpawnRate(float value) { NetworkSet(m_SpawnRate, value); }
	void SetParticleLifetime(float value) { NetworkSet(m_ParticleLifetime, value); }
	// A server time, as for smoke.
	void SetStopEmitTime(float value) { NetworkSet(m_StopEmitTime, value); }
	void SetMinSpeed(float value) { NetworkSet(m_MinSpeed, value); }
	void SetMaxSpeed(float value) { NetworkSet(m_MaxSpeed, value); }
	void SetStartSize(float value) { NetworkSet(m_StartSize, value); }
	void SetEndSize(float value) { NetworkSet(m_EndSize, value); }
	void SetSpawnRadius(float value) { NetworkSet(m_SpawnRadius, value); }
	void SetStartColor(const Vector& value) { NetworkSet(m_StartColor, value); }
	void SetEndColor(const Vector& value) { NetworkSet(m_EndColor, value); }
	void SetAttachment(int attachment) { NetworkSet(m_nAttachment, attachment); }
	void SetFlareScale(float value) { NetworkSet(m_flFlareScale, value); }

	Vector m_StartColor;
	Vector m_EndColor;
	float m_Opacity = 0.5f;
	float m_SpawnRate = 10.0f;
	float m_ParticleLifetime = 5.0f;
	float m_StopEmitTime = 0.0f;
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	int m_nAttachment = 0;
	bool m_bDamaged = false;
	float m_flFlareScale = 1.5f;
};

// Differs from smoke and rocket in starting switched off and in having an end colour but no start
// colour; the constructor sets the render colour to white.
class SporeTrail : public CBaseParticleEntity
{
public:
	QV_CLASS(SporeTrail, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	SporeTrail();
	static SporeTrail* CreateSporeTrail();
	void SetEndColor(const Vector& value) { NetworkSet(m_vecEndColor, value); }
	void SetSpawnRate(float value) { NetworkSet(m_flSpawnRate, value); }
	void SetParticleLifetime(float value) { NetworkSet(m_flParticleLifetime, value); }
	void SetStartSize(float value) { NetworkSet(m_flStartSize, value); }
	void SetEndSize(float value) { NetworkSet(m_flEndSize, value); }
	void SetSpawnRadius(float value) { NetworkSet(m_flSpawnRadius, value); }
	// Needed after creation, since the trail starts with emission off.
	void SetEmit(bool emit) { NetworkSet(m_bEmit, emit); }

	Vector m_vecEndColor;
	float m_flSpawnRate = 100.0f;
	float m_flParticleLifetime = 1.0f;
	float m_flStartSize = 1.0f;
	// With the start size of 1, the default sizes run down to nothing.
	float m_flEndSize = 0.0f;
	float m_flSpawnRadius = 16.0f;
	bool m_bEmit = false;
};

// The spore trail's numeric settings with the same defaults, but without an end colour.
class SporeExplosion : public CBaseParticleEntity
{
public:
	QV_CLASS(SporeExplosion, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	SporeExplosion();
	static SporeExplosion* CreateSporeExplosion();
	void SetSpawnRate(float value) { NetworkSet(m_flSpawnRate, value); }
	void SetParticleLifetime(float value) { NetworkSet(m_flParticleLifetime, value); }
	void SetStartSize(float value) { NetworkSet(m_flStartSize, value); }
	void SetEndSize(float value) { NetworkSet(m_flEndSize, value); }
	void SetSpawnRadius(float value) { NetworkSet(m_flSpawnRadius, value); }
	// The burst's switch stays on the server; it is not sent.
	void SetEmit(bool emit) { m_bEmit = emit; }

	float m_flSpawnRate = 100.0f;
	float m_flParticleLifetime = 1.0f;
	float m_flStartSize = 1.0f;
	float m_flEndSize = 0.0f;
	float m_flSpawnRadius = 16.0f;
	// Kept on the server only: the client's burst has no switch.
	bool m_bEmit = false;
};

// Has just two settings of its own, the flame lifetime and the attachment.
class CFireTrail : public CBaseParticleEntity
{
public:
	QV_CLASS(CFireTrail, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static CFireTrail* CreateFireTrail();
	void FollowEntity(CBaseEntity* entity, const char* attachment = nullptr);
	// The flames' own life on the client; the entity's removal is SetLifetime's.
	void SetFlameLifetime(float seconds) { NetworkSet(m_flLifetime, seconds); }
	void SetAttachment(int attachment) { NetworkSet(m_nAttachment, attachment); }

	// Starts at 0 and is not changed by CreateFireTrail, so the owner sets it.
	float m_flLifetime = 0.0f;
	int m_nAttachment = 0;
};
