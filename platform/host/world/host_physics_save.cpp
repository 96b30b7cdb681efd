// Save and restore of physics objects. An object is written field by field,
// little-endian: position, angles, velocity, angular velocity (3 f32 each),
// sphere radius, mass (f32), material (i32), contents (u32), game flags,
// callback flags, game index (u16 each), state bits (u8: static, asleep,
// motion, gravity, collisions, shadow), then for a shadow its two speed limits
// (f32) and its two permissions (u8), and last the object's token (u64: the
// number the save gives it, 1 up in the order the save first names an item; only
// ever compared) by which the other records name it.
// A constraint group is its error parameters (i32, i32, f32), whether active
// (u8) and its token. A joint, a spring and a motion controller are written
// after the objects: the tokens of their objects, then their own state (below;
// a joint also its group's token, 0 for none, and the record it was made from).
// On restore the tokens are looked up among the objects restored so far and the
// world object the game names; a record naming an object not found is not made,
// a joint whose group was not made again stands alone.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"

namespace
{
// Builds records from fixed-width values, so the layout does not depend on the machine's byte
// order. It keeps no position or error state of its own: the order of calls is the format, and the
// restoring code has to read in the same order. The environment is held only to turn item pointers
// into tokens.
class CPhysicsSaveWriter
{
public:
	CPhysicsSaveWriter(IPhysicsSaveStream& stream, IPhysicsEnvironment& environment)
		: m_stream(stream), m_environment(environment)
	{
	}
	void U8(uint8_t v) { m_stream.WriteData(&v, 1); }
	void U16(uint16_t v)
	{
		// Low byte first: 0x1234 goes out as 0x34, 0x12.
		uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
		m_stream.WriteData(b, 2);
	}
	void U32(uint32_t v)
	{
		uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
						static_cast<uint8_t>(v >> 24)};
		m_stream.WriteData(b, 4);
	}
	void U64(uint64_t v)
	{
		// The low half goes first, as U64 in the reader expects.
		U32(static_cast<uint32_t>(v));
		U32(static_cast<uint32_t>(v >> 32));
	}
	void F32(float f)
	{
		uint32_t v;
		// The bits are copied, not converted, so the number comes back exactly as it was.
		std::memcpy(&v, &f, 4);
		U32(v);
	}
	void Vec(const Vector& v)
	{
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	// Asking for a token may hand out a new number, so the order in which records are written
	// decides the numbers. A null item writes 0, which a reader takes as no object.
	void Token(const void* item) { U64(m_environment.GetSaveToken(item)); }

private:
	IPhysicsSaveStream& m_stream;
	IPhysicsEnvironment& m_environment;
};

// Reads back what the writer wrote, with one sticky flag for the whole record. Once ok is false
// the && skips further stream reads and the integer readers answer 0, so a caller can read a long
// run of fields and test ok once at the end. It has to make that test before it uses the values.
class CPhysicsRestoreReader
{
public:
	explicit CPhysicsRestoreReader(IPhysicsRestoreStream& stream) : m_stream(stream) {}
	bool ok = true;
	uint8_t U8()
	{
		// The zero start gives a defined answer when the read is skipped because an earlier one
		// failed.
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
		// Each byte is widened to unsigned before the shift. As a plain int, a top byte of 0x80 or
		// more shifted by 24 would reach the sign bit.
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
		// The bad number itself is still returned; only ok tells the caller not to use it.
		return f;
	}
	uint64_t U64()
	{
		uint64_t low = U32();
		uint64_t high = U32();
		return low | high << 32;
	}
	Vector Vec()
	{
		// Separate declarators are evaluated from left to right, so x, y and z leave the stream in
		// the order written. Three F32() calls as constructor arguments would have no such
		// guaranteed order.
		float x = F32(), y = F32(), z = F32();
		return Vector(x, y, z);
	}

private:
	IPhysicsRestoreStream& m_stream;
};

// These values are part of the saved format: renumbering one changes the meaning of existing
// saves. kShadow also decides whether the four shadow fields follow in the record, so writer and
// reader must both go by it.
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

// Numbers an item on first sight and gives the same number from then on. The new number is worked
// out before emplace runs, and emplace leaves an existing entry alone: with an empty table the
// first item gets 1 and the second 2, and asking for the first again still gives 1. Null gets 0
// and takes no number.
uint64_t CHostPhysicsEnvironment::GetSaveToken(const void* item)
{
	if (!item)
		return 0;
	// Numbers, not addresses: the same state saves to the same bytes, however the items came to be.
	auto found = m_saveTokens.emplace(item, m_saveTokens.size() + 1);
	return found.first->second;
}

// Sends each kind of item to its own writer and writes plain objects here. An unknown type, or an
// item this environment does not own, answers false before a byte is written. The object's fields
// must stay in step with the reads in Restore.
bool CHostPhysicsEnvironment::Save(const physsaveparams_t& params)
{
	if (!params.pSave)
		return false;
	switch (params.type)
	{
	case PIID_IPHYSICSCONSTRAINTGROUP:
		return SaveGroup(*params.pSave, params.pObject);
	case PIID_IPHYSICSCONSTRAINT:
		return SaveConstraint(*params.pSave, params.pObject);
	case PIID_IPHYSICSSPRING:
		return SaveSpring(*params.pSave, params.pObject);
	case PIID_IPHYSICSVEHICLECONTROLLER:
		return SaveVehicleController(*params.pSave, params.pObject);
	case PIID_IPHYSICSMOTIONCONTROLLER:
		return SaveMotionController(*params.pSave, params.pObject);
	case PIID_IPHYSICSOBJECT:
		break;
	default:
		return false;
	}
	CHostPhysicsObject* o = Find(static_cast<IPhysicsObject*>(params.pObject));
	if (!o)
		return false;
	CPhysicsSaveWriter w(*params.pSave, *this);
	w.Vec(o->m_position);
	w.Vec(Vector(o->m_angles.x, o->m_angles.y, o->m_angles.z));
	w.Vec(o->m_velocity);
	w.Vec(o->m_angularVelocity);
	// A radius of 0 marks an object that has a collision model. The model is not in the record:
	// Restore gets it from its caller and looks at the radius only when there is none.
	w.F32(o->m_collide ? 0.0f : o->m_radius);
	w.F32(o->m_mass);
	// The cast keeps a negative index: -1 is written as 0xFFFFFFFF and Restore casts it back to
	// -1.
	w.U32(static_cast<uint32_t>(o->m_material));
	w.U32(o->m_contents);
	w.U16(o->m_gameFlags);
	w.U16(o->m_callbackFlags);
	w.U16(o->m_gameIndex);
	// For example, an awake, movable object with gravity and collisions and no shadow gives 0x4 +
	// 0x8 + 0x10 = 0x1C.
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

// Starts a restore with empty lookup tables. It has to run before the first Restore of a saved
// game, or tokens left from an earlier one, which also count up from 1, could match the wrong
// items.
void CHostPhysicsEnvironment::PreRestore(const physprerestoreparams_t& params)
{
	m_remap.clear();
	m_restoredItems.clear();
	// Only the first entry of the list is taken, and none when the count is 0. Other objects enter
	// the table as Restore makes them.
	for (int i = 0; i < params.recreatedObjectCount && i < 1; ++i)
		m_remap.push_back(params.recreatedObjectList[i]);
}

// Sends each kind of item to its own reader and remakes plain objects here. The whole record is
// read and checked before anything is created, so a damaged one leaves no half-made object behind,
// and the caller's pointer is written only on success.
bool CHostPhysicsEnvironment::Restore(const physrestoreparams_t& params)
{
	if (!params.pRestore || !params.ppObject)
		return false;
	switch (params.type)
	{
	case PIID_IPHYSICSCONSTRAINTGROUP:
		return RestoreGroup(*params.pRestore, params.ppObject);
	case PIID_IPHYSICSCONSTRAINT:
		return RestoreConstraint(*params.pRestore, params.pGameData, params.ppObject);
	case PIID_IPHYSICSSPRING:
		return RestoreSpring(*params.pRestore, params.ppObject);
	case PIID_IPHYSICSMOTIONCONTROLLER:
		return RestoreMotionController(*params.pRestore, params.ppObject);
	case PIID_IPHYSICSVEHICLECONTROLLER:
		return RestoreVehicleController(*params.pRestore, params.pGameTrace, params.ppObject);
	case PIID_IPHYSICSOBJECT:
		break;
	default:
		return false;
	}
	CPhysicsRestoreReader r(*params.pRestore);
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
	// The verdict on the record is taken before the token is read and put back afterwards, so a
	// missing token does not condemn the object. The separate flag matters because a token cut off
	// halfway could still come out as a nonzero number.
	const bool whole = r.ok;
	const uint64_t token = r.U64();
	// A record from before the tokens makes its object all the same; nothing can name it.
	const bool named = r.ok;
	r.ok = whole;
	if (!r.ok)
	{
		Warning("physics restore: the saved object is cut short or damaged; not made\n");
		return false;
	}
	objectparams_t objectParams;
	// A mass of 0 or less becomes 1, since the joint solver divides by the mass.
	objectParams.mass = mass > 0.0f ? mass : 1.0f;
	objectParams.pGameData = params.pGameData;
	objectParams.pName = params.pName;
	objectParams.enableCollisions = (bits & kCollisions) != 0;
	QAngle orientation(angles.x, angles.y, angles.z);
	bool isStatic = (bits & kStatic) != 0;
	IPhysicsObject* object = nullptr;
	// A collision model wins over the radius. With neither a model nor a positive radius nothing
	// is created, and the restore fails below.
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
	// A static object keeps the motion setting its creation gave it.
	if (!isStatic)
		o->m_motion = (bits & kMotion) != 0;
	if (bits & kShadow)
		o->SetShadow(shadowSpeed, shadowAngular, shadowMoves, shadowRotates);
	// Set after SetShadow, so the saved velocities are the ones that stand.
	o->m_velocity = velocity;
	o->m_angularVelocity = angular;
	if (!(bits & kAsleep))
		o->Wake();
	*params.ppObject = object;
	// Entered only once the object exists, so a joint or spring naming one that failed finds
	// nothing and is refused. Token 0 is kept out because it means no object.
	if (named && token)
		m_remap.push_back({token, object});
	return true;
}

// --- joints, springs and motion controllers --------------------------------------------------------

namespace
{
void WriteBreakable(CPhysicsSaveWriter& w, const constraint_breakableparams_t& b)
{
	w.F32(b.strength);
	w.F32(b.forceLimit);
	w.F32(b.torqueLimit);
	w.F32(b.bodyMassScale[0]);
	w.F32(b.bodyMassScale[1]);
	w.U8(b.isActive ? 1 : 0);
}

// Reads 21 bytes, five floats and a flag, in the order WriteBreakable puts them. It makes no check
// itself; the caller tests ok.
constraint_breakableparams_t ReadBreakable(CPhysicsRestoreReader& r)
{
	constraint_breakableparams_t b;
	b.strength = r.F32();
	b.forceLimit = r.F32();
	b.torqueLimit = r.F32();
	b.bodyMassScale[0] = r.F32();
	b.bodyMassScale[1] = r.F32();
	b.isActive = r.U8() != 0;
	return b;
}

// At most this many objects under one motion controller in a saved game.
constexpr uint32_t kMaxControlledObjects = 1024;
// No joint's record is longer than this.
constexpr uint32_t kMaxJointRecord = 4096;
} // namespace

// Has three outcomes. Token 0 gives null with found true, for an end that was saved without an
// object; a known token gives its object with found true; an unknown one, or one whose new object
// is null, gives null with found false. Callers must therefore look at found, not just at the
// pointer. The first match wins, so the entry from PreRestore comes before later ones.
IPhysicsObject* CHostPhysicsEnvironment::RestoredObject(uint64_t token, bool& found) const
{
	found = token == 0;
	if (found)
		return nullptr;
	for (const physrecreatedobject_t& entry : m_remap)
		if (entry.oldObject == token)
		{
			found = entry.pNewObject != nullptr;
			return static_cast<IPhysicsObject*>(entry.pNewObject);
		}
	return nullptr;
}

// Shared gate for joints and springs. The caller folds its own checks into whole, which is judged
// first because tokens from a damaged record mean nothing. Either end may come back null and still
// pass, if it was saved as null. When this answers false the objects array may be unset.
bool CHostPhysicsEnvironment::RestoredPair(bool whole, const uint64_t tokens[2], IPhysicsObject* objects[2],
										   const char* what) const
{
	if (!whole)
	{
		Warning("physics restore: the saved %s is cut short or damaged; not made\n", what);
		return false;
	}
	bool found[2];
	objects[0] = RestoredObject(tokens[0], found[0]);
	objects[1] = RestoredObject(tokens[1], found[1]);
	if (found[0] && found[1])
		return true;
	Warning("physics restore: a saved %s names an object the saved game does not hold; not made\n", what);
	return false;
}

bool CHostPhysicsEnvironment::SaveGroup(IPhysicsSaveStream& stream, void* item)
{
	// The item is compared by address only, so a pointer that is not in the list is refused
	// without being followed.
	auto found = std::find_if(m_groups.begin(), m_groups.end(), [item](const auto& g) { return g.get() == item; });
	if (found == m_groups.end())
		return false;
	const CHostConstraintGroup& group = **found;
	CPhysicsSaveWriter w(stream, *this);
	w.U32(static_cast<uint32_t>(group.m_params.additionalIterations));
	w.U32(static_cast<uint32_t>(group.m_params.minErrorTicks));
	w.F32(group.m_params.errorTolerance);
	w.U8(group.m_active ? 1 : 0);
	w.Token(item);
	return true;
}

// Remakes the group and files it under its token. RestoreConstraint looks there, so groups have to
// be restored before the joints that belong to them.
bool CHostPhysicsEnvironment::RestoreGroup(IPhysicsRestoreStream& stream, void** out)
{
	CPhysicsRestoreReader r(stream);
	constraint_groupparams_t params;
	params.additionalIterations = static_cast<int32_t>(r.U32());
	params.minErrorTicks = static_cast<int32_t>(r.U32());
	params.errorTolerance = r.F32();
	const bool active = r.U8() != 0;
	const uint64_t token = r.U64();
	if (!r.ok)
	{
		Warning("physics restore: the saved constraint group is cut short or damaged; not made\n");
		return false;
	}
	IPhysicsConstraintGroup* made = CreateConstraintGroup(params);
	if (active)
		made->Activate();
	// RestoreConstraint casts whatever it finds under a token to a constraint group, so nothing
	// else may be stored in this table.
	if (token)
		m_restoredItems[token] = made;
	*out = made;
	return true;
}

bool CHostPhysicsEnvironment::SaveConstraint(IPhysicsSaveStream& stream, void* item)
{
	auto it = std::find_if(m_constraints.begin(), m_constraints.end(), [item](const auto& c) { return c.get() == item; });
	if (it == m_constraints.end())
		return false;
	CHostPhysicsConstraint& joint = **it;
	// Saved in its solver's form: anchors in the objects' own frames, whatever moved since it was made.
	joint.Prepare();
	CPhysicsSaveWriter w(stream, *this);
	w.U8(static_cast<uint8_t>(joint.m_kind));
	w.Token(joint.m_reference);
	w.Token(joint.m_attached);
	// A working ball-and-socket joint with both its objects saves 1 + 2 = 3. A working pulley
	// saves 1, because Prepare marks pulleys as not solved.
	w.U8(static_cast<uint8_t>((joint.m_active ? 1 : 0) | (joint.m_solved ? 2 : 0) | (joint.m_lostObject ? 4 : 0)));
	WriteBreakable(w, joint.m_breakable);
	w.Vec(joint.m_anchor[0]);
	w.Vec(joint.m_anchor[1]);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			w.F32(joint.m_frame.m_flMatVal[row][column]);
	w.Vec(joint.m_axis);
	w.F32(joint.m_limits[0]);
	w.F32(joint.m_limits[1]);
	w.F32(joint.m_motorSpeed);
	w.F32(joint.m_motorLimit);
	w.Token(joint.m_group);
	// The record it was made from, which its kind reads again (a ragdoll joint's limits and frames).
	w.U32(static_cast<uint32_t>(joint.m_params.size()));
	for (uint8_t byte : joint.m_params)
		w.U8(byte);
	return true;
}

// Makes the joint from its raw record, then overwrites the solver's fields with the saved ones.
// The new joint thus carries on from the saved state instead of deriving it again from the
// objects' present positions.
bool CHostPhysicsEnvironment::RestoreConstraint(IPhysicsRestoreStream& stream, void* gameData, void** out)
{
	CPhysicsRestoreReader r(stream);
	const uint8_t kind = r.U8();
	// Items in a braced list are evaluated from left to right, so the reference's token is read
	// before the attached object's. The limits below rely on the same rule.
	const uint64_t tokens[2] = {r.U64(), r.U64()};
	const uint8_t bits = r.U8();
	const constraint_breakableparams_t breakable = ReadBreakable(r);
	Vector anchors[2];
	anchors[0] = r.Vec();
	anchors[1] = r.Vec();
	Matrix3x4 frame;
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			frame.m_flMatVal[row][column] = r.F32();
	const Vector axis = r.Vec();
	const float limits[2] = {r.F32(), r.F32()};
	const float motorSpeed = r.F32(), motorLimit = r.F32();
	const uint64_t groupToken = r.U64();
	const uint32_t recordSize = r.U32();
	std::vector<uint8_t> record;
	// The size is tested before the loop, so a damaged count cannot make the vector grow without
	// bound. A size of 4097 reads no bytes here, and the same test in the next check then refuses
	// the joint.
	if (r.ok && recordSize <= kMaxJointRecord)
		for (uint32_t i = 0; i < recordSize && r.ok; ++i)
			record.push_back(r.U8());
	IPhysicsObject* objects[2];
	// The kind is checked here because it is cast to the enum below. The test takes Length as the
	// highest kind, so a kind numbered after it would be refused until this line changes.
	if (!RestoredPair(r.ok && recordSize <= kMaxJointRecord && kind <= CHostPhysicsConstraint::Length, tokens,
					  objects, "joint"))
		return false;
	// A group not made again leaves the joint on its own.
	auto group = m_restoredItems.find(groupToken);
	IPhysicsConstraint* made = AddConstraint(
		static_cast<CHostPhysicsConstraint::Kind>(kind), objects[0], objects[1],
		group != m_restoredItems.end() ? static_cast<IPhysicsConstraintGroup*>(group->second) : nullptr,
		record.empty() ? nullptr : record.data(), record.size(), (bits & 1) != 0);
	if (!made)
		return false;
	auto* joint = static_cast<CHostPhysicsConstraint*>(made);
	// Keeps Prepare from running on the restored joint. It would work the anchors out again from
	// the record: a hinge's record holds a world position, so if its objects had moved 10 units
	// since it was made, the new anchors would be 10 units off.
	joint->m_prepared = true;
	joint->m_solved = (bits & 2) != 0;
	joint->m_lostObject = (bits & 4) != 0;
	joint->m_breakable = breakable;
	joint->m_anchor[0] = anchors[0];
	joint->m_anchor[1] = anchors[1];
	joint->m_frame = frame;
	joint->m_axis = axis;
	joint->m_limits[0] = limits[0];
	joint->m_limits[1] = limits[1];
	joint->m_motorSpeed = motorSpeed;
	joint->m_motorLimit = motorLimit;
	joint->SetGameData(gameData);
	*out = made;
	return true;
}

bool CHostPhysicsEnvironment::SaveSpring(IPhysicsSaveStream& stream, void* item)
{
	auto it = std::find_if(m_springs.begin(), m_springs.end(), [item](const auto& s) { return s.get() == item; });
	if (it == m_springs.end())
		return false;
	const CHostSpring& spring = **it;
	CPhysicsSaveWriter w(stream, *this);
	w.Token(spring.m_start);
	w.Token(spring.m_end);
	w.F32(spring.m_params.constant);
	w.F32(spring.m_params.naturalLength);
	w.F32(spring.m_params.damping);
	w.F32(spring.m_params.relativeDamping);
	// The end points in their objects' frames, where they are held now.
	w.Vec(spring.m_local[0]);
	w.Vec(spring.m_local[1]);
	// Bit 1 is the stretch-only setting and bit 2 the lost-object mark; a stretch-only spring that
	// has lost an object saves 3.
	w.U8(static_cast<uint8_t>((spring.m_params.onlyStretch ? 1 : 0) | (spring.m_lostObject ? 2 : 0)));
	return true;
}

bool CHostPhysicsEnvironment::RestoreSpring(IPhysicsRestoreStream& stream, void** out)
{
	CPhysicsRestoreReader r(stream);
	const uint64_t tokens[2] = {r.U64(), r.U64()};
	springparams_t params;
	params.constant = r.F32();
	params.naturalLength = r.F32();
	params.damping = r.F32();
	params.relativeDamping = r.F32();
	params.startPosition = r.Vec();
	params.endPosition = r.Vec();
	// The saved end points are already in their objects' frames. With false here, the CHostSpring
	// constructor would send them through WorldToLocal a second time and move them.
	params.useLocalPositions = true;
	const uint8_t bits = r.U8();
	params.onlyStretch = (bits & 1) != 0;
	IPhysicsObject* objects[2];
	if (!RestoredPair(r.ok, tokens, objects, "spring"))
		return false;
	IPhysicsSpring* made = CreateSpring(objects[0], objects[1], params);
	if (!made)
		return false;
	// The spring's parameters have no place for this mark, so it is set once the spring exists.
	static_cast<CHostSpring*>(made)->m_lostObject = (bits & 2) != 0;
	*out = made;
	return true;
}

bool CHostPhysicsEnvironment::SaveMotionController(IPhysicsSaveStream& stream, void* item)
{
	auto it = std::find_if(m_motionControllers.begin(), m_motionControllers.end(),
						   [item](const auto& c) { return c.get() == item; });
	if (it == m_motionControllers.end())
		return false;
	const CHostMotionController& controller = **it;
	CPhysicsSaveWriter w(stream, *this);
	w.U32(static_cast<uint32_t>(controller.m_priority));
	w.U32(static_cast<uint32_t>(controller.m_objects.size()));
	for (IPhysicsObject* object : controller.m_objects)
		w.Token(object);
	return true;
}

// The event handler is the game's: it hands it back as its entity is restored.
bool CHostPhysicsEnvironment::RestoreMotionController(IPhysicsRestoreStream& stream, void** out)
{
	CPhysicsRestoreReader r(stream);
	const int priority = static_cast<int>(r.U32());
	const uint32_t count = r.U32();
	// The count is tested before the loop, so a damaged one cannot make it read a huge list.
	if (!r.ok || count > kMaxControlledObjects)
	{
		Warning("physics restore: the saved motion controller is cut short or damaged; not made\n");
		return false;
	}
	std::vector<IPhysicsObject*> objects;
	// Unlike a joint, a controller is not refused over a missing object: the token is read and
	// skipped. If three were saved and one was not restored, the controller gets two.
	for (uint32_t i = 0; i < count && r.ok; ++i)
	{
		bool found = false;
		IPhysicsObject* object = RestoredObject(r.U64(), found);
		if (object)
			objects.push_back(object);
	}
	if (!r.ok)
	{
		Warning("physics restore: the saved motion controller is cut short or damaged; not made\n");
		return false;
	}
	// Created only after the last token has been read, so a record that ends early leaves no
	// controller behind.
	IPhysicsMotionController* made = CreateMotionController(nullptr);
	made->SetPriority(priority);
	for (IPhysicsObject* object : objects)
		made->AttachObject(object, true);
	*out = made;
	return true;
}

// The parameters go out as one raw block in the host's memory layout, unlike the other records,
// which are written field by field. The size ahead of the block lets the restore refuse a
// structure of another size. The running state follows field by field.
bool CHostPhysicsEnvironment::SaveVehicleController(IPhysicsSaveStream& stream, void* item)
{
	auto it = std::find_if(m_vehicleControllers.begin(), m_vehicleControllers.end(),
						   [item](const auto& c) { return c.get() == item; });
	if (it == m_vehicleControllers.end())
		return false;
	const CHostVehicleController& vehicle = **it;
	CPhysicsSaveWriter w(stream, *this);
	w.U32(static_cast<uint32_t>(sizeof(vehicleparams_t)));
	stream.WriteData(&vehicle.m_params, static_cast<int>(sizeof(vehicleparams_t)));
	w.U32(vehicle.m_type);
	w.Token(vehicle.m_body);
	w.F32(vehicle.m_state.speed);
	w.F32(vehicle.m_state.engineRPM);
	w.F32(vehicle.m_state.boostDelay);
	w.U32(static_cast<uint32_t>(vehicle.m_state.gear));
	w.U32(static_cast<uint32_t>(vehicle.m_state.boostTimeLeft));
	w.U8(vehicle.m_state.isSkidding ? 1 : 0);
	w.U8(vehicle.m_engineDisabled ? 1 : 0);
	w.U8(vehicle.m_occupied ? 1 : 0);
	return true;
}

// Restores in three steps: take in the raw parameter block, bound and check its numbers, then read
// the running state. A vehicle cannot be made without its body, so the body object has to be
// restored first.
bool CHostPhysicsEnvironment::RestoreVehicleController(IPhysicsRestoreStream& stream, IPhysicsGameTrace* trace,
													   void** out)
{
	CPhysicsRestoreReader r(stream);
	const uint32_t size = r.U32();
	vehicleparams_t params;
	// The size must match before the raw read, which fills params directly and would otherwise
	// overrun it or leave part of it unset. This read goes past the reader, so its result is
	// tested here and not through ok.
	if (!r.ok || size != sizeof(vehicleparams_t) || !stream.ReadData(&params, static_cast<int>(size)))
	{
		Warning("physics restore: the saved vehicle controller is cut short or from another build; not made\n");
		return false;
	}
	// The record came from a file: only finite numbers and counts the controller can hold.
	params.axleCount = std::clamp(params.axleCount, 0, vehicleparams_t::kMaxAxles);
	params.engine.gearCount = std::clamp(params.engine.gearCount, 0, vehicle_engineparams_t::kMaxGears);
	// Walks the whole axle array as plain floats, including the axles beyond axleCount, so a bad
	// number in an unused axle also refuses the record.
	const float* numbers = reinterpret_cast<const float*>(&params.axles[0]);
	bool finite = true;
	for (size_t i = 0; i < sizeof(params.axles) / (sizeof(float)); ++i)
		finite = finite && std::isfinite(numbers[i]);
	const vehicle_engineparams_t& engine = params.engine;
	for (float number : {engine.horsepower, engine.maxRPM, engine.maxSpeed, engine.maxRevSpeed, engine.boostForce,
						 engine.boostDelay, engine.boostDuration, params.steering.degrees})
		finite = finite && std::isfinite(number);
	const unsigned int type = r.U32();
	bool found = false;
	// found is not looked at: an unknown token and token 0 both give null, and the check on body
	// below refuses either.
	IPhysicsObject* body = RestoredObject(r.U64(), found);
	vehicle_operatingparams_t state;
	state.speed = r.F32();
	state.engineRPM = r.F32();
	state.boostDelay = r.F32();
	state.gear = static_cast<int>(r.U32());
	state.boostTimeLeft = static_cast<int>(r.U32());
	state.isSkidding = r.U8() != 0;
	const bool disabled = r.U8() != 0;
	const bool occupied = r.U8() != 0;
	if (!r.ok || !finite || !body)
	{
		Warning("physics restore: the saved vehicle controller is damaged or its body was not made; not made\n");
		return false;
	}
	auto* made = static_cast<CHostVehicleController*>(CreateVehicleController(body, params, type, trace));
	if (!made)
		return false;
	// Creation takes only the parameters, so the saved running state is put in afterwards.
	made->m_state = state;
	made->m_engineDisabled = disabled;
	made->m_occupied = occupied;
	*out = made;
	return true;
}
