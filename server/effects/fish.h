#pragma once
// A pool of fish that wander, keep apart, stay in the water and flee noise.
#include <vector>

#include "platform/engine/game_events.h"
#include "server/animation/baseanimating.h"

// A duration and the game time it runs out at; -1 when never started.
class CountdownTimer
{
public:
	void Start(float duration);
	bool IsElapsed() const;
	float GetRemainingTime() const;

private:
	float m_duration = 0.0f;
	float m_timestamp = -1.0f;
};

// The heading sent for any heading the server keeps: in 0..360, 0 when not finite.
float WrapFishHeading(float degrees);

class CFishPool;

class CFish : public CBaseAnimating
{
public:
	QV_CLASS(CFish, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Initialize(CFishPool* pool, unsigned int id);
	void Spawn() override;
	void Touch(CBaseEntity* other) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	// A fish removed on its own ("Kill") leaves its pool and the other fish's sight.
	void UpdateOnRemove() override;
	void Panic();
	void Update(float dt);

	CFishPool* m_pool = nullptr;
	int m_id = 0;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_z = 0.0f;
	float m_angle = 0.0f;
	float m_angleChange = 0.0f;
	Vector m_forward{1.0f, 0.0f, 0.0f};
	Vector m_perp{0.0f, 1.0f, 0.0f};
	Vector m_poolOrigin{0.0f, 0.0f, 0.0f};
	float m_waterLevel = 0.0f;
	float m_speed = 0.0f;
	float m_desiredSpeed = 0.0f;
	float m_calmSpeed = 0.0f;
	float m_panicSpeed = 1.0f;
	float m_avoidRange = 0.0f;
	bool m_turnClockwise = false;
	CountdownTimer m_turnTimer;
	CountdownTimer m_goTimer;
	CountdownTimer m_moveTimer;
	CountdownTimer m_panicTimer;
	CountdownTimer m_disperseTimer;
	std::vector<CFish*> m_visible;

private:
	float Avoid();
	void FlockTo(CFish* other, float amount);
	template <class T> void SetNetworked(T& field, T value);
};

class CFishPool : public CBaseEntity, public IGameEventListener2
{
public:
	QV_CLASS(CFishPool, CBaseEntity);
	DATA_DECLARE();

	CFishPool();
	~CFishPool() override;
	bool KeyValue(const char* key, const char* value) override;
	void Spawn() override;
	void FireGameEvent(IGameEvent* event) override;
	// Its fish outlive it without a pool.
	void UpdateOnRemove() override;
	void Update();
	// Drops a fish that is going away from the school.
	void RemoveFish(CFish* fish);

	int m_nFishCount = 0;
	float m_maxRange = 255.0f;
	float m_swimDepth = 0.0f;
	float m_waterLevel = 0.0f;
	bool m_isDormant = false;
	std::vector<CFish*> m_fishes;
	CountdownTimer m_visTimer;
};
