#pragma once
// A searchlight an NPC carries: a beam from the NPC (or an attachment) that
// turns smoothly towards a target point, stays inside a cone around the NPC's
// facing, and ends in a "spotlight_end" that lights where it hits the world.
// The beam and its end are rebuilt on demand, so they are not saved.
#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class CBeam;
class CSpotlightEnd;

class CAI_Spotlight : public CAI_Component
{
public:
	DATA_DECLARE_ROOT();

	enum
	{
		// No light at the beam's end.
		SPOTLIGHT_NO_DYNAMIC_LIGHT = 0x1,
	};

	CAI_Spotlight();
	~CAI_Spotlight() override;

	void Init(CAI_BaseNPC* outer, int flags, float constraintAngle, float maxLength);
	void Precache();
	void SpotlightCreate(int attachment, const Vector& direction);
	void SpotlightDestroy();
	void SetSpotlightTargetPos(const Vector& point) { m_vSpotlightTargetPos = point; }
	void SetSpotlightTargetDirection(const Vector& direction);
	void Update();

	// The degrees per second the beam turns at while this far off its wanted direction.
	static float TurnRate(float angle);
	// The wanted direction kept within the cone of this half-angle around the facing.
	static Vector ConstrainToCone(const Vector& wanted, const Vector& facing, float constraintAngle);

	CBeam* Beam() const;
	CSpotlightEnd* End() const;

	Vector m_vSpotlightTargetPos;
	Vector m_vSpotlightDir;
	float m_flSpotlightCurLength = 0.0f;
	float m_flSpotlightMaxLength = 500.0f;
	float m_flConstraintAngle = 0.0f;
	int m_nHaloSprite = 0;
	int m_nSpotlightAttachment = 0;
	int m_nFlags = 0;
	Quaternion m_vAngularVelocity{0.0f, 0.0f, 0.0f, 1.0f};

private:
	void CreateSpotlightEntities();
	Vector StartPos() const;
	Vector Facing() const;
	Vector HitPoint(const Vector& start) const;
	void UpdateSpotlightDirection();
	void UpdateSpotlightEndpoint();

	EHANDLE m_hSpotlight;
	EHANDLE m_hSpotlightTarget;
};
