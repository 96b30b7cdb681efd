#pragma once
// Tank trains: a track train that only blasts hurt, driven along its chain
// towards a target by a separate controller that also plays its engine, and
// the point entity that hands the controller a new target.
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/world/tracktrain.h"

class CSoundPatch;

class CFuncTankTrain : public CFuncTrackTrain
{
public:
	QV_CLASS(CFuncTankTrain, CFuncTrackTrain);
	DATA_DECLARE();

	void Spawn() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Blocked(CBaseEntity* other) override {}

	COutputEvent m_OnDeath;
};

// +1 when the target is nearer going forward along the chain from start,
// -1 backward, 0 without a start track, when the start track is the nearest
// or when the train stands within 10 units of the nearest.
int TankTrainPathDirection(CPathTrack* start, const Vector& trainOrigin, const Vector& targetOrigin);

class CTankTrainAI : public CPointEntity
{
public:
	QV_CLASS(CTankTrainAI, CPointEntity);
	DATA_DECLARE();

	~CTankTrainAI() override;
	void Precache() override;
	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;

	// Every half second while it drives: steers the train towards the target.
	void DriveThink();
	void InputTargetEntity(InputData& data);
	CFuncTrackTrain* GetTrain() const;
	bool SoundPlaying() const { return m_soundPlaying != 0; }

	EHANDLE m_hTrain;
	EHANDLE m_hTargetEntity;
	int m_soundPlaying = 0;
	CSoundPatch* m_soundTreads = nullptr;
	CSoundPatch* m_soundEngine = nullptr;
	string_t m_startSoundName;
	string_t m_engineSoundName;
	string_t m_movementSoundName;
	string_t m_targetEntityName;

private:
	void SoundEngineStart();
	void SoundEngineStop();
	void SoundShutdown();
	void DestroyPatches();
};

class CTankTargetChange : public CPointEntity
{
public:
	QV_CLASS(CTankTargetChange, CPointEntity);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	string_t m_newTargetName;
	variant_t m_newTarget;
};
