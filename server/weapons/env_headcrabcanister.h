#pragma once
// "env_headcrabcanister": a canister launched from the sky (or the 3D sky box)
// along a fixed path; it hits what it passes, blasts where it lands, lies there
// as a static prop, opens and lets its headcrabs out one after another.
#include <string>
#include <vector>

#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

enum : int
{
	SF_NO_IMPACT_SOUND = 0x1,
	SF_NO_LAUNCH_SOUND = 0x2,
	SF_START_IMPACTED = 0x1000,
	SF_LAND_AT_INITIAL_POSITION = 0x2000,
	SF_WAIT_FOR_INPUT_TO_OPEN = 0x4000,
	SF_WAIT_FOR_INPUT_TO_SPAWN_HEADCRABS = 0x8000,
	SF_NO_SMOKE = 0x10000,
	SF_NO_SHAKE = 0x20000,
	SF_REMOVE_ON_IMPACT = 0x40000,
	SF_NO_IMPACT_EFFECTS = 0x80000,
};

class CEnvHeadcrabCanister : public CBaseAnimating
{
public:
	QV_CLASS(CEnvHeadcrabCanister, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CEnvHeadcrabCanister();
	void Precache() override;
	void Spawn() override;
	int Restore(IRestore& restore) override;
	void UpdateOnRemove() override;
	void SetTransmit(TransmitCheck* info, bool always) override;

	void InputFireCanister(InputData& data);
	void InputOpenCanister(InputData& data);
	void InputSpawnHeadcrabs(InputData& data);
	void InputStopSmoke(InputData& data);

	void HeadcrabCanisterSkyboxThink();
	void HeadcrabCanisterWorldThink();
	void HeadcrabCanisterSpawnHeadcrabThink();
	void WaitForOpenSequenceThink();
	void HeadcrabCanisterSkyboxOnlyThink();
	void HeadcrabCanisterSkyboxRestartThink();

	void Launch();
	void Detonate();
	// Pushes and hurts what stands within the blast radius of the point.
	void Blast(const Vector& point);
	void SetLanded();
	void Landed();
	void OpenCanister();
	void CanisterFinishedOpening();
	void StartSpawningHeadcrabs(float delay);
	void TestForCollisionsAgainstWorld(const Vector& from, const Vector& to);
	const char* HeadcrabClassName() const;

	// The embedded record tells its owner when a networked field changes.
	class NetworkVar_m_Shared : public CEnvHeadcrabCanisterShared
	{
	public:
		void NetworkStateChanged() override
		{
			if (m_pOwner)
				m_pOwner->NetworkStateChanged();
		}
		CBaseEntity* m_pOwner = nullptr;
	};

	bool m_bLanded = false;
	NetworkVar_m_Shared m_Shared;
	EHANDLE m_hTrail;
	EHANDLE m_hSmokeTrail;
	int m_nHeadcrabType = 0;
	int m_nHeadcrabCount = 0;
	float m_flSmokeLifetime = 0.0f;
	Vector m_vecImpactPosition{0.0f, 0.0f, 0.0f};
	bool m_bIncomingSoundStarted = false;
	bool m_bHasDetonated = false;
	bool m_bLaunched = false;
	bool m_bOpened = false;
	float m_flMinRefireTime = -1.0f;
	float m_flMaxRefireTime = -1.0f;
	int m_nSkyboxCannisterCount = 0;
	float m_flDamageRadius = 0.0f;
	float m_flDamage = 0.0f;

	COutputEvent m_OnLaunched;
	COutputEvent m_OnImpacted;
	COutputEvent m_OnOpened;
};

// Makes a headcrab of the class, parents it to the canister at the attachment
// and starts its climb out.
void StartHeadcrabCrawlFromCanister(CBaseEntity* canister, const char* className, int attachment);
