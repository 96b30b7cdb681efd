#pragma once
// The client side of the server's props: breakable props that fade with
// distance, physics props the server simulates (drawn with static lighting
// while they sleep) and dynamic props that may take their render box from
// their hitboxes.
#include "client/animation/c_baseanimating.h"
#include "client/physics/multiplayer_physics.h"

class C_BreakableProp : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	C_BreakableProp();

	void SetFadeMinMax(float minDistance, float maxDistance)
	{
		m_fadeMinDist = minDistance;
		m_fadeMaxDist = maxDistance;
	}
	// Only the scale: the distances stay this prop's own.
	void CopyFadeFrom(const C_BreakableProp& other) { m_flFadeScale = other.m_flFadeScale; }
	// How opaque the prop is from the main view, 0-255.
	int GetFadeAlpha() override;

	void SetSkin(int skin) { m_nSkin = skin; }

	// A near distance of -1 asks for the default distances.
	float m_fadeMinDist = -1.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flFadeScale = 1.0f;
};

class C_PhysicsProp : public C_BreakableProp
{
public:
	QV_CLIENT_CLASS();
	C_PhysicsProp() = default;

	int InternalDrawModel(int flags) override;

	bool m_bAwake = false;
	bool m_bAwakeLastTime = true;
};

class C_DynamicProp : public C_BreakableProp
{
public:
	QV_CLIENT_CLASS();
	C_DynamicProp() = default;

	// With hitbox render boxes, the box around the current hitboxes, worked out once a client frame.
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	bool AnimatesItself();

	bool m_bUseHitboxesForRenderBox = false;
	int m_iCachedFrameCount = -1;
	Vector m_vecCachedRenderMins;
	Vector m_vecCachedRenderMaxs;
};

// A door that turns on a hinge: client-side physics objects collide with its physics model.
class C_BasePropDoor : public C_DynamicProp
{
public:
	QV_CLIENT_CLASS();
	C_BasePropDoor() = default;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
};

class CPhysicsPropMultiplayer : public C_PhysicsProp, public IMultiplayerPhysics
{
public:
	QV_CLIENT_CLASS();
	CPhysicsPropMultiplayer() = default;

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	bool IsAsleep() override { return !m_bAwake; }

	int32_t m_iPhysicsMode = 0;
	float m_fMass = 0.0f;
};

class C_PhysMagnet : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	C_PhysMagnet() = default;

	// Its shadow falls straight down.
	bool QueryShadowDirection(Vector* direction, ShadowKind) override
	{
		if (direction)
			*direction = Vector(0.0f, 0.0f, -1.0f);
		return true;
	}
};

class C_PhysBox : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_PhysBox() = default;

	ShadowKind GetShadowCastType() override;

	float m_mass = 0.0f;
};

class CPhysBoxMultiplayer : public C_PhysBox, public IMultiplayerPhysics
{
public:
	QV_CLIENT_CLASS();
	CPhysBoxMultiplayer() = default;

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	// The server keeps a box's physics; the client never sees it move on its own.
	bool IsAsleep() override { return true; }

	int32_t m_iPhysicsMode = 0;
	float m_fMass = 0.0f;
};

// A piece thrown off something that burst, living in the client's physics world
// alone: it tumbles for its lifetime, then fades and goes.
class C_Gib : public C_BaseAnimating
{
public:
	// A gib of the model, or none when the model or its physics could not be made.
	static C_Gib* CreateClientsideGib(const char* modelName, const Vector& origin, const Vector& velocity,
									  const Vector& angularImpulse, float lifetime);
	// False releases the gib.
	bool InitializeGib(const char* modelName, const Vector& origin, const Vector& velocity,
					   const Vector& angularImpulse, float lifetime);

	void StartTouch(C_BaseEntity* other) override;
	void ClientThink() override;
	// What a gib does when it strikes something; nothing here.
	virtual void HitSurface(C_BaseEntity*) {}

	float m_flTouchDelta = 0.0f;
};
