#pragma once
// The dust and spray creatures and aircraft raise: the puff of an antlion
// bursting from the ground, and the downdraft of a rotor on the ground or on
// liquid below it.
#include "client/effects/c_te_particlesystem.h"
#include "client/entry/c_baseentity.h"

// Its particles lose a tenth of their speed every simulation step, whatever the frame time.
class CAntlionDustEmitter : public CSimpleEmitter
{
public:
	explicit CAntlionDustEmitter(const char* name) : CSimpleEmitter(name) {}
	static CSmartPtr<CAntlionDustEmitter> Create(const char* name);
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
};

class C_TEAntlionDust : public C_TEParticleSystem
{
public:
	const char* GetNetworkClassName() override { return "C_TEAntlionDust"; }
	ClientClass* GetClientClass() override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
};

// The dust's colour at a point: the surface within 32 units below, else a dry brown.
Vector AntlionDustColour(const Vector& origin);

// Particles that rise and slow, fade in and out over their life and spin down to half a turn.
class WashEmitter : public CSimpleEmitter
{
public:
	explicit WashEmitter(const char* name) : CSimpleEmitter(name) {}
	static CSmartPtr<WashEmitter> Create(const char* name);
	float UpdateAlpha(const SimpleParticle* particle) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
};

class C_RotorWashEmitter : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_RotorWashEmitter);
	static const char* ClassName() { return "C_RotorWashEmitter"; }

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	void InitSpawner();
	// The ring for a hit below at that distance (0..1024) with those contents; the number of
	// particles made.
	int EmitWash(const Vector& hitPoint, const Vector& hitNormal, float distance, int contents);

	float m_flAltitude = 0.0f;
	CSmartPtr<WashEmitter> m_hWashEmitter;
};
