// The particle trails' settings, keys, tables and create functions.
#include "server/effects/particle_trails.h"

#include <strings.h>

#include <cstdlib>

#include "platform/engine/globalvars.h"
#include "server/animation/baseanimating.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "shared/entity/text_values.h"

namespace
{
// Made by its factory name and activated, not spawned; none when the name makes something else.
template <class T> T* CreateTrail(const char* className)
{
	// The class name picks the factory and T says what the caller expects back, and nothing ties
	// the two together at compile time, so the result is checked below.
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	// The factory returns a plain CBaseEntity, so the cast checks at run time what was really
	// made. Asking for a SmokeTrail under "env_rockettrail" would give a real entity but a null
	// trail.
	T* trail = dynamic_cast<T*>(entity);
	if (!trail)
	{
		// The entity exists by this point, so returning null alone would leave it in the world
		// with no caller holding it.
		UTIL_Remove(entity);
		return nullptr;
	}
	// Activation happens while the settings still have their constructor values; what the caller
	// sets comes afterwards and relies on NetworkSet to be noticed.
	trail->Activate();
	return trail;
}

// The 1-based number of a named attachment of an animated entity; 0 otherwise.
int AttachmentNumber(CBaseEntity* entity, const char* attachment)
{
	// The condition covers both pointers: a null entity or a null name skips the lookup. That is
	// what lets FollowEntity(nullptr) pass through here without touching the entity.
	CBaseAnimating* animating = entity && attachment ? entity->GetBaseAnimating() : nullptr;
	return animating ? animating->LookupAttachment(attachment) : 0;
}

// Each number is kept in a byte, as a colour key of any entity is.
Vector ColorFromBytes(const char* text)
{
	// Cleared first, so the components start from zero before the text is read into them.
	color32 bytes{};
	UTIL_StringToColor32(&bytes, text);
	// Scales bytes to the 0 to 1 range that the colour vectors in the send tables declare. "255
	// 128 0" becomes 1.0, 0.50196, 0.0, while 300 wraps to 44 in its byte (300 - 256) and becomes
	// about 0.1725. The alpha byte is dropped.
	return Vector(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f);
}
} // namespace

// --- SmokeTrail ---------------------------------------------------------------------------------

DATA_BEGIN(SmokeTrail)
DATA_FIELD(m_StartColor, FIELD_VECTOR)
DATA_FIELD(m_EndColor, FIELD_VECTOR)
DATA_KEYFIELD(m_Opacity, FIELD_FLOAT, "opacity")
DATA_KEYFIELD(m_SpawnRate, FIELD_FLOAT, "spawnrate")
DATA_KEYFIELD(m_ParticleLifetime, FIELD_FLOAT, "lifetime")
DATA_FIELD(m_StopEmitTime, FIELD_TIME)
DATA_KEYFIELD(m_MinSpeed, FIELD_FLOAT, "minspeed")
DATA_KEYFIELD(m_MaxSpeed, FIELD_FLOAT, "maxspeed")
DATA_KEYFIELD(m_MinDirectedSpeed, FIELD_FLOAT, "mindirectedspeed")
DATA_KEYFIELD(m_MaxDirectedSpeed, FIELD_FLOAT, "maxdirectedspeed")
DATA_KEYFIELD(m_StartSize, FIELD_FLOAT, "startsize")
DATA_KEYFIELD(m_EndSize, FIELD_FLOAT, "endsize")
DATA_KEYFIELD(m_SpawnRadius, FIELD_FLOAT, "spawnradius")
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_FIELD(m_nAttachment, FIELD_INTEGER)
DATA_END()

#define QV_TRAIL_RATE_AND_COLOURS(rate, start, end, life)                                                              \
	SendPropFloat(SEND_MEMBER(rate), 8, 0, 1.0f, 1024.0f), SendPropVector(SEND_MEMBER(start), 8, 0, 0.0f, 1.0f),       \
		SendPropVector(SEND_MEMBER(end), 8, 0, 0.0f, 1.0f),                                                            \
		SendPropFloat(SEND_MEMBER(life), 16, PROPF_ROUNDUP, 0.1f, 100.0f)

QV_SERVER_CLASS_IMPL(SmokeTrail, DT_SmokeTrail)
SEND_TABLE_BEGIN(SmokeTrail, DT_SmokeTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	QV_TRAIL_RATE_AND_COLOURS(m_SpawnRate, m_StartColor, m_EndColor, m_ParticleLifetime),
	SendPropFloat(SEND_MEMBER(m_StopEmitTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_MinSpeed), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_MaxSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_MinDirectedSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_MaxDirectedSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_StartSize), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_EndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_SpawnRadius), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_bEmit), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nAttachment), 32, 0), SendPropFloat(SEND_MEMBER(m_Opacity), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_smoketrail, SmokeTrail);

// Mid grey in the 0 to 1 range; the numeric settings take the initial values written in the class.
SmokeTrail::SmokeTrail() : m_StartColor(0.5f, 0.5f, 0.5f) {}

// The name has to be the one registered with the factory above, and it must make a SmokeTrail;
// otherwise the caller gets null.
SmokeTrail* SmokeTrail::CreateSmokeTrail() { return CreateTrail<SmokeTrail>("env_smoketrail"); }

// Takes the three keys whose text needs converting before it is stored. Their fields are declared
// above without a key name, so the generic field handling has no name to match them by. Returning
// true tells the caller the key was used.
bool SmokeTrail::KeyValue(const char* keyName, const char* value)
{
	// Key names are compared without regard to case, so "StartColor" and "startcolor" are the same
	// key.
	if (strcasecmp(keyName, "startcolor") == 0)
	{
		SetStartColor(ColorFromBytes(value));
		return true;
	}
	if (strcasecmp(keyName, "endcolor") == 0)
	{
		SetEndColor(ColorFromBytes(value));
		return true;
	}
	if (strcasecmp(keyName, "emittime") == 0)
	{
		// The key holds a duration but the field holds a server time. With the clock at 0.5, "3"
		// is stored as 3.5, so the seconds count from the moment the key is read.
		SetStopEmitTime(MapEntity_KeyFloat(keyName, value) + Now());
		return true;
	}
	// Keys such as "opacity" and "spawnrate" go on to the base. "lifetime" is among them and is
	// mapped to m_ParticleLifetime, the particles' life, not the time until this entity is
	// removed.
	return BaseClass::KeyValue(keyName, value);
}

void SmokeTrail::FollowEntity(CBaseEntity* entity, const char* attachment)
{
	// Set on each call, even without a name, so following a new entity cannot keep the attachment
	// number of the previous one.
	SetAttachment(AttachmentNumber(entity, attachment));
	// The qualified name is needed. This class's FollowEntity hides the base's, and its second
	// argument has a default, so a bare FollowEntity(entity) would call this function again
	// without end.
	CBaseParticleEntity::FollowEntity(entity);
}

// --- RocketTrail --------------------------------------------------------------------------------

DATA_BEGIN(RocketTrail)
DATA_FIELD(m_StartColor, FIELD_VECTOR)
DATA_FIELD(m_EndColor, FIELD_VECTOR)
DATA_FIELD(m_Opacity, FIELD_FLOAT)
DATA_FIELD(m_SpawnRate, FIELD_FLOAT)
DATA_FIELD(m_ParticleLifetime, FIELD_FLOAT)
DATA_FIELD(m_StopEmitTime, FIELD_TIME)
DATA_FIELD(m_MinSpeed, FIELD_FLOAT)
DATA_FIELD(m_MaxSpeed, FIELD_FLOAT)
DATA_FIELD(m_StartSize, FIELD_FLOAT)
DATA_FIELD(m_EndSize, FIELD_FLOAT)
DATA_FIELD(m_SpawnRadius, FIELD_FLOAT)
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_FIELD(m_nAttachment, FIELD_INTEGER)
DATA_FIELD(m_bDamaged, FIELD_BOOLEAN)
DATA_FIELD(m_flFlareScale, FIELD_FLOAT)
DATA_END()

QV_SERVER_CLASS_IMPL(RocketTrail, DT_RocketTrail)
SEND_TABLE_BEGIN(RocketTrail, DT_RocketTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	QV_TRAIL_RATE_AND_COLOURS(m_SpawnRate, m_StartColor, m_EndColor, m_ParticleLifetime),
	SendPropFloat(SEND_MEMBER(m_StopEmitTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_MinSpeed), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_MaxSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_StartSize), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_EndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_SpawnRadius), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_bEmit), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nAttachment), 32, 0), SendPropFloat(SEND_MEMBER(m_Opacity), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bDamaged), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flFlareScale), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_rockettrail, RocketTrail);

// The same grey start as smoke, in the 0 to 1 range of the send table.
RocketTrail::RocketTrail() : m_StartColor(0.5f, 0.5f, 0.5f) {}

// Null when the entity cannot be made or is not a RocketTrail, so callers check before using the
// setters.
RocketTrail* RocketTrail::CreateRocketTrail() { return CreateTrail<RocketTrail>("env_rockettrail"); }

// Works as the smoke trail's does: a null entity clears the attachment and stops the following.
void RocketTrail::FollowEntity(CBaseEntity* entity, const char* attachment)
{
	SetAttachment(AttachmentNumber(entity, attachment));
	// Qualified for the same reason as in SmokeTrail: the default argument would otherwise turn
	// this into endless recursion.
	CBaseParticleEntity::FollowEntity(entity);
}

// Goes through NetworkSet so that switching a trail off after its first send still reaches the
// clients.
void RocketTrail::SetEmit(bool emit) { NetworkSet(m_bEmit, emit); }

// The flag is one unsigned bit in the send table and starts false.
void RocketTrail::SetDamaged(bool damaged) { NetworkSet(m_bDamaged, damaged); }

// --- SporeTrail and SporeExplosion --------------------------------------------------------------

DATA_BEGIN(SporeTrail)
DATA_FIELD(m_vecEndColor, FIELD_VECTOR)
DATA_FIELD(m_flSpawnRate, FIELD_FLOAT)
DATA_FIELD(m_flParticleLifetime, FIELD_FLOAT)
DATA_FIELD(m_flStartSize, FIELD_FLOAT)
DATA_FIELD(m_flEndSize, FIELD_FLOAT)
DATA_FIELD(m_flSpawnRadius, FIELD_FLOAT)
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_END()

QV_SERVER_CLASS_IMPL(SporeTrail, DT_SporeTrail)
SEND_TABLE_BEGIN(SporeTrail, DT_SporeTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropFloat(SEND_MEMBER(m_flSpawnRate), 8, 0, 1.0f, 1024.0f),
	SendPropVector(SEND_MEMBER(m_vecEndColor), 8, 0, 0.0f, 1.0f),
	SendPropFloat(SEND_MEMBER(m_flParticleLifetime), 16, PROPF_ROUNDUP, 0.1f, 100.0f),
	SendPropFloat(SEND_MEMBER(m_flStartSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flEndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flSpawnRadius), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_bEmit), 1, PROPF_UNSIGNED),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_sporetrail, SporeTrail);

// This trail has no start colour of its own; the constructor makes the entity's render colour
// opaque white instead. The chained assignment writes the four bytes directly, before the entity
// has been sent to anyone.
SporeTrail::SporeTrail() { m_clrRender.r = m_clrRender.g = m_clrRender.b = m_clrRender.a = 255; }

// A trail made here does not emit yet, because m_bEmit starts false; the caller has to turn it on.
SporeTrail* SporeTrail::CreateSporeTrail() { return CreateTrail<SporeTrail>("env_sporetrail"); }

// The fields carry no key names, unlike smoke's, so this table offers no map keys for them.
// m_bEmit is listed here but has no entry in the send table below.
DATA_BEGIN(SporeExplosion)
DATA_FIELD(m_flSpawnRate, FIELD_FLOAT)
DATA_FIELD(m_flParticleLifetime, FIELD_FLOAT)
DATA_FIELD(m_flStartSize, FIELD_FLOAT)
DATA_FIELD(m_flEndSize, FIELD_FLOAT)
DATA_FIELD(m_flSpawnRadius, FIELD_FLOAT)
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_END()

QV_SERVER_CLASS_IMPL(SporeExplosion, DT_SporeExplosion)
SEND_TABLE_BEGIN(SporeExplosion, DT_SporeExplosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropFloat(SEND_MEMBER(m_flSpawnRate), 8, 0, 1.0f, 1024.0f),
	SendPropFloat(SEND_MEMBER(m_flParticleLifetime), 16, PROPF_ROUNDUP, 0.1f, 100.0f),
	SendPropFloat(SEND_MEMBER(m_flStartSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flEndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flSpawnRadius), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_sporeexplosion, SporeExplosion);

// Opaque white render colour, as for the spore trail; the burst has no colour field of its own.
SporeExplosion::SporeExplosion() { m_clrRender.r = m_clrRender.g = m_clrRender.b = m_clrRender.a = 255; }

// As with the other create functions, the result may be null and carries default settings.
SporeExplosion* SporeExplosion::CreateSporeExplosion() { return CreateTrail<SporeExplosion>("env_sporeexplosion"); }

// --- CFireTrail ---------------------------------------------------------------------------------

DATA_BEGIN(CFireTrail)
DATA_FIELD(m_flLifetime, FIELD_FLOAT)
DATA_FIELD(m_nAttachment, FIELD_INTEGER)
DATA_END()

QV_SERVER_CLASS_IMPL(CFireTrail, DT_FireTrail)
SEND_TABLE_BEGIN(CFireTrail, DT_FireTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropInt(SEND_MEMBER(m_nAttachment), 32, 0), SendPropFloat(SEND_MEMBER(m_flLifetime), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_fire_trail, CFireTrail);

// The new trail has a flame lifetime of 0 and no attachment until the caller sets them.
CFireTrail* CFireTrail::CreateFireTrail() { return CreateTrail<CFireTrail>("env_fire_trail"); }

// Passing null detaches the fire and resets its attachment to 0.
void CFireTrail::FollowEntity(CBaseEntity* entity, const char* attachment)
{
	// The name is resolved to a number once, here; the clients are sent the number, not the name.
	SetAttachment(AttachmentNumber(entity, attachment));
	// Must name the base class, or the default argument would make the function call itself.
	CBaseParticleEntity::FollowEntity(entity);
}
