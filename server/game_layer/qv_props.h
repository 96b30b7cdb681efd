#pragma once
// The props of the three minigames and the hammer animation, which the player
// makes from its user commands: darts that stick where they hit, a rubber golf
// ball that is put to sleep when it rolls too long, balls of trash, and the
// sledgehammer the player's hand carries.
#include "server/physics/props.h"

class QVDartProp : public CPhysicsProp
{
public:
	QV_CLASS(QVDartProp, CPhysicsProp);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	void Think() override;
	int Classify() override { return 0; }
	int OnTakeDamage(const CTakeDamageInfo&) override { return 0; }
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;

	bool IsStuck() const { return m_bStuck; }

private:
	bool m_bStickPending = false; // hit something; stops at the next physics update
	bool m_bStuck = false;        // stopped; later collisions are ignored
};

class QVGolfBall : public CPhysicsProp
{
public:
	QV_CLASS(QVGolfBall, CPhysicsProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_QVGolfBall);

	void Spawn() override;
	void Precache() override;
	void Think() override;
	int OnTakeDamage(const CTakeDamageInfo&) override { return 0; }
	bool CreateVPhysics() override;
	int UpdateTransmitState() override;

	// Before a strike: the ball moves again. A ball without a physics object
	// (its sphere could not be made) has nothing to wake.
	virtual void Wake();

	bool IsAsleepForClient() const { return m_ballIsAsleep; }
	float AwakeSeconds() const { return m_flAwakeSeconds; }

private:
	bool m_ballIsAsleep = false;
	float m_flAwakeSeconds = 0.0f; // whole seconds of motion without a rest
};

class QVTrashProp : public CPhysicsProp
{
public:
	QV_CLASS(QVTrashProp, CPhysicsProp);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	int OnTakeDamage(const CTakeDamageInfo&) override { return 0; }

	// The map takes a ball out of the count: it keeps its model and physics
	// and is no longer found as "QV_TrashProp".
	void InputChangeClassName(InputData&);
};

class QVHammerProp : public CBaseAnimating
{
public:
	QV_CLASS(QVHammerProp, CBaseAnimating);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
};

// Creates a prop of the class at the place and spawns it, owned by owner; null when
// it could not be made or its spawn removed it.
CBaseEntity* QV_CreateMinigameProp(const char* className, const Vector& origin, const QAngle& angles,
								   CBaseEntity* owner);
