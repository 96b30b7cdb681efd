#pragma once
// Two small animated things of the level: a fish whose coarse position the
// server sends and the client smooths, wiggles and, once dead, floats up; and a
// ball of hairs a cheat command drops into the level that hops about.
#include "client/animation/c_baseanimating.h"
#include "shared/physics/simple_physics.h"

class IMaterial;

class C_Fish : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	C_Fish();

	void Spawn() override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	static constexpr int kErrorHistory = 20;

	Vector m_poolOrigin;
	float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
	float m_angle = 0.0f;
	float m_waterLevel = 0.0f;
	Vector m_pos;
	Vector m_vel;
	QAngle m_angles;
	int m_deathState = 0;
	float m_deathDepth = 0.0f;
	float m_deathAngle = 0.0f;
	float m_buoyancy = 0.0f;
	// The wiggle's period: end time -1 while it has not started.
	float m_turnDuration = 0.0f;
	float m_turnEnd = -1.0f;
	float m_frequency = 0.0f;
	float m_wiggleRate = 0.0f;
	float m_errorHistory[kErrorHistory] = {};
	int m_errorHistoryIndex = 0;
	int m_errorHistoryCount = 0;
	float m_averageError = 0.0f;
};

class C_Hairball : public C_BaseEntity
{
public:
	C_Hairball();

	class CHairballDelegate final : public CSimplePhysics::IHelper
	{
	public:
		void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration) override;
		void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override;
		C_Hairball* m_pParent = nullptr;
	};

	void ClientThink() override;
	int DrawModel(int flags) override;

	static constexpr int kHairs = 100;
	static constexpr int kNodesPerHair = 3;

	float m_flSphereRadius = 20.0f;
	int m_nHairs = kHairs;
	int m_nNodesPerHair = kNodesPerHair;
	float m_flSpringDist = 10.0f;
	SimpleNode_t m_Nodes[kHairs * kNodesPerHair];
	Vector m_HairPositions[kHairs];
	Vector m_TransformedHairPositions[kHairs];
	CHairballDelegate m_Delegate;
	CSimplePhysics m_Physics;
	IMaterial* m_pMaterial = nullptr;
	float m_flSitStillTime = 0.0f;
	Vector m_vVelocity;
	float m_flSpinDuration = 1.0f;
	float m_flCurSpinTime = 0.0f;
	float m_flSpinRateX = 0.0f;
	float m_flSpinRateY = 0.0f;
	bool m_bFirstThink = true;
};

// What "CreateHairball" does: 20 hairballs in front of the local player, or
// one at the world's origin without a player. The first made.
C_Hairball* CreateHairballs();
