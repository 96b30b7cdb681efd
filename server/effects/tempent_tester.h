#pragma once
// "te_tester": plays one temporary entity in front of the player once a
// second until its lifetime ends; made by the "te" cheat command.
#include "server/entity/pointentity.h"

class CBaseTempEntity;

class CTempEntTester : public CPointEntity
{
public:
	QV_CLASS(CTempEntTester, CPointEntity);

	// Null (with the usage message) for a missing argument. The lifetime is whole
	// seconds, held to 1..1000; the name is a fragment of a display name, any case.
	static CTempEntTester* Create(const Vector& origin, const QAngle& angles, const char* lifetime, const char* name);

	void Spawn() override;
	void Think() override;

	CBaseTempEntity* Tested() const { return m_pTested; }
	float EndTime() const { return m_flEndTime; }

private:
	CBaseTempEntity* m_pTested = nullptr;
	float m_flEndTime = 0.0f;
	char m_szSearchName[64] = "";
};
