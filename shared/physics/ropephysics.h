#pragma once
// The rope simulation both libraries run: a chain of point masses joined by springs that
// only resist stretching, moved by the shared fixed-step integrator; and the
// hanging rope that finds the slack making a rope sag a wanted distance.
#include "shared/physics/simple_physics.h"

class CBaseRopePhysics : public CSimplePhysics::IHelper
{
public:
	struct Spring
	{
		int node, nextNode;
	};

	// The storage belongs to the derived class and holds at least maxNodes of each.
	CBaseRopePhysics(SimpleNode_t* nodes, Spring* springs, float* springRestSqr, int maxNodes, int nodeCount);
	virtual ~CBaseRopePhysics() = default;

	// Joins each node to the next; a single node has no springs. Counts are kept within the storage.
	void SetNumNodes(int count);
	// Below 0 counts as 0.
	void SetSpringDistance(float distance);
	void SetupSimulation(float springDistance, CSimplePhysics::IHelper* delegate);
	void SetDelegate(CSimplePhysics::IHelper* delegate) { m_delegate = delegate; }
	float GetSpringDistance() const { return m_springDistance; }
	void SetNodeSpringDistance(int spring, float distance);
	int NumSprings() const { return m_nodeCount > 1 ? m_nodeCount - 1 : 0; }
	int NumNodes() const { return m_nodeCount; }
	SimpleNode_t* GetNodes() { return m_nodes; }
	const SimpleNode_t* GetNodes() const { return m_nodes; }
	SimpleNode_t& GetNode(int index) { return m_nodes[index]; }

	void Restart();
	void Simulate(float elapsed);

	// Integrator callbacks: the delegate's accelerations, and the springs (three
	// passes, the delegate's constraints after each).
	void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration) override;
	void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override;

private:
	SimpleNode_t* m_nodes;
	Spring* m_springs;
	float* m_springRestSqr;
	int m_maxNodes;
	int m_nodeCount = 0;
	float m_springDistance = 1.0f;
	float m_springDistanceSqr = 1.0f;
	CSimplePhysics::IHelper* m_delegate = nullptr;
	CSimplePhysics m_physics;
};

// Built before the rope base that fills it.
template <int N> struct CRopeStorage
{
	SimpleNode_t m_nodeStorage[N] = {};
	CBaseRopePhysics::Spring m_springStorage[N] = {};
	float m_restStorage[N] = {};
};

template <int N> class CRopePhysics : private CRopeStorage<N>, public CBaseRopePhysics
{
public:
	CRopePhysics()
		: CBaseRopePhysics(this->m_nodeStorage, this->m_springStorage, this->m_restStorage, N, N)
	{
	}
	CRopePhysics(const CRopePhysics&) = delete;
	CRopePhysics& operator=(const CRopePhysics&) = delete;
};

// Sags a rope between two points under a strong pull and adjusts its slack
// until its lowest point hangs the wanted distance below the lower end.
class CHangRope : public CRopePhysics<512>
{
public:
	// The straight distance between the ends and the slack found.
	void SolveHang(const Vector& start, const Vector& end, int nodeCount, float hangDistance, float* straightDistance,
				   float* slack);

	void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration) override;
	void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override;

private:
	Vector m_start, m_end;
	float m_straightDistance = 0.0f;
	float m_currentSlack = 0.0f;
	float m_hangDistance = 0.0f;
	float m_referenceHeight = 0.0f;
};
