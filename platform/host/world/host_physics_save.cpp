// Save and restore of physics objects. An object is written field by field,
// little-endian: position, angles, velocity, angular velocity (3 f32 each),
// sphere radius, mass (f32), material (i32), contents (u32), game flags,
// callback flags, game index (u16 each), state bits (u8: static, asleep,
// motion, gravity, collisions, shadow), then for a shadow its two speed limits
// (f32) and its two permissions (u8), and last the object's own token (u64: which
// object it was, so that joints saved after it find it again; a save without one
// still reads). A constraint group is its error parameters (i32, i32, f32), whether
// active (u8) and its token; a ragdoll joint its kind (u8), the tokens of its
// reference object, attached object and group (u64 each; 0 none), whether active
// (u8), then its record field by field: breakable parameters (five f32 and a u8),
// the two 3x4 frames (f32), parent and child (i32), three axes (four f32 each) and
// three switches (u8). Other joints and controllers are not kept.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"

namespace
{
class CWriter
{
public:
	explicit CWriter(IPhysicsSaveStream& stream) : m_stream(stream) {}
	void U8(uint8_t v) { m_stream.WriteData(&v, 1); }
	void U16(uint16_t v)
	{
		uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
		m_stream.WriteData(b, 2);
	}
	void U32(uint32_t v)
	{
		uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
						static_cast<uint8_t>(v >> 24)};
		m_stream.WriteData(b, 4);
	}
	void F32(float f)
	{
		uint32_t v;
		std::memcpy(&v, &f, 4);
		U32(v);
	}
	void Vec(const Vector& v)
	{
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	void U64(uint64_t v)
	{
		U32(static_cast<uint32_t>(v));
		U32(static_cast<uint32_t>(v >> 32));
	}
	void Token(const void* item) { U64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item))); }

private:
	IPhysicsSaveStream& m_stream;
};

class CReader
{
public:
	explicit CReader(IPhysicsRestoreStream& stream) : m_stream(stream) {}
	bool ok = true;
	uint8_t U8()
	{
		uint8_t v = 0;
		ok = ok && m_stream.ReadData(&v, 1);
		return v;
	}
	uint16_t U16()
	{
		uint8_t b[2] = {};
		ok = ok && m_stream.ReadData(b, 2);
		return static_cast<uint16_t>(b[0] | b[1] << 8);
	}
	uint32_t U32()
	{
		uint8_t b[4] = {};
		ok = ok && m_stream.ReadData(b, 4);
		return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
			   static_cast<uint32_t>(b[3]) << 24;
	}
	float F32()
	{
		uint32_t v = U32();
		float f;
		std::memcpy(&f, &v, 4);
		// A damaged save never hands the simulation infinities.
		if (!std::isfinite(f))
			ok = false;
		return f;
	}
	Vector Vec()
	{
		float x = F32(), y = F32(), z = F32();
		return Vector(x, y, z);
	}
	uint64_t U64()
	{
		const uint64_t low = U32();
		return low | static_cast<uint64_t>(U32()) << 32;
	}
	// A token that may be missing (an older save ends before it): 0 then, the reader still good.
	uint64_t OptionalU64()
	{
		uint8_t b[8] = {};
		if (!ok || !m_stream.ReadData(b, 8))
			return 0;
		uint64_t v = 0;
		for (int i = 7; i >= 0; --i)
			v = v << 8 | b[i];
		return v;
	}

private:
	IPhysicsRestoreStream& m_stream;
};

enum StateBits : uint8_t
{
	kStatic = 0x1,
	kAsleep = 0x2,
	kMotion = 0x4,
	kGravity = 0x8,
	kCollisions = 0x10,
	kShadow = 0x20,
};

void WriteRagdollParams(CWriter& w, const constraint_ragdollparams_t& p)
{
	w.F32(p.constraint.strength);
	w.F32(p.constraint.forceLimit);
	w.F32(p.constraint.torqueLimit);
	w.F32(p.constraint.bodyMassScale[0]);
	w.F32(p.constraint.bodyMassScale[1]);
	w.U8(p.constraint.isActive ? 1 : 0);
	for (const auto* frame : {&p.constraintToReference, &p.constraintToAttached})
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				w.F32((*frame)[row][column]);
	w.U32(static_cast<uint32_t>(p.parentIndex));
	w.U32(static_cast<uint32_t>(p.childIndex));
	for (const constraint_axislimit_t& axis : p.axes)
	{
		w.F32(axis.minRotation);
		w.F32(axis.maxRotation);
		w.F32(axis.angularVelocity);
		w.F32(axis.torque);
	}
	w.U8(p.onlyAngularLimits ? 1 : 0);
	w.U8(p.isActive ? 1 : 0);
	w.U8(p.useClockwiseRotations ? 1 : 0);
}

constraint_ragdollparams_t ReadRagdollParams(CReader& r)
{
	constraint_ragdollparams_t p;
	p.constraint.strength = r.F32();
	p.constraint.forceLimit = r.F32();
	p.constraint.torqueLimit = r.F32();
	p.constraint.bodyMassScale[0] = r.F32();
	p.constraint.bodyMassScale[1] = r.F32();
	p.constraint.isActive = r.U8() != 0;
	for (auto* frame : {&p.constraintToReference, &p.constraintToAttached})
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				(*frame)[row][column] = r.F32();
	p.parentIndex = static_cast<int32_t>(r.U32());
	p.childIndex = static_cast<int32_t>(r.U32());
	for (constraint_axislimit_t& axis : p.axes)
	{
		axis.minRotation = r.F32();
		axis.maxRotation = r.F32();
		axis.angularVelocity = r.F32();
		axis.torque = r.F32();
	}
	p.onlyAngularLimits = r.U8() != 0;
	p.isActive = r.U8() != 0;
	p.useClockwiseRotations = r.U8() != 0;
	return p;
}
} // namespace

bool CHostPhysicsEnvironment::SaveGroup(IPhysicsSaveStream& stream, void* item)
{
	auto found = std::find_if(m_groups.begin(), m_groups.end(), [item](const auto& g) { return g.get() == item; });
	if (found == m_groups.end())
		return false;
	const CHostConstraintGroup& group = **found;
	CWriter w(stream);
	w.U32(static_cast<uint32_t>(group.m_params.additionalIterations));
	w.U32(static_cast<uint32_t>(group.m_params.minErrorTicks));
	w.F32(group.m_params.errorTolerance);
	w.U8(group.m_active ? 1 : 0);
	w.Token(item);
	return true;
}

bool CHostPhysicsEnvironment::SaveJoint(IPhysicsSaveStream& stream, void* item)
{
	auto found =
		std::find_if(m_constraints.begin(), m_constraints.end(), [item](const auto& c) { return c.get() == item; });
	if (found == m_constraints.end() || (*found)->m_kind != CHostPhysicsConstraint::Ragdoll)
		return false;
	const CHostPhysicsConstraint& joint = **found;
	constraint_ragdollparams_t params;
	std::memcpy(static_cast<void*>(&params), joint.m_params.data(), std::min(sizeof(params), joint.m_params.size()));
	CWriter w(stream);
	w.U8(static_cast<uint8_t>(joint.m_kind));
	w.Token(joint.m_reference);
	w.Token(joint.m_attached);
	w.Token(joint.m_group);
	w.U8(joint.m_active ? 1 : 0);
	WriteRagdollParams(w, params);
	return true;
}

bool CHostPhysicsEnvironment::RestoreGroup(const physrestoreparams_t& params)
{
	CReader r(*params.pRestore);
	constraint_groupparams_t group;
	group.additionalIterations = static_cast<int32_t>(r.U32());
	group.minErrorTicks = static_cast<int32_t>(r.U32());
	group.errorTolerance = r.F32();
	const bool active = r.U8() != 0;
	const uint64_t token = r.U64();
	if (!r.ok)
	{
		Warning("physics restore: the saved constraint group is cut short or damaged; not made\n");
		return false;
	}
	IPhysicsConstraintGroup* made = CreateConstraintGroup(group);
	if (active)
		made->Activate();
	if (token)
		m_restoredItems[token] = made;
	*params.ppObject = made;
	return true;
}

bool CHostPhysicsEnvironment::RestoreJoint(const physrestoreparams_t& params)
{
	CReader r(*params.pRestore);
	const uint8_t kind = r.U8();
	const uint64_t tokens[3] = {r.U64(), r.U64(), r.U64()};
	const bool active = r.U8() != 0;
	const constraint_ragdollparams_t record = ReadRagdollParams(r);
	if (!r.ok || kind != CHostPhysicsConstraint::Ragdoll)
	{
		Warning("physics restore: the saved joint is cut short, damaged or of a kind not kept; not made\n");
		return false;
	}
	// The joint's objects and group as this load made them again; one not made leaves no joint.
	void* items[3] = {};
	for (int i = 0; i < 3; ++i)
	{
		if (!tokens[i])
			continue;
		auto made = m_restoredItems.find(tokens[i]);
		if (made == m_restoredItems.end())
		{
			if (i < 2)
				return false;
			continue;
		}
		items[i] = made->second;
	}
	IPhysicsConstraint* joint = CreateRagdollConstraint(static_cast<IPhysicsObject*>(items[0]),
														static_cast<IPhysicsObject*>(items[1]),
														static_cast<IPhysicsConstraintGroup*>(items[2]), record);
	if (!joint)
		return false;
	if (!active)
		joint->Deactivate();
	joint->SetGameData(params.pGameData);
	*params.ppObject = joint;
	return true;
}

bool CHostPhysicsEnvironment::Save(const physsaveparams_t& params)
{
	if (!params.pSave)
		return false;
	if (params.type == PIID_IPHYSICSCONSTRAINTGROUP)
		return SaveGroup(*params.pSave, params.pObject);
	if (params.type == PIID_IPHYSICSCONSTRAINT)
		return SaveJoint(*params.pSave, params.pObject);
	if (params.type != PIID_IPHYSICSOBJECT)
		return false;
	CHostPhysicsObject* o = Find(static_cast<IPhysicsObject*>(params.pObject));
	if (!o)
		return false;
	CWriter w(*params.pSave);
	w.Vec(o->m_position);
	w.Vec(Vector(o->m_angles.x, o->m_angles.y, o->m_angles.z));
	w.Vec(o->m_velocity);
	w.Vec(o->m_angularVelocity);
	w.F32(o->m_collide ? 0.0f : o->m_radius);
	w.F32(o->m_mass);
	w.U32(static_cast<uint32_t>(o->m_material));
	w.U32(o->m_contents);
	w.U16(o->m_gameFlags);
	w.U16(o->m_callbackFlags);
	w.U16(o->m_gameIndex);
	w.U8(static_cast<uint8_t>((o->m_static ? kStatic : 0) | (o->m_asleep ? kAsleep : 0) | (o->m_motion ? kMotion : 0) |
							  (o->m_gravity ? kGravity : 0) | (o->m_collisions ? kCollisions : 0) |
							  (o->m_hasShadow ? kShadow : 0)));
	if (o->m_hasShadow)
	{
		w.F32(o->m_shadowMaxSpeed);
		w.F32(o->m_shadowMaxAngularSpeed);
		w.U8(o->m_shadowMoves ? 1 : 0);
		w.U8(o->m_shadowRotates ? 1 : 0);
	}
	w.Token(params.pObject);
	return true;
}

void CHostPhysicsEnvironment::PreRestore(const physprerestoreparams_t& params)
{
	m_remap.clear();
	m_restoredItems.clear();
	for (int i = 0; i < params.recreatedObjectCount && i < 1; ++i)
		m_remap.push_back(params.recreatedObjectList[i]);
}

bool CHostPhysicsEnvironment::Restore(const physrestoreparams_t& params)
{
	if (!params.pRestore || !params.ppObject)
		return false;
	if (params.type == PIID_IPHYSICSCONSTRAINTGROUP)
		return RestoreGroup(params);
	if (params.type == PIID_IPHYSICSCONSTRAINT)
		return RestoreJoint(params);
	if (params.type != PIID_IPHYSICSOBJECT)
		return false;
	CReader r(*params.pRestore);
	Vector position = r.Vec();
	Vector angles = r.Vec();
	Vector velocity = r.Vec();
	Vector angular = r.Vec();
	float radius = r.F32();
	float mass = r.F32();
	int material = static_cast<int>(r.U32());
	uint32_t contents = r.U32();
	uint16_t gameFlags = r.U16(), callbackFlags = r.U16(), gameIndex = r.U16();
	uint8_t bits = r.U8();
	float shadowSpeed = 0.0f, shadowAngular = 0.0f;
	bool shadowMoves = false, shadowRotates = false;
	if (bits & kShadow)
	{
		shadowSpeed = r.F32();
		shadowAngular = r.F32();
		shadowMoves = r.U8() != 0;
		shadowRotates = r.U8() != 0;
	}
	const uint64_t token = r.OptionalU64();
	if (!r.ok)
	{
		Warning("physics restore: the saved object is cut short or damaged; not made\n");
		return false;
	}
	objectparams_t objectParams;
	objectParams.mass = mass > 0.0f ? mass : 1.0f;
	objectParams.pGameData = params.pGameData;
	objectParams.pName = params.pName;
	objectParams.enableCollisions = (bits & kCollisions) != 0;
	QAngle orientation(angles.x, angles.y, angles.z);
	bool isStatic = (bits & kStatic) != 0;
	IPhysicsObject* object = nullptr;
	if (params.pCollisionModel)
		object = isStatic ? CreatePolyObjectStatic(params.pCollisionModel, material, position, orientation, &objectParams)
						  : CreatePolyObject(params.pCollisionModel, material, position, orientation, &objectParams);
	else if (radius > 0.0f)
		object = CreateSphereObject(radius, material, position, orientation, &objectParams, isStatic);
	if (!object)
		return false;
	CHostPhysicsObject* o = static_cast<CHostPhysicsObject*>(object);
	o->m_contents = contents;
	o->m_gameFlags = gameFlags;
	o->m_callbackFlags = callbackFlags;
	o->m_gameIndex = gameIndex;
	o->m_gravity = (bits & kGravity) != 0;
	if (!isStatic)
		o->m_motion = (bits & kMotion) != 0;
	if (bits & kShadow)
		o->SetShadow(shadowSpeed, shadowAngular, shadowMoves, shadowRotates);
	o->m_velocity = velocity;
	o->m_angularVelocity = angular;
	if (!(bits & kAsleep))
		o->Wake();
	if (token)
		m_restoredItems[token] = object;
	*params.ppObject = object;
	return true;
}
