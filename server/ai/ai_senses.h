#pragma once
// What an NPC sees and hears. Until sight and hearing are built the senses
// only keep the look distance the NPC sets and hear nothing.
#include "server/ai/ai_component.h"

class CSound;

class CAI_Senses : public CAI_Component
{
public:
	using CAI_Component::CAI_Component;
	void SetDistLook(float distance) { m_LookDist = distance; }
	float GetDistLook() const { return m_LookDist; }
	bool CanHear(CSound*) const { return false; }

private:
	float m_LookDist = 2048.0f;
};
