// "env_beam" (continuous beams that follow their ends, strikers that send
// temporary beams, touch filters, random strikes) and "env_laser".
#include "server/effects/env_beam.h"
#include "server/effects/effect_time.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/sprite.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/world/filters.h"

// Draws beams for two entities, both driven by think functions that reschedule themselves. A
// continuous beam has its ends set once on activation, and each think then relinks or damages
// along it and looks for something touching it. A striker draws nothing itself: each think picks
// its ends or searches for surfaces, sends a temporary beam to clients and waits out life plus
// pause. The laser traces from its origin towards a target each think and moves its end and sprite
// to where the trace stopped. Turning on restarts the shared fire time, which holds back
// continuous damage for a tenth of a second.
extern ConVar r_visualizetraces;

namespace
{
constexpr unsigned int kDamageMask = 0x200400B;
constexpr unsigned int kTouchMask = 0x46004003;
constexpr unsigned int kStrikeMask = 0x400B;
constexpr int kRandomTries = 10;
constexpr int kGlowRenderMode = 3;

// Pooled "prop_physics" for the touch test; made anew in every precache.
string_t g_iszPhysicsPropClassname;

bool IsPhysicsProp(CBaseEntity* entity)
{
	// Before any beam has precached there is no pooled name, so the literal is compared instead. A
	// null entity is not a prop.
	return entity && (g_iszPhysicsPropClassname ? entity->ClassMatches(g_iszPhysicsPropClassname)
												: entity->ClassMatches("prop_physics"));
}

Vector RandomDirection()
{
	// The random vector's length varies; normalising it makes a trace of direction times m_radius
	// reach exactly m_radius.
	Vector direction = RandomVectorInRange(-1.0f, 1.0f);
	NormalizeVector(direction);
	return direction;
}
} // namespace

bool CTraceFilterPlayersNPCs::ShouldHitEntity(IHandleEntity* handle, int)
{
	// Static props have no entity and are never hit.
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (!entity)
		return false;
	// Players and NPCs both stop the trace whatever the beam's touch type is. AcceptsToucher does
	// the finer sorting afterwards on the one entity that was hit.
	return entity->IsPlayer() || entity->IsNPC() || (m_bPhysicsProps && IsPhysicsProp(entity));
}

// --- env_beam -----------------------------------------------------------------------------------

DATA_BEGIN(CEnvBeam)
DATA_FIELD(m_active, FIELD_INTEGER)
DATA_FIELD(m_spriteTexture, FIELD_MODELINDEX)
DATA_KEYFIELD(m_iszStartEntity, FIELD_STRING, "LightningStart")
DATA_KEYFIELD(m_iszEndEntity, FIELD_STRING, "LightningEnd")
DATA_KEYFIELD(m_life, FIELD_FLOAT, "life")
DATA_KEYFIELD(m_boltWidth, FIELD_FLOAT, "BoltWidth")
DATA_KEYFIELD(m_noiseAmplitude, FIELD_FLOAT, "NoiseAmplitude")
DATA_KEYFIELD(m_speed, FIELD_INTEGER, "TextureScroll")
DATA_KEYFIELD(m_restrike, FIELD_FLOAT, "StrikeTime")
DATA_KEYFIELD(m_iszSpriteName, FIELD_STRING, "texture")
DATA_KEYFIELD(m_frameStart, FIELD_INTEGER, "framestart")
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "Radius")
DATA_KEYFIELD(m_TouchType, FIELD_INTEGER, "TouchType")
DATA_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername")
DATA_FIELD(m_hFilter, FIELD_EHANDLE)
DATA_THINKFUNC(StrikeThink)
DATA_THINKFUNC(UpdateThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "StrikeOnce", InputStrikeOnce)
DATA_OUTPUT(m_OnTouchedByEntity, "OnTouchedByEntity")
DATA_END()

QV_ENTITY_FACTORY(env_beam, CEnvBeam);

CEnvBeam::CEnvBeam() { m_hFilter = nullptr; }

void CEnvBeam::Precache()
{
	// A map may name the texture without its extension: "sprites/laserbeam" becomes
	// "sprites/laserbeam.vmt". The longer name is stored back because ConfigureBeam later uses it
	// as the model name.
	if (m_iszSpriteName && !strcasestr(STRING(m_iszSpriteName), ".vmt"))
	{
		char name[512];
		snprintf(name, sizeof(name), "%s", STRING(m_iszSpriteName));
		Q_SetExtension(name, ".vmt", sizeof(name));
		m_iszSpriteName = AllocPooledString(name);
	}
	g_iszPhysicsPropClassname = AllocPooledString("prop_physics");
	m_spriteTexture = m_iszSpriteName ? PrecacheModel(STRING(m_iszSpriteName)) : 0;
	BaseClass::Precache();
}

void CEnvBeam::Spawn()
{
	// Removal waits for the first think instead of happening inside Spawn, so whoever is creating
	// the entity still holds a live one when Spawn returns.
	if (!m_iszSpriteName)
	{
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(ThinkAtOnce());
		return;
	}
	BaseClass::Spawn();
	m_noiseAmplitude = std::min(m_noiseAmplitude, kMaxBeamNoise);
	SetWidth(m_boltWidth);
	// ConfigureBeam sets the width again but leaves the end width alone, so the taper chosen here
	// survives activation.
	SetEndWidth((m_spawnflags & SF_BEAM_TAPEROUT) ? 0.0f : GetWidth());
	if (!IsContinuous())
	{
		m_active = 0;
		// An unnamed striker cannot be addressed by name, so it starts by itself, as does one
		// flagged to start on. Both strike first one second after spawning; a named one without
		// the flag waits for an input.
		if (!m_iName || (m_spawnflags & SF_BEAM_STARTON))
		{
			SetThink(&CEnvBeam::StrikeThink);
			SetNextThink(Now() + 1.0f);
		}
		return;
	}
	SetThink(&CEnvBeam::UpdateThink);
	SetNextThink(ThinkAtOnce());
	// Starts the damage clock, so UpdateThink deals its first damage no sooner than a tenth of a
	// second from now.
	SetFireTime(Now());
	if (m_iName)
	{
		if (m_spawnflags & SF_BEAM_STARTON)
			m_active = 1;
		else
		{
			AddEffects(EFFECTF_NODRAW);
			m_active = 0;
			// Cancels the think scheduled a few lines above, so this must stay after it. TurnOn
			// schedules the next one.
			SetNextThink(-1.0f);
		}
	}
}

// Names are resolved here and not in Spawn, because entities placed later in the map may not exist
// yet when this one spawns. Strikers look up their ends at each strike, so they skip
// ConfigureBeam.
void CEnvBeam::Activate()
{
	m_hFilter = nullptr;
	// A name that belongs to something other than a filter gives null from the cast, and
	// AcceptsToucher treats null as no filter at all.
	if (m_iFilterName)
		m_hFilter = dynamic_cast<CBaseFilter*>(gEntList.FindEntityByName(nullptr, m_iFilterName));
	BaseClass::Activate();
	if (IsContinuous())
		ConfigureBeam();
}

// Sets up a continuous beam from its keys. If either end is not found it returns before changing
// anything, so the beam keeps what Spawn gave it.
void CEnvBeam::ConfigureBeam()
{
	CBaseEntity* start = gEntList.FindEntityByName(nullptr, m_iszStartEntity);
	CBaseEntity* end = gEntList.FindEntityByName(nullptr, m_iszEndEntity);
	if (!start || !end)
		return;
	SetNumBeamEnts(2);
	// Holds the scroll rate to 0 to 100: a key of 250 becomes 100 and -5 becomes 0.
	m_speed = std::max(0, std::min(m_speed, 100));
	// This is a warning and nothing more; the beam is still configured with the ends it has.
	if (end == this && start != this)
		Warning("env_beams cannot have the end entity be the beam itself\n"
				"unless the start entity is also the beam itself!\n");
	m_ModelName = m_iszSpriteName;
	UpdateTransmitState();
	SetTexture(m_spriteTexture);
	SetType(BEAM_TYPE_POINT_TO_ENTITY);
	// An end that counts as a fixed point is stored as a position, taken once. Any other end is
	// stored as an entity, so the beam can follow it as it moves.
	if (IsFixedPointEntity(start))
		SetAbsStartPos(start->GetAbsOrigin());
	else
		SetStartEntity(start);
	if (IsFixedPointEntity(end))
		SetAbsEndPos(end->GetAbsOrigin());
	else
		SetEndEntity(end);
	RelinkBeam();
	SetWidth(std::min(kMaxBeamWidth, m_boltWidth));
	SetNoise(std::min(kMaxBeamNoise, m_noiseAmplitude));
	SetFrame(static_cast<float>(m_frameStart));
	SetScrollRate(m_speed);
	// Shading in wins when both flags are set.
	if (m_spawnflags & SF_BEAM_SHADEIN)
		SetBeamFlags(BEAM_FLAG_SHADE_IN);
	else if (m_spawnflags & SF_BEAM_SHADEOUT)
		SetBeamFlags(BEAM_FLAG_SHADE_OUT);
}

// Does not check whether the beam is already on; the input handlers test m_active first. A second
// call would restart the damage clock and, for a continuous beam, spark again.
void CEnvBeam::TurnOn()
{
	m_active = 1;
	if (!IsContinuous())
	{
		// Turned on by an input, a striker strikes at the next think, without the one-second wait
		// it has after spawning.
		SetThink(&CEnvBeam::StrikeThink);
		SetNextThink(ThinkAtOnce());
		return;
	}
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	DoSparks(GetAbsStartPos(), GetAbsEndPos());
	SetThink(&CEnvBeam::UpdateThink);
	SetNextThink(ThinkAtOnce());
	// Time spent off must not count towards the tenth of a second that UpdateThink waits before
	// damaging.
	SetFireTime(Now());
}

void CEnvBeam::TurnOff()
{
	m_active = 0;
	// A striker draws through temporary beams, so there is nothing of its own to hide; for it,
	// clearing the think below is what stops it.
	if (IsContinuous())
		AddEffects(EFFECTF_NODRAW);
	SetNextThink(-1.0f);
	SetThink(nullptr);
}

void CEnvBeam::InputTurnOn(InputData&)
{
	if (!m_active)
		TurnOn();
}

void CEnvBeam::InputTurnOff(InputData&)
{
	if (m_active)
		TurnOff();
}

void CEnvBeam::InputToggle(InputData&)
{
	if (m_active)
		TurnOff();
	else
		TurnOn();
}

// Strikes once whether the beam is on or off, and leaves m_active and the schedule as they were.
void CEnvBeam::InputStrikeOnce(InputData&) { Strike(); }

// Decides whether an entity on the beam trips it: first by touch type, then by the filter entity.
// TOUCH_NONE is not turned away here and would let players and NPCs pass, so callers must check
// for it first, as UpdateThink does.
bool CEnvBeam::AcceptsToucher(CBaseEntity* entity)
{
	if (!entity)
		return false;
	bool passed = false;
	// Each test excludes the opposite "only" type, so types 3 and 4 take both players and NPCs.
	// With type 2 a player fails here and an NPC passes the next test.
	if (m_TouchType != TOUCH_NPC_ONLY && entity->IsPlayer())
		passed = true;
	if (m_TouchType != TOUCH_PLAYER_ONLY && entity->IsNPC())
		passed = true;
	if (m_TouchType == TOUCH_PLAYER_OR_NPC_OR_PHYSICS_PROP && IsPhysicsProp(entity))
		passed = true;
	if (!passed)
		return false;
	// The plain cast relies on Activate storing nothing but a CBaseFilter or null. If the filter
	// entity is removed later the handle reads null and the touch type alone decides.
	auto* filter = static_cast<CBaseFilter*>(m_hFilter.Get());
	return !filter || filter->PassesFilter(entity);
}

// One update of a continuous beam: damage or relink, then the touch test, then the next think. It
// keeps running because it reschedules itself at the end.
void CEnvBeam::UpdateThink()
{
	const Vector start = GetAbsStartPos();
	const Vector end = GetAbsEndPos();
	// With a fire time of 10.0, thinks before 10.1 relink the beam and the first one at or after
	// it damages instead.
	if (m_flDamage > 0.0f && Now() >= m_flFireTime + 0.1f)
	{
		TraceResult trace;
		UTIL_TraceLine(start, end, kDamageMask, nullptr, 0, &trace);
		BeamDamage(&trace);
	}
	else
		RelinkBeam();
	if (m_TouchType != TOUCH_NONE)
	{
		TraceResult trace;
		CTraceFilterPlayersNPCs players;
		CTraceFilterPlayersNPCsPhysicsProps playersAndProps;
		ITraceFilter* filter = m_TouchType == TOUCH_PLAYER_OR_NPC_OR_PHYSICS_PROP
								   ? static_cast<ITraceFilter*>(&playersAndProps)
								   : static_cast<ITraceFilter*>(&players);
		// This trace is separate from the damage trace because it has its own mask and meets
		// players, NPCs and, for type 4, physics props. It reports the first one along the beam;
		// if AcceptsToucher refuses that one, others behind it are not considered during this
		// think.
		UTIL_TraceLine(start, end, kTouchMask, filter, &trace);
		CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
		if (trace.fraction != 1.0f && AcceptsToucher(hit))
		{
			// Tripped: the beam stops following and touching until it is turned on again.
			m_OnTouchedByEntity.FireOutput(hit, this, 0.0f);
			// Leaving without SetNextThink is what stops the beam. m_active stays 1, so to the
			// inputs the beam still counts as on.
			return;
		}
	}
	SetNextThink(ThinkAtOnce());
}

void CEnvBeam::StrikeThink()
{
	// A striker with no life is one with the ring flag, since otherwise it would be continuous. It
	// strikes once and is not scheduled again.
	if (m_life != 0.0f)
	{
		// With life 0.5 and strike time 2, strikes come 2.5 seconds apart, or between 0.5 and 2.5
		// with the random flag.
		const float pause = (m_spawnflags & SF_BEAM_RANDOM) ? EngineRandomFloat(0.0f, m_restrike) : m_restrike;
		// Scheduled before striking, so a strike that finds no end or no surface does not break
		// the series.
		SetNextThink(Now() + m_life + pause);
	}
	m_active = 1;
	// The names given choose the strike. An end name means a beam between two entities, a start
	// name alone means a bolt from that entity to a random surface, and no names mean a bolt
	// between two surfaces around the beam.
	if (m_iszEndEntity)
	{
		Strike();
		return;
	}
	if (!m_iszStartEntity)
	{
		StrikeRandomArea();
		return;
	}
	if (CBaseEntity* start = gEntList.FindEntityByName(nullptr, m_iszStartEntity))
		StrikeRandomPoint(start->GetAbsOrigin());
	else
		Msg("env_beam: unknown entity \"%s\"\n", STRING(m_iszStartEntity));
}

void CEnvBeam::Strike()
{
	// Both ends are looked up again for each strike, so entities that appeared or went away since
	// the last one are taken into account.
	CBaseEntity* start = PickRandomEntityByName(STRING(m_iszStartEntity));
	CBaseEntity* end = PickRandomEntityByName(STRING(m_iszEndEntity));
	if (!start || !end)
		return;
	// Strikers do not pass through ConfigureBeam, so the scroll range is applied here as well.
	m_speed = std::max(0, std::min(m_speed, 100));
	const bool ring = (m_spawnflags & SF_BEAM_RING) != 0;
	const int frameRate = static_cast<int>(m_flFrameRate);
	const color32 colour = m_clrRender;
	CBroadcastRecipientFilter filter;
	const bool pointStart = IsFixedPointEntity(start);
	const bool pointEnd = IsFixedPointEntity(end);
	if (pointStart || pointEnd)
	{
		// A ring needs two entities to turn around.
		if (ring)
			return;
		const Vector startOrigin = start->GetAbsOrigin();
		const Vector endOrigin = end->GetAbsOrigin();
		// Each end is sent in one of two forms: a fixed point as index 0 with a position, an
		// entity as its index with a null position.
		g_pTempEntsSystem->BeamEntPoint(filter, 0.0f, pointStart ? 0 : start->entindex(),
										pointStart ? &startOrigin : nullptr, pointEnd ? 0 : end->entindex(),
										pointEnd ? &endOrigin : nullptr, m_spriteTexture, 0, m_frameStart, frameRate,
										m_life, m_boltWidth, m_boltWidth, 0, m_noiseAmplitude, colour.r, colour.g,
										colour.b, colour.a, m_speed);
	}
	else if (ring)
		g_pTempEntsSystem->BeamRing(filter, 0.0f, start->entindex(), end->entindex(), m_spriteTexture, 0, m_frameStart,
									frameRate, m_life, m_boltWidth, 0.0f, m_noiseAmplitude, colour.r, colour.g,
									colour.b, colour.a, m_speed, 0);
	else
		g_pTempEntsSystem->BeamEnts(filter, 0.0f, start->entindex(), end->entindex(), m_spriteTexture, 0, m_frameStart,
									frameRate, m_life, m_boltWidth, m_boltWidth, 0, m_noiseAmplitude, colour.r,
									colour.g, colour.b, colour.a, m_speed);
	DoSparks(start->GetAbsOrigin(), end->GetAbsOrigin());
	// A strike deals its whole damage at once, along a line between the two origins. A continuous
	// beam instead damages from UpdateThink, paced by the fire time.
	if (m_flDamage > 0.0f)
	{
		TraceResult trace;
		UTIL_TraceLine(start->GetAbsOrigin(), end->GetAbsOrigin(), kDamageMask, nullptr, 0, &trace);
		BeamDamageInstant(&trace, m_flDamage);
	}
}

// Traces for a random strike, ignoring the beam entity itself. With r_visualizetraces set it also
// draws the path in red, up to where the trace stopped and not to the end that was asked for.
void CEnvBeam::RandomTrace(const Vector& start, const Vector& end, TraceResult* trace)
{
	UTIL_TraceLine(start, end, kStrikeMask, this, 0, trace);
	if (r_visualizetraces.GetBool())
		DebugOverlay_Line(trace->startpos, trace->endpos, 255, 0, 0, true, -1.0f);
}

// Looks for two surfaces within m_radius that can see each other and joins them with a bolt. Each
// try costs up to three traces, and after ten failed tries this strike sends nothing.
void CEnvBeam::StrikeRandomArea()
{
	const Vector& origin = GetAbsOrigin();
	for (int attempt = 0; attempt < kRandomTries; ++attempt)
	{
		const Vector first = RandomDirection();
		TraceResult one;
		RandomTrace(origin, origin + first * m_radius, &one);
		if (one.fraction == 1.0f)
			continue;
		Vector second;
		// Draws again until the second direction is at least a right angle away from the first, so
		// the bolt spans the space around the beam. The sign of the dot product is enough for
		// that, so normalising can wait until after the loop.
		do
		{
			second = RandomVectorInRange(-1.0f, 1.0f);
		} while (DotProduct(first, second) > 0.0f);
		NormalizeVector(second);
		TraceResult two;
		RandomTrace(origin, origin + second * m_radius, &two);
		if (two.fraction == 1.0f)
			continue;
		// Points closer than a tenth of the radius would make a stub of a bolt; with radius 100
		// that is under 10 units.
		if ((one.endpos - two.endpos).Length() < m_radius * 0.1f)
			continue;
		TraceResult between;
		// Something solid between the two points would have the bolt pass through it, so such a
		// pair is dropped and a new one tried.
		RandomTrace(one.endpos, two.endpos, &between);
		if (between.fraction != 1.0f)
			continue;
		SendBolt(one.endpos, two.endpos);
		return;
	}
}

void CEnvBeam::StrikeRandomPoint(const Vector& source)
{
	for (int attempt = 0; attempt < kRandomTries; ++attempt)
	{
		TraceResult trace;
		RandomTrace(source, source + RandomDirection() * m_radius, &trace);
		// The trace must hit something, and not too near: with radius 100, a surface under 10
		// units away is refused. The bolt starts at the source itself, so no second surface or
		// clear-line test is needed.
		if ((trace.endpos - source).Length() >= m_radius * 0.1f && trace.fraction != 1.0f)
		{
			SendBolt(source, trace.endpos);
			return;
		}
	}
}

// Sends the bolt for both random strikes. It sparks at the ends but does no damage trace, unlike
// Strike.
void CEnvBeam::SendBolt(const Vector& start, const Vector& end)
{
	CBroadcastRecipientFilter filter;
	const color32 colour = m_clrRender;
	g_pTempEntsSystem->BeamPoints(filter, 0.0f, &start, &end, m_spriteTexture, 0, m_frameStart,
								  static_cast<int>(m_flFrameRate), m_life, m_boltWidth, m_boltWidth, 0,
								  m_noiseAmplitude, colour.r, colour.g, colour.b, colour.a, m_speed);
	DoSparks(start, end);
}

// --- env_laser ----------------------------------------------------------------------------------

DATA_BEGIN(CEnvLaser)
DATA_KEYFIELD(m_iszLaserTarget, FIELD_STRING, "LaserTarget")
DATA_FIELD(m_pSprite, FIELD_EHANDLE)
DATA_KEYFIELD(m_iszSpriteName, FIELD_STRING, "EndSprite")
DATA_FIELD(m_firePosition, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_flStartFrame, FIELD_FLOAT, "framestart")
DATA_THINKFUNC(StrikeThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(env_laser, CEnvLaser);

CEnvLaser::CEnvLaser() { m_pSprite = nullptr; }

// Null when the laser has no end sprite or the sprite has been removed, so callers test the result
// each time.
CSprite* CEnvLaser::EndSprite() const { return static_cast<CSprite*>(m_pSprite.Get()); }

// These keys go straight to the beam's own setters because CEnvLaser has no fields for them. A
// null value is read as empty text for them, while other keys reach the base class with the value
// unchanged.
bool CEnvLaser::KeyValue(const char* keyName, const char* value)
{
	const char* text = value ? value : "";
	if (strcasecmp(keyName, "width") == 0)
		SetWidth(MapEntity_KeyFloat(keyName, text));
	else if (strcasecmp(keyName, "NoiseAmplitude") == 0)
		SetNoise(static_cast<float>(MapEntity_KeyInteger(keyName, text)));
	else if (strcasecmp(keyName, "TextureScroll") == 0)
		SetScrollRate(MapEntity_KeyInteger(keyName, text));
	else if (strcasecmp(keyName, "texture") == 0)
	{
		m_ModelName = AllocPooledString(text);
		UpdateTransmitState();
	}
	else
		BaseClass::KeyValue(keyName, value);
	return true;
}

void CEnvLaser::Precache()
{
	// The texture name is used just as the map gave it; no extension is added here, unlike in
	// CEnvBeam::Precache.
	SetModelIndex(PrecacheModel(STRING(m_ModelName)));
	if (m_iszSpriteName)
		PrecacheModel(STRING(m_iszSpriteName));
}

void CEnvLaser::Spawn()
{
	if (!m_ModelName)
	{
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(ThinkAtOnce());
		return;
	}
	SetSolid(SHAPE_NONE);
	SetThink(&CEnvLaser::StrikeThink);
	SetEndWidth(GetWidth());
	// Both ends start at the origin, so the beam has no length until the first strike moves its
	// end.
	PointsInit(GetLocalOrigin(), GetLocalOrigin());
	Precache();
	if (!EndSprite() && m_iszSpriteName)
		m_pSprite = CSprite::SpriteCreate(STRING(m_iszSpriteName), GetLocalOrigin(), true);
	else
		m_pSprite = nullptr;
	if (CSprite* sprite = EndSprite())
	{
		// The sprite takes the laser's own parent and attachment, so it moves along with whatever
		// carries the laser.
		if (CBaseEntity* parent = GetMoveParent())
			sprite->SetParent(parent, m_iParentAttachment);
		sprite->SetTransparency(kGlowRenderMode, m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a,
								m_nRenderFX);
	}
	if (!m_iName || (m_spawnflags & SF_BEAM_STARTON))
		TurnOn();
	else
		TurnOff();
}

void CEnvLaser::TurnOn()
{
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	if (CSprite* sprite = EndSprite())
		sprite->TurnOn();
	// Set before the direct StrikeThink call below, so that first strike places the end and sprite
	// but is too early to damage.
	SetFireTime(Now());
	SetThink(&CEnvLaser::StrikeThink);
	StrikeThink();
}

void CEnvLaser::TurnOff()
{
	// The no-draw effect is also the laser's on/off state: IsOn reads it, and there is no separate
	// flag.
	AddEffects(EFFECTF_NODRAW);
	if (CSprite* sprite = EndSprite())
		sprite->TurnOff();
	SetNextThink(-1.0f);
	SetThink(nullptr);
}

void CEnvLaser::InputTurnOn(InputData&)
{
	if (!IsOn())
		TurnOn();
}

void CEnvLaser::InputTurnOff(InputData&)
{
	if (IsOn())
		TurnOff();
}

void CEnvLaser::InputToggle(InputData&)
{
	if (IsOn())
		TurnOff();
	else
		TurnOn();
}

void CEnvLaser::FireAlongTrace(TraceResult& trace)
{
	SetAbsEndPos(trace.endpos);
	if (CSprite* sprite = EndSprite())
		sprite->SetAbsOrigin(trace.endpos);
	// The end and sprite move at every call, while damage and sparks wait until the fire time is
	// 0.1 seconds old.
	if (Now() >= m_flFireTime + 0.1f)
	{
		BeamDamage(&trace);
		DoSparks(GetAbsStartPos(), trace.endpos);
	}
}

void CEnvLaser::StrikeThink()
{
	// The current end is the fallback aim when no target is named or none is found. As that end is
	// where the last trace stopped, the laser then reaches no further than it did before.
	Vector aim = GetAbsEndPos();
	if (m_iszLaserTarget)
	{
		if (CBaseEntity* target = PickRandomEntityByName(STRING(m_iszLaserTarget)))
			aim = target->GetAbsOrigin();
	}
	TraceResult trace;
	UTIL_TraceLine(GetAbsOrigin(), aim, kDamageMask, nullptr, 0, &trace);
	FireAlongTrace(trace);
	SetNextThink(ThinkAtOnce());
}
