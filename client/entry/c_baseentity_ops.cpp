// What the client's own map entities take from their key-values, the small
// setters of render colour, collision group and the entity flags that say
// whether an entity blocks sight, can be walked on or simulates itself, and
// the entity's one physics object.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/entry/c_baseentity.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_team.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/physics_engine.h"
#include "shared/physics/physics_setup.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entity/text_values.h"

// Turns key-value text into entity state, and holds the setters and physics calls that act on that
// state. KeyValue matches a key and routes its value to a setter; the float and vector forms print
// their numbers and take the same path. The physics part keeps one object per entity: the init
// calls destroy the old one, build another to suit the solid type and register it, and
// VPhysicsUpdate copies its placement back to the entity. A change of collision group has the
// object's filter rechecked, so it should go through SetCollisionGroup.
void C_BaseEntity::ParseMapData(IEntityMapKeys& reader)
{
	char key[kMapKeyLength];
	char value[kMapKeyLength];
	for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
		KeyValue(key, value);
}

bool C_BaseEntity::KeyValueFloat(const char* key, float number)
{
	char text[256];
	// Six decimals survive the trip through text, so 0.0000001 arrives as 0.
	snprintf(text, sizeof(text), "%f", static_cast<double>(number));
	return KeyValue(key, text);
}

bool C_BaseEntity::KeyValueVector(const char* key, const Vector& vector)
{
	// A float printed with %f takes at most 47 characters, so three of them with spaces and the
	// terminator need 144.
	char text[256];
	snprintf(text, sizeof(text), "%f %f %f", static_cast<double>(vector.x), static_cast<double>(vector.y),
			 static_cast<double>(vector.z));
	return KeyValue(key, text);
}

// Returns true for a known key even if its value changes nothing, and false for a null or unknown
// one. A null value is read as empty text.
bool C_BaseEntity::KeyValue(const char* keyIn, const char* value)
{
	if (!keyIn)
		return false;
	if (!value)
		value = "";
	// One block may hold several keys that differ only behind a '#'.
	char key[kMapKeyLength];
	// Copied because the cut below writes into the text: "origin#2" is matched as "origin".
	Q_strncpy(key, keyIn, sizeof(key));
	if (char* hash = std::strchr(key, '#'))
		*hash = 0;

	if (Q_StrCaseEqual(key, "rendercolor") || Q_StrCaseEqual(key, "rendercolor32"))
	{
		color32 colour;
		UTIL_StringToColor32(&colour, value);
		// The form without alpha keeps the present one, so rendercolor and renderamt may come in
		// either order.
		SetRenderColor(colour.r, colour.g, colour.b);
		return true;
	}
	if (Q_StrCaseEqual(key, "renderamt"))
	{
		// The cast keeps the low 8 bits: 255 stays 255, and 256 becomes 0.
		SetRenderAlpha(static_cast<uint8_t>(std::atoi(value)));
		return true;
	}
	if (Q_StrCaseEqual(key, "disableshadows"))
	{
		// The key can only switch the effect on; 0 does not clear one that is already set.
		if (std::atoi(value))
			AddEffects(EFFECTF_NOSHADOW);
		return true;
	}
	if (Q_StrCaseEqual(key, "disablereceiveshadows"))
	{
		if (std::atoi(value))
			AddEffects(EFFECTF_NORECEIVESHADOW);
		return true;
	}
	if (Q_StrCaseEqual(key, "mins") || Q_StrCaseEqual(key, "maxs"))
	{
		Vector bound;
		UTIL_StringToVector(&bound.x, value);
		// Through the property, so the size, radius and surrounding box follow the new corner.
		if (Q_StrCaseEqual(key, "mins"))
			m_Collision.SetCollisionBounds(bound, m_Collision.m_vecMaxs);
		else
			m_Collision.SetCollisionBounds(m_Collision.m_vecMins, bound);
		return true;
	}
	if (Q_StrCaseEqual(key, "nodamageforces"))
	{
		if (std::atoi(value))
			AddEFlags(EFLAG_NO_DAMAGE_FORCES);
		return true;
	}
	if (Q_StrCaseEqual(key, "angle"))
	{
		// A yaw alone; -1 looks straight up and any other negative value straight down.
		char text[64];
		float yaw = static_cast<float>(std::atof(value));
		// Text that is not a number reads as 0 and so counts as a yaw of 0.
		if (yaw >= 0.0f)
		{
			// Pitch and roll are kept: with local angles 10 0 5, a value of 90 goes on to the
			// angles key as 10 90 5.
			const QAngle& angles = GetLocalAngles();
			snprintf(text, sizeof(text), "%f %f %f", static_cast<double>(angles.x), static_cast<double>(yaw),
					 static_cast<double>(angles.z));
		}
		else
		{
			snprintf(text, sizeof(text), "%s", yaw == -1.0f ? "-90 0 0" : "90 0 0");
		}
		return KeyValue("angles", text);
	}
	if (Q_StrCaseEqual(key, "angles"))
	{
		QAngle angles;
		UTIL_StringToVector(&angles.x, value);
		SetAbsAngles(angles);
		return true;
	}
	if (Q_StrCaseEqual(key, "origin"))
	{
		Vector origin;
		UTIL_StringToVector(&origin.x, value);
		SetAbsOrigin(origin);
		return true;
	}
	return false;
}

void C_BaseEntity::SetRenderColor(uint8_t r, uint8_t g, uint8_t b) { SetRenderColor(r, g, b, m_clrRender.a); }

void C_BaseEntity::SetRenderColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
	color32 colour{r, g, b, a};
	if (colour != m_clrRender)
		m_clrRender = colour;
}

void C_BaseEntity::SetRenderAlpha(uint8_t a)
{
	if (m_clrRender.a != a)
		m_clrRender.a = a;
}

void C_BaseEntity::SetCollisionGroup(int group)
{
	if (m_CollisionGroup == group)
		return;
	// Stored before the recheck, so that a filter that looks at the group finds the new one.
	m_CollisionGroup = group;
	CollisionRulesChanged();
}

bool C_BaseEntity::ShouldCollide(int collisionGroup, int contentsMask) const
{
	// Debris collides only with what asks for debris.
	return collisionGroup != 1 || (contentsMask & 0x4000000) != 0;
}

void C_BaseEntity::SetBlocksLOS(bool blocks)
{
	// The flag is a negative one, so blocking sight means clearing it.
	blocks ? RemoveEFlags(EFLAG_DONTBLOCKLOS) : AddEFlags(EFLAG_DONTBLOCKLOS);
}

void C_BaseEntity::SetAIWalkable(bool walkable)
{
	walkable ? RemoveEFlags(EFLAG_DONTWALKON) : AddEFlags(EFLAG_DONTWALKON);
}

// MOVETYPE_VPHYSICS does not count as moving here, because that motion comes from the physics
// object through VPhysicsUpdate.
bool C_BaseEntity::IsMovingOrPlayer()
{
	return IsPlayer() || (m_MoveType != MOVETYPE_NONE && m_MoveType != MOVETYPE_VPHYSICS);
}

// The bit follows from the move type and does not update itself, so this has to run again after
// the move type changes.
void C_BaseEntity::UpdateStaticBit()
{
	const bool isStatic = !IsMovingOrPlayer();
	if (isStatic != IsEFlagSet(EFLAG_NO_GAME_PHYSICS_SIMULATION))
		isStatic ? AddEFlags(EFLAG_NO_GAME_PHYSICS_SIMULATION) : RemoveEFlags(EFLAG_NO_GAME_PHYSICS_SIMULATION);
}

C_Team* C_BaseEntity::GetTeam() const { return FindTeamByNumber(m_iTeamNum); }

C_BaseEntity* C_BaseEntity::Instance(int index) { return ClientEntityList().GetBaseEntity(index); }

void C_BaseEntity::SetOwnerEntity(C_BaseEntity* owner)
{
	if (owner)
		m_hOwnerEntity = owner->GetRefEHandle();
	else
		m_hOwnerEntity.Term();
}

void C_BaseEntity::ClearEffects()
{
	m_fEffects = 0;
	UpdateVisibility();
}

// --- the physics object ---------------------------------------------------------------------

void C_BaseEntity::VPhysicsSetObject(IPhysicsObject* object)
{
	// Only the pointer is replaced. The old object is not destroyed, so callers run
	// VPhysicsDestroyObject first, as the init calls do.
	if (m_pPhysObject && object)
		Warning("Overwriting physics object for %s\n", GetClassname());
	m_pPhysObject = object;
}

void C_BaseEntity::VPhysicsDestroyObject()
{
	if (!m_pPhysObject)
		return;
	PhysDestroyObject(m_pPhysObject, this);
	// Cleared so that a second call does nothing and nobody reaches the destroyed object through
	// the entity.
	m_pPhysObject = nullptr;
}

IPhysicsObject* C_BaseEntity::VPhysicsInitStatic()
{
	VPhysicsDestroyObject();
	IPhysicsObject* object = nullptr;
	// A SHAPE_BBOX box is built from the collision bounds and the origin without angles; other
	// solids take their shape from the model and turn with the entity.
	if (GetSolid() == SHAPE_BBOX)
		object = PhysModelCreateBox(this, m_Collision.m_vecMins, m_Collision.m_vecMaxs, GetAbsOrigin(), true);
	else if (GetSolid() != SHAPE_NONE)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		object = PhysModelCreateUnmoveable(this, GetModelIndex(), origin, angles);
	}
	VPhysicsSetObject(object);
	return object;
}

IPhysicsObject* C_BaseEntity::VPhysicsInitNormal(int solidType, int solidFlags, bool createAsleep, solid_t* solid)
{
	VPhysicsDestroyObject();
	// Set before PhysModelCreate is handed this entity, and kept even when SHAPE_NONE ends the
	// call without an object.
	m_Collision.m_Solid = static_cast<uint8_t>(solidType);
	m_Collision.m_usSolidFlags = static_cast<uint16_t>(solidFlags);
	if (solidType == SHAPE_NONE)
		return nullptr;
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	IPhysicsObject* object = PhysModelCreate(this, GetModelIndex(), origin, angles, solid);
	VPhysicsSetObject(object);
	SetMoveType(MOVETYPE_VPHYSICS);
	if (object && !createAsleep)
		object->Wake();
	return object;
}

IPhysicsObject* C_BaseEntity::VPhysicsInitShadow(bool allowMovement, bool allowRotation, solid_t* solid)
{
	VPhysicsDestroyObject();
	IPhysicsObject* object = nullptr;
	if (GetSolid() == SHAPE_BBOX)
		object = PhysModelCreateBox(this, m_Collision.m_vecMins, m_Collision.m_vecMaxs, GetAbsOrigin(), false);
	else if (GetSolid() == SHAPE_OBB)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		object = PhysModelCreateOBB(this, m_Collision.m_vecMins, m_Collision.m_vecMaxs, origin, angles, false);
	}
	else if (GetSolid() != SHAPE_NONE)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		object = PhysModelCreate(this, GetModelIndex(), origin, angles, solid);
	}
	if (!object)
		return nullptr;
	VPhysicsSetObject(object);
	object->SetShadow(10000.0f, 10000.0f, allowMovement, allowRotation);
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	// Gives the new shadow the entity's present placement as its first target, so it starts out
	// where the entity stands.
	object->UpdateShadow(origin, angles, false, 0.0f);
	return object;
}

void C_BaseEntity::CollisionRulesChanged()
{
	if (!m_pPhysObject)
		return;
	IPhysicsObject* objects[32];
	const int count = VPhysicsGetObjectList(objects, 32);
	for (int i = 0; i < count; ++i)
		if (objects[i])
			objects[i]->RecheckCollisionFilter();
}

// Returns how many entries were written, 0 or 1. The rest of the list is left untouched, so
// callers must go by the count.
int C_BaseEntity::VPhysicsGetObjectList(IPhysicsObject** list, int size)
{
	if (!m_pPhysObject || size <= 0)
		return 0;
	list[0] = m_pPhysObject;
	return 1;
}

void C_BaseEntity::VPhysicsUpdate(IPhysicsObject* object)
{
	// Only an entity moved by physics follows its object. For one made by VPhysicsInitShadow,
	// which leaves the move type alone, the entity leads.
	if (m_MoveType != MOVETYPE_VPHYSICS || !object)
		return;
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	// A NaN or infinite origin would spread to everything worked out from the placement.
	if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
	{
		Msg("Infinite values from vphysics!\n");
		origin = Vector(0, 0, 0);
	}
	SetAbsOrigin(origin);
	SetAbsAngles(angles);
	// Debris that comes to rest stops colliding with what is not debris.
	if (object->IsAsleep() && m_CollisionGroup == 3)
		SetCollisionGroup(1);
}

void C_BaseEntity::AddVelocityImpulse(const Vector& impulse)
{
	if (impulse == Vector(0, 0, 0))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		// Physics owns the velocity here, so without an object the impulse is dropped and the
		// entity's own velocity stays as it was.
		if (m_pPhysObject)
			m_pPhysObject->AddVelocity(&impulse, nullptr);
		return;
	}
	SetAbsVelocity(GetAbsVelocity() + impulse);
}

void C_BaseEntity::AddAngularImpulse(const QAngle& impulse)
{
	if (impulse == QAngle(0, 0, 0))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysObject)
		{
			const Vector spin(impulse.x, impulse.y, impulse.z);
			m_pPhysObject->AddVelocity(nullptr, &spin);
		}
		return;
	}
	m_vecAngVelocity = m_vecAngVelocity + impulse;
}

// --- identity and teams ---

const Vector& C_BaseEntity::GetPriorLocalOrigin() const
{
	// Needs two samples; with fewer, the present origin is returned. The reference may point into
	// the history, so copy the value before more samples are recorded.
	const Vector* prior = m_iv_vecOrigin.HistoryCount() > 1 ? m_iv_vecOrigin.SampleValues(1) : nullptr;
	return prior ? *prior : GetLocalOrigin();
}

const QAngle& C_BaseEntity::GetPriorLocalAngles() const
{
	const QAngle* prior = m_iv_angRotation.HistoryCount() > 1 ? m_iv_angRotation.SampleValues(1) : nullptr;
	return prior ? *prior : GetLocalAngles();
}

bool C_BaseEntity::InLocalTeam() const
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	// Without a local player the answer is false, whatever the entity's team.
	return local && local->GetTeamNumber() == GetTeamNumber();
}

// Moves a and b toward each other along their line by the distance between from and to; only that
// distance counts, not where the two points lie. With a at 0, b at 10 and a distance of 3, they
// end at 3 and 7. A distance of 8 carries them past each other, to 8 and 2.
void C_BaseEntity::NearestPointOnLine(Vector& a, Vector& b, const Vector& from, const Vector& to) const
{
	Vector along = b - a;
	const float length = along.Length();
	// Coinciding points give no direction and would divide by zero, so both are left as they are.
	if (length == 0.0f)
		return;
	along *= 1.0f / length;
	const float distance = (to - from).Length();
	a += along * distance;
	b -= along * distance;
}
