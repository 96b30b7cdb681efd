// The reduced physics engine's joints: ball-and-socket, fixed, length, hinge and
// ragdoll joints hold their anchor points together, a slider keeps its object on
// its axis line. Each step the objects are moved back into place in proportion
// to their inverse masses (and their velocities by the same amount over the
// step); angular limits, pulleys and motors stay records. A joint that needs
// more than its force limit breaks: it goes inactive and the constraint-event
// handler hears of it. Springs pull their two points with Hooke's law, damped
// implicitly (and never harder than they pull); a shadow end goes where the game
// sends it, and a changed constant wakes the ends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/host/world/host_physics.h"

namespace
{
constexpr int kIterations = 4;

Matrix3x4 ToMatrix(const float in[3][4])
{
	Matrix3x4 out;
	std::memcpy(out.m_flMatVal, in, sizeof(out.m_flMatVal));
	return out;
}

template <typename T> T Record(const CHostPhysicsConstraint& joint)
{
	T params;
	std::memcpy(static_cast<void*>(&params), joint.m_params.data(), std::min(sizeof(T), joint.m_params.size()));
	return params;
}
} // namespace

void CHostPhysicsConstraint::Deactivate()
{
	m_active = false;
	for (IPhysicsObject* object : {m_reference, m_attached})
	{
		if (object)
			object->Wake();
	}
}

void CHostPhysicsConstraint::Prepare()
{
	if (m_prepared)
		return;
	m_prepared = true;
	m_solved = true;
	auto localOf = [](IPhysicsObject* object, const Vector& world) {
		Vector local = world;
		if (object)
			object->WorldToLocal(&local, world);
		return local;
	};
	switch (m_kind)
	{
	case Ballsocket:
	{
		auto params = Record<constraint_ballsocketparams_t>(*this);
		m_breakable = params.constraint;
		m_anchor[0] = params.constraintPosition[0];
		m_anchor[1] = params.constraintPosition[1];
		break;
	}
	case Hinge:
	{
		auto params = Record<constraint_hingeparams_t>(*this);
		m_breakable = params.constraint;
		m_anchor[0] = localOf(m_reference, params.worldPosition);
		m_anchor[1] = localOf(m_attached, params.worldPosition);
		break;
	}
	case Ragdoll:
	{
		auto params = Record<constraint_ragdollparams_t>(*this);
		m_breakable = params.constraint;
		MatrixGetColumn(ToMatrix(params.constraintToReference), 3, m_anchor[0]);
		MatrixGetColumn(ToMatrix(params.constraintToAttached), 3, m_anchor[1]);
		break;
	}
	case Fixed:
	{
		auto params = Record<constraint_fixedparams_t>(*this);
		m_breakable = params.constraint;
		m_frame = ToMatrix(params.attachedRefXform);
		break;
	}
	case Sliding:
	{
		auto params = Record<constraint_slidingparams_t>(*this);
		m_breakable = params.constraint;
		m_frame = ToMatrix(params.attachedRefXform);
		m_axis = params.slideAxisRef;
		NormalizeVector(m_axis);
		m_limits[0] = params.limitMin;
		m_limits[1] = params.limitMax;
		break;
	}
	case Length:
	{
		auto params = Record<constraint_lengthparams_t>(*this);
		m_breakable = params.constraint;
		m_anchor[0] = params.objectPosition[0];
		m_anchor[1] = params.objectPosition[1];
		m_limits[0] = params.minLength;
		m_limits[1] = params.totalLength;
		break;
	}
	case Pulley:
		m_breakable = Record<constraint_pulleyparams_t>(*this).constraint;
		m_solved = false;
		break;
	}
}

float CHostPhysicsEnvironment::JointInverseMass(CHostPhysicsObject* object, float massScale) const
{
	if (!object || object->m_deleted || object->m_static || !object->m_motion || object->m_hasShadow)
		return 0.0f;
	float scale = massScale > 0.0f ? massScale : 1.0f;
	return 1.0f / (object->m_mass * scale);
}

// Moves the two points together along error (from point 0 to point 1); answers
// the force that took, as a weight (kg) under this environment's gravity.
float CHostPhysicsEnvironment::PullTogether(CHostPhysicsConstraint& joint, const Vector& error, float dt)
{
	CHostPhysicsObject* objects[2] = {Find(joint.m_reference), Find(joint.m_attached)};
	float inverse[2] = {JointInverseMass(objects[0], joint.m_breakable.bodyMassScale[0]),
						JointInverseMass(objects[1], joint.m_breakable.bodyMassScale[1])};
	const float total = inverse[0] + inverse[1];
	const float length = error.Length();
	if (total <= 0.0f || length < 1e-4f)
		return 0.0f;
	const float sign[2] = {1.0f, -1.0f};
	// A ragdoll's joints hold many bodies against the ground at once: they part the bodies' speeds
	// along the gap rather than turn every correction into speed, which would feed the ground's
	// pushes back as a bounce.
	const bool inelastic = joint.m_kind == CHostPhysicsConstraint::Ragdoll;
	float closing = 0.0f;
	if (inelastic && objects[0] && objects[1])
		closing = DotProduct(objects[1]->m_velocity - objects[0]->m_velocity, error * (1.0f / length));
	for (int i = 0; i < 2; ++i)
	{
		if (inverse[i] <= 0.0f)
			continue;
		const Vector move = error * (sign[i] * inverse[i] / total);
		objects[i]->m_position += move;
		if (inelastic)
			objects[i]->m_velocity += error * (sign[i] * closing * inverse[i] / (total * length));
		else if (dt > 0.0f)
			objects[i]->m_velocity += move * (1.0f / dt);
		if (objects[i]->m_asleep && move.Length() > 0.05f)
			objects[i]->Wake();
	}
	const float gravity = std::max(m_gravity.Length(), 1.0f);
	return dt > 0.0f ? length / (total * dt * dt) / gravity : 0.0f;
}

void CHostPhysicsEnvironment::SolveJoints(float dt)
{
	if (m_constraints.empty())
		return;
	std::vector<CHostPhysicsConstraint*> broken;
	for (int iteration = 0; iteration < kIterations; ++iteration)
	{
		for (auto& owned : m_constraints)
		{
			CHostPhysicsConstraint& joint = *owned;
			if (!joint.m_active || joint.m_lostObject)
				continue;
			CHostPhysicsObject* reference = Find(joint.m_reference);
			CHostPhysicsObject* attached = Find(joint.m_attached);
			if ((joint.m_reference && !reference) || (joint.m_attached && !attached))
				continue;
			joint.Prepare();
			if (!joint.m_solved)
				continue;
			auto world = [](CHostPhysicsObject* object, const Vector& local) {
				Vector out = local;
				if (object)
					object->LocalToWorld(&out, local);
				return out;
			};
			float force = 0.0f;
			switch (joint.m_kind)
			{
			case CHostPhysicsConstraint::Ballsocket:
			case CHostPhysicsConstraint::Hinge:
			case CHostPhysicsConstraint::Ragdoll:
				force = PullTogether(joint, world(attached, joint.m_anchor[1]) - world(reference, joint.m_anchor[0]),
									 dt);
				break;
			case CHostPhysicsConstraint::Length:
			{
				const Vector a = world(reference, joint.m_anchor[0]);
				const Vector b = world(attached, joint.m_anchor[1]);
				Vector direction = b - a;
				const float distance = direction.Length();
				if (distance < 1e-4f)
					break;
				direction *= 1.0f / distance;
				if (distance > joint.m_limits[1])
					force = PullTogether(joint, direction * (distance - joint.m_limits[1]), dt);
				else if (distance < joint.m_limits[0])
					force = PullTogether(joint, direction * (distance - joint.m_limits[0]), dt);
				break;
			}
			case CHostPhysicsConstraint::Fixed:
			case CHostPhysicsConstraint::Sliding:
			{
				Matrix3x4 referenceMatrix;
				MatrixSetIdentity(referenceMatrix);
				if (reference)
					reference->GetPositionMatrix(&referenceMatrix);
				Matrix3x4 target;
				ConcatTransforms(referenceMatrix, joint.m_frame, target);
				Vector goal;
				MatrixGetColumn(target, 3, goal);
				const Vector current = attached ? attached->m_position : Vector();
				if (joint.m_kind == CHostPhysicsConstraint::Sliding)
				{
					// Free along the axis (within the limits when there are any).
					Vector axis;
					MatrixRotateVector(joint.m_axis, referenceMatrix, axis);
					float along = DotProduct(current - goal, axis);
					if (joint.m_limits[0] != 0.0f || joint.m_limits[1] != 0.0f)
						along = std::max(joint.m_limits[0], std::min(along, joint.m_limits[1]));
					goal += axis * along;
				}
				force = PullTogether(joint, current - goal, dt);
				if (attached && JointInverseMass(attached, 1.0f) > 0.0f)
					MatrixToAngles(target, attached->m_angles);
				break;
			}
			default:
				break;
			}
			const float limit = joint.m_breakable.forceLimit;
			if (limit > 0.0f && force > limit && iteration == 0)
			{
				joint.m_active = false;
				broken.push_back(&joint);
			}
		}
	}
	for (CHostPhysicsConstraint* joint : broken)
	{
		if (m_constraintEvents)
			m_constraintEvents->ConstraintBroken(joint);
	}
}

// --- springs -----------------------------------------------------------------------------------

CHostSpring::CHostSpring(CHostPhysicsEnvironment& environment, IPhysicsObject* start, IPhysicsObject* end,
						 const springparams_t& params)
	: m_environment(environment), m_start(start), m_end(end), m_params(params)
{
	// The end points are given in the world; the spring keeps them in each object's frame.
	m_local[0] = params.startPosition;
	m_local[1] = params.endPosition;
	if (!params.useLocalPositions)
	{
		if (start)
			start->WorldToLocal(&m_local[0], params.startPosition);
		if (end)
			end->WorldToLocal(&m_local[1], params.endPosition);
	}
}

void CHostSpring::SetSpringConstant(float constant)
{
	if (constant == m_params.constant)
		return;
	m_params.constant = constant;
	for (IPhysicsObject* object : {m_start, m_end})
	{
		if (CHostPhysicsObject* held = m_environment.Find(object))
			held->Wake();
	}
}

void CHostSpring::GetEndpoints(Vector* start, Vector* end) const
{
	if (start)
	{
		*start = m_local[0];
		if (m_start)
			m_start->LocalToWorld(start, m_local[0]);
	}
	if (end)
	{
		*end = m_local[1];
		if (m_end)
			m_end->LocalToWorld(end, m_local[1]);
	}
}

void CHostSpring::Step(float dt)
{
	CHostPhysicsObject* objects[2] = {m_environment.Find(m_start), m_environment.Find(m_end)};
	if ((m_start && !objects[0]) || (m_end && !objects[1]))
		return;
	Vector a, b;
	GetEndpoints(&a, &b);
	Vector direction = b - a;
	const float distance = direction.Length();
	if (distance < 1e-4f)
		return;
	direction *= 1.0f / distance;
	const float stretch = distance - m_params.naturalLength;
	if (m_params.onlyStretch && stretch <= 0.0f)
		return;
	// A shadow goes where the game sends it: like the world, the spring cannot move it.
	float inverse[2] = {0.0f, 0.0f};
	Vector velocity[2];
	for (int i = 0; i < 2; ++i)
	{
		CHostPhysicsObject* object = objects[i];
		if (!object)
			continue;
		object->GetVelocity(&velocity[i], nullptr);
		if (!object->IsStatic() && object->IsMotionEnabled() && !object->m_hasShadow)
			inverse[i] = object->GetInvMass();
	}
	const float totalInverse = inverse[0] + inverse[1];
	if (totalInverse <= 0.0f)
		return;
	const float closing = DotProduct(velocity[1] - velocity[0], direction);
	// Hooke's pull, and damping taken implicitly: the closing speed shrinks by 1 / (1 + c dt / m), so a
	// stiff, heavily damped spring on a light object settles instead of ringing up. A spring damps no harder
	// than it pulls: softened to almost nothing, it lets its load fall almost freely whatever its damping.
	const float pull = m_params.constant * stretch * dt;
	const float damping = std::max(0.0f, std::min(m_params.damping, std::max(m_params.constant, 0.0f)));
	const float damped = closing * (1.0f - 1.0f / (1.0f + damping * dt * totalInverse));
	const float impulse = pull + damped / totalInverse;
	const float sign[2] = {1.0f, -1.0f};
	const float share = std::min(1.0f, m_params.relativeDamping * dt);
	for (int i = 0; i < 2; ++i)
	{
		CHostPhysicsObject* object = objects[i];
		if (!object || inverse[i] <= 0.0f)
			continue;
		Vector change = direction * (sign[i] * impulse * inverse[i]);
		// Relative damping takes a share of the two ends' velocity difference each step.
		change += (velocity[1 - i] - velocity[i]) * share;
		object->AddVelocity(&change, nullptr);
		if (object->IsAsleep() && change.Length() > 0.01f)
			object->Wake();
	}
}
