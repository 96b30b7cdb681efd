#pragma once
// Volumes that flying NPCs keep out of: spheres ("npc_heli_avoidsphere") and
// brush boxes ("npc_heli_avoidbox"). They are neither drawn nor solid; a flyer
// asks each flight step how hard the volumes on its predicted path push it and
// adds that to its acceleration. Each kind keeps a list of handles of itself,
// joined on activation and left on removal.
#include <vector>

#include "server/entity/baseentity.h"

// A level-wide list of volumes by handle: one that is removed leaves at once, and
// a handle that no longer resolves (a new level) is skipped. Walked newest first.
class CVolumeHandleList
{
public:
	void Add(CBaseEntity* entity);
	void Remove(CBaseEntity* entity);
	int Count() const;
	// The living entries, newest first.
	template <class F> void ForEachNewestFirst(F&& visit) const
	{
		for (size_t i = m_handles.size(); i-- > 0;)
			if (CBaseEntity* entity = m_handles[i].Get())
				visit(entity);
	}

private:
	std::vector<EHANDLE> m_handles;
};

// A brush volume nothing sees or touches: its own brush model (none when it
// has no model name), brush solid but flagged not solid, not drawn.
void SpawnInvisibleBrushVolume(CBaseEntity* volume);

class CAvoidSphere : public CBaseEntity
{
public:
	QV_CLASS(CAvoidSphere, CBaseEntity);
	DATA_DECLARE();

	// May pass below: the push may point down instead of over the top.
	static constexpr int SF_AVOID_PASS_BELOW = 0x10000;

	void Activate() override;
	void UpdateOnRemove() override;

	float GetRadius() const { return m_flRadius; }
	void SetRadius(float radius) { m_flRadius = radius; }

	// A sphere that rides on the parent at that attachment, owned by it.
	static CAvoidSphere* Create(CBaseEntity* parent, int attachment, float radius, bool passBelow);
	// The push of every sphere the entity's path over the next lookAhead
	// seconds cuts into, keeping clearance from their surfaces.
	static void ComputeAvoidanceForces(CBaseEntity* entity, float clearance, float lookAhead, Vector* force);
	// The push of one sphere on the path from start along delta.
	static Vector SpherePush(const Vector& start, const Vector& delta, const Vector& centre, float radius,
							 bool passBelow);
	static int Count();

private:
	float m_flRadius = 0.0f;
};

class CAvoidBox : public CBaseEntity
{
public:
	QV_CLASS(CAvoidBox, CBaseEntity);
	DATA_DECLARE();

	static constexpr int SF_AVOID_PASS_BELOW = 0x10000;

	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;

	static void ComputeAvoidanceForces(CBaseEntity* entity, float clearance, float lookAhead, Vector* force);
	// The push of this box on the path from start along delta.
	Vector BoxPush(const Vector& start, const Vector& delta, float clearance) const;
	static int Count();
};

// The push of every sphere and every box on the entity's path, as a flyer
// adds it to its acceleration.
Vector ComputeAvoidancePush(CBaseEntity* entity, float clearance, float lookAhead);

// The S-shaped, clamped remap the flyers use everywhere: x clamped to a..b,
// then blended from c to d with 3t^2 - 2t^3.
float SmoothRemapClamped(float x, float a, float b, float c, float d);
