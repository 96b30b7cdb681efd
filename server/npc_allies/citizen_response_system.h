#pragma once
// The level's one entity through which citizens remark on what happens in the fight.
#include "server/entity/baseentity.h"

class CCitizenResponseSystem : public CBaseEntity
{
public:
	QV_CLASS(CCitizenResponseSystem, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		RESPONSE_SHOT_GUNSHIP = 0,
		RESPONSE_KILLED_GUNSHIP = 1,
		RESPONSE_VITAL_NPC_DIED = 2,
		NUM_RESPONSES = 3,
	};

	void Spawn() override;
	void OnRestore() override;
	// Asks for the slot's remark; it is made by the next think or not at all within four seconds.
	void QueueResponse(int slot);
	void InputResponseVitalNPC(InputData&);
	void ResponseThink();

	float m_flResponseAddedTime[NUM_RESPONSES] = {};
	float m_flNextResponseTime = 0.0f;
};

// The level's response system; none when the level has none.
CCitizenResponseSystem* FindCitizenResponseSystem();
