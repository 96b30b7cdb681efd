#pragma once
// The world entity ("worldspawn"): the first block of every map's entity
// text, always edict 0. Spawning it starts the level.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CWorld : public CBaseEntity
{
public:
	QV_CLASS(CWorld, CBaseEntity);
	QV_SERVER_CLASS();
	DATA_DECLARE();

	CWorld();
	~CWorld() override;

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	// A decal on the world itself, or on the model a trace hit by its hit box.
	void DecalTrace(TraceResult* trace, const char* decalName) override;
	int RequiredEdictIndex() override { return 0; }
	// The world's own geometry makes no sound or friction of its own.
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override {}
	void VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit) override {}

	bool GetStartDark() const { return m_bStartDark; }
	void SetStartDark(bool startDark)
	{
		if (m_bStartDark == startDark)
			return;
		NetworkStateChanged();
		m_bStartDark = startDark;
	}
	bool GetDisplayTitle() const { return m_bDisplayTitle; }
	void SetDisplayTitle(bool displayTitle) { m_bDisplayTitle = displayTitle; }
	const Vector& WorldMins() const { return m_WorldMins; }
	const Vector& WorldMaxs() const { return m_WorldMaxs; }

	string_t m_iszChapterTitle;
	float m_flWaveHeight = 0.0f;
	Vector m_WorldMins;
	Vector m_WorldMaxs;
	float m_flMaxOccludeeArea = 0.0f;
	float m_flMinOccluderArea = 0.0f;
	float m_flMinPropScreenSpaceWidth = 0.0f;
	float m_flMaxPropScreenSpaceWidth = 0.0f;
	bool m_bStartDark = false;
	bool m_bDisplayTitle = false;

private:
	void ShowChapterTitle();
};

// The world entity, null before it exists.
CWorld* GetWorldEntity();

// The built-in light-style pattern of a style number: 0..12 and 63 have their
// own, every other number "m" (normal brightness).
const char* GetDefaultLightstyleString(int styleIndex);
