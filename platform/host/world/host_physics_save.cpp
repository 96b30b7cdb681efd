// Save and restore of physics objects. An object is written field by field,
// little-endian: position, angles, velocity, angular velocity (3 f32 each),
// sphere radius, mass (f32), material (i32), contents (u32), game flags,
// callback flags, game index (u16 each), state bits (u8: static, asleep,
// motion, gravity, collisions, shadow), then for a shadow its two speed limits
// (f32) and its two permissions (u8).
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
} // namespace

bool CHostPhysicsEnvironment::Save(const physsaveparams_t& params)
{
	if (params.type != PIID_IPHYSICSOBJECT || !params.pSave)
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
	return true;
}

void CHostPhysicsEnvironment::PreRestore(const physprerestoreparams_t& params)
{
	m_remap.clear();
	for (int i = 0; i < params.recreatedObjectCount && i < 1; ++i)
		m_remap.push_back(params.recreatedObjectList[i]);
}

bool CHostPhysicsEnvironment::Restore(const physrestoreparams_t& params)
{
	if (params.type != PIID_IPHYSICSOBJECT || !params.pRestore || !params.ppObject)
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
	*params.ppObject = object;
	return true;
}
