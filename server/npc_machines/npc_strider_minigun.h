#pragma once
// The strider's swivelling minigun as a component that knows nothing of
// striders: it keeps the gun's yaw and pitch, picks targets, sweeps each burst
// from an anchor onto the target, warns the target half-way and twitches when
// idle. It reaches its owner only through IMinigunHost.
#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class CBaseEntity;
class CAI_BaseNPC;

// The cone the host sees its targets in.
struct MinigunSightCone_t
{
	Vector apex;
	Vector axis;
	float cosine = 0.0f;
	float length = 0.0f;
};

class IMinigunHost
{
public:
	// One bullet at the position (none fires nothing), with the aim error and spread.
	virtual void FireAt(const Vector* position, float aimError, const Vector& spread) = 0;
	// Poses the gun; the two values come back as the model's ranges left them.
	virtual void ApplyGunPose(float& yaw, float& pitch) = 0;
	virtual void GetSightCone(MinigunSightCone_t& cone) = 0;
	virtual void OnTargetAcquired() = 0;
	virtual void OnBurstBegin(CBaseEntity* target) = 0;
	virtual void OnBurstEnd(CBaseEntity* target) = 0;
	virtual CAI_BaseNPC* HostEntity() = 0;
	// What the component asks of its host's AI beyond the entity itself.
	virtual bool HostFreePassActive() = 0;
	virtual bool HostWeaponLOS(const Vector& from, const Vector& to) = 0;
	virtual Vector HostEyePosition() = 0;
	virtual Vector HostAdjustedOrigin() = 0;
	// The host's "minigunbase" frame, for steering.
	virtual bool HostGunBaseFrame(Vector& origin, QAngle& angles) = 0;

protected:
	~IMinigunHost() = default;
};

// Pitch and yaw (each in -180..180) of a point seen from a frame at origin with those angles.
QAngle AnglesToPointInFrame(const Vector& origin, const QAngle& frame, const Vector& point);

// One axis of the gun: a current value moving toward a target at a rate (degrees, degrees per second).
struct MinigunAxis_t
{
	DATA_DECLARE_PLAIN();
	float current = 0.0f;
	float target = 0.0f;
	float rate = 0.0f;

	void Advance(float dt, bool approach = true);
	void Randomize(float minTarget, float maxTarget, float minRate, float maxRate);
};

class CStriderMinigun
{
public:
	DATA_DECLARE_PLAIN();
	virtual ~CStriderMinigun() = default;

	enum
	{
		MINIGUN_OFF = 0,
		MINIGUN_SHOOTING = 1,
	};

	void PrepareForSpawn();
	void SetEnabled(bool enabled);
	void ChooseTarget(IMinigunHost* host, CBaseEntity* target, bool overrideEnemy);
	bool NeedsNewTarget(IMinigunHost* host);
	void BeginBurst(IMinigunHost* host, CBaseEntity* target, float duration);
	void PauseFiring(IMinigunHost* host, CBaseEntity* target, float seconds);
	bool IsReadyForBurst(IMinigunHost* host, CBaseEntity* target);
	void ForceBurstAt(IMinigunHost* host, CBaseEntity* target, float duration);
	void TrackEntity(IMinigunHost* host, CBaseEntity* target, bool snap);
	void SteerToward(IMinigunHost* host, const Vector& point, bool snap);
	// 1 pitch at its low stop, 2 high, 3 yaw left, 4 right; 0 any of them.
	bool AtPoseLimit(int which) const;
	void Tick(IMinigunHost* host, float interval);

	int GetState() const { return m_minigunState; }
	bool IsShooting() const { return m_minigunState == MINIGUN_SHOOTING; }
	bool IsEnabled() const { return m_enable; }
	CBaseEntity* GetTarget() const { return m_hTarget.Get(); }
	float AimGap() const;
	void RecordShotOnTarget() { ++m_iOnTargetShots; }
	void ClearOnTargetShots() { m_iOnTargetShots = 0; }
	bool HasOnTargetShots(int count) const { return m_iOnTargetShots >= (count > 0 ? count : 1); }
	void SetShootDuration(float seconds);

	bool m_enable = true;
	int m_minigunState = MINIGUN_OFF;
	float m_nextBulletTime = 0.0f;
	float m_burstTime = 0.0f;
	float m_nextTwitchTime = 0.0f;
	int m_randomState = 0;
	EHANDLE m_hTarget;
	MinigunAxis_t m_yaw;
	MinigunAxis_t m_pitch;
	bool m_bWarnedAI = false;
	float m_shootDuration = 0.0f;
	Vector m_vecAnchor;
	bool m_bOverrideEnemy = false;
	Vector m_vecLastTargetPos;
	int m_iOnTargetShots = 0;

private:
	void PlaceAnchor(IMinigunHost* host, CBaseEntity* target);
	bool AnchorValid() const;
	void InvalidateAnchor();
};
