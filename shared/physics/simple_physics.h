#pragma once
// A fixed-step position (Verlet) integrator for chains of point masses that do
// not go through the physics engine: ropes, hanging strands, tongues. The user
// owns the nodes and supplies a helper for accelerations and constraints.
#include "brodel1/math/vector.h"

struct SimpleNode_t
{
	Vector position;
	Vector previousPosition;
	Vector drawPosition; // between the last two steps, by how far into the next step the time is
};

class CSimplePhysics
{
public:
	class IHelper
	{
	public:
		virtual void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* acceleration) = 0;
		// Moves nodes back into the helper's constraints after each step.
		virtual void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) = 0;

	protected:
		~IHelper() = default;
	};

	// Time and steps start again from 0.
	void Init(float timeStep);
	// Takes as many whole steps as the time asked for so far needs (a step
	// begun counts), then places the draw positions between the last two.
	void Simulate(SimpleNode_t* nodes, int nodeCount, IHelper* helper, float frameTime, float damping);

	int TicksDone() const { return m_ticksDone; }

private:
	double m_accumulatedTime = 0.0;
	int m_ticksDone = 0;
	float m_timeStep = 1.0f / 30.0f;
	float m_halfStepSquared = 0.5f * (1.0f / 30.0f) * (1.0f / 30.0f);
};
