#pragma once
// Entities for the damage, bullet and utility tests, which run the server
// in-process under the host.
#include <string>
#include <vector>

#include "server/entity/entity_test_util.h"
#include "server/entry/takedamageinfo.h"

// A solid box that takes damage and keeps every record OnTakeDamage saw.
class CDamageTarget : public CTestEntity
{
public:
	QV_CLASS(CDamageTarget, CTestEntity);
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	int BloodColor() override { return m_bloodColor; }
	bool IsNPC() const override { return m_isNPC; }

	std::vector<CTakeDamageInfo> m_taken;
	// The temporary-entity system's suppressed host while the last damage was taken.
	CBaseEntity* m_hostDuringDamage = nullptr;
	int m_bloodColor = -1;
	bool m_isNPC = false;
};

// A damage target at origin: a box from (-half, -half, 0) to (half, half, height),
// health 100, solid, walking move type.
CDamageTarget* CreateDamageTarget(const char* tag, const Vector& origin, float half = 16.0f, float height = 72.0f);
// The temporary entities (TempEntLines) and AI sounds since the last clear that start with prefix.
std::vector<std::string> EffectLines(const char* prefix);
