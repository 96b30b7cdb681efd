#pragma once
// Glowing charge-up effects the server only switches: the citadel's energy core
// and the companion's EMP tool. The server sends a state, a start time and a
// ramp's length; the client turns them into particles every frame, some sitting
// on the entity and some pulled towards it.
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"

// Both effects, made when first needed; false while the attractor is missing.
bool EnsureEmitters(C_BaseEntity* owner, CSmartPtr<CSimpleEmitter>& core, CSmartPtr<CParticleAttractor>& attractor);

class C_CitadelEnergyCore : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	enum
	{
		STATE_STOPPING = 0,
		STATE_CHARGING = 1,
		STATE_DISCHARGING = 2,
	};
	enum
	{
		SF_NO_PARTICLES = 0x1, // no attracted sparks
	};
	void OnDataChanged(DataUpdateKind updateType) override;
	void NotifyShouldTransmit(TransmitChange state) override;
	int ChooseRenderGroup() override { return 1; }
	void ClientThink() override;

	// 0..1 of the current ramp; 0 for a ramp of no length.
	float RampFraction() const;

	float m_flScale = 0.0f;
	int m_nState = 0;
	float m_flDuration = 0.0f;
	float m_flStartTime = 0.0f;
	int m_spawnflags = 0;
	CSmartPtr<CSimpleEmitter> m_pCoreEmitter;
	CSmartPtr<CParticleAttractor> m_pSparkAttractor;

private:
	void AddAttractedSparks(float strength);
};

class C_IlvaneEmpEffect : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	void OnDataChanged(DataUpdateKind updateType) override;
	void NotifyShouldTransmit(TransmitChange state) override;
	int ChooseRenderGroup() override { return 1; }
	void ClientThink() override;

	int m_nState = 0;
	float m_flDuration = 0.0f;
	float m_flStartTime = 0.0f;
	float m_flEmitInterval = -1.0f;
	float m_flEmitCountdown = 0.0f;
	CSmartPtr<CSimpleEmitter> m_pCoreEmitter;
	CSmartPtr<CParticleAttractor> m_pSparkAttractor;

private:
	// False when a particle could not be had: the frame's emissions stop.
	bool Emit(float strength);
};

// Steady-rate pacing: the frame's time spent in steps of the countdown, one emission a
// step; emit answers false to stop early. Answers how many emissions ran.
template <class Emit> int PaceEmissions(float frameTime, float interval, float& countdown, Emit emit)
{
	int emitted = 0;
	// An interval of nothing (or not a number) would never leave the loop.
	if (!(interval > 0.0f))
		return 0;
	while (frameTime >= countdown)
	{
		frameTime -= countdown;
		countdown = interval;
		if (!emit())
			return emitted;
		++emitted;
	}
	countdown -= frameTime;
	return emitted;
}
