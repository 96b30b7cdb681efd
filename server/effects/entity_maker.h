#pragma once
// "env_entity_maker": stamps a copy of a point template's entities at its own
// place, on request or by itself whenever there is room and nobody looks.
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CPointTemplate;

class CEnvEntityMaker : public CPointEntity
{
public:
	QV_CLASS(CEnvEntityMaker, CPointEntity);
	DATA_DECLARE();

	enum
	{
		kAutomatic = 0x1,
		kWaitForDestruction = 0x2,
		kIgnoreFacing = 0x4,
		kForceSpawnChecksRoom = 0x8,
		kForceSpawnChecksFacing = 0x10,
	};

	void Spawn() override;
	void Activate() override;

	void InputForceSpawn(InputData& data);
	CPointTemplate* LookUpTemplate();
	void SpawnInstance();
	void CheckSpawnThink();
	bool IsSpawnSpotClear();
	bool IsFacedByPlayer();

	Vector m_vecInstanceMins{0.0f, 0.0f, 0.0f};
	Vector m_vecInstanceMaxs{0.0f, 0.0f, 0.0f};
	EHANDLE m_hCurrentInstance;
	EHANDLE m_hCurrentBlocker;
	Vector m_vecBlockerOrigin{0.0f, 0.0f, 0.0f};
	string_t m_iszTemplate = STRING_NONE;
	COutputEvent m_pOutputOnSpawned;
};
