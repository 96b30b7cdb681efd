// Temporary-entity kinds from the muzzle flash to the world decal: flashes,
// smoke and sparks through the effects interface, sprites and props through
// the legacy manager, decals projected, on the world and a player's logo, and
// the dotted debug line.
#include <cstdio>
#include <limits>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/entity_proxies.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/material_system.h"
#include "shared/effects/ieffects.h"

namespace
{
// In the unnamed namespace, so other files can reach only the player and world decal objects,
// through the two functions below. The smoke, sprite and sprite spray objects are also filled by
// the local routines, so a local call overwrites whatever was last received in them.
C_TEMuzzleFlash g_TEMuzzleFlash;
C_TEPhysicsProp g_TEPhysicsProp;
C_TEPlayerDecal g_TEPlayerDecal;
C_TEProjectedDecal g_TEProjectedDecal;
C_TEShowLine g_TEShowLine;
C_TESmoke g_TESmoke;
C_TESprite g_TESprite;
C_TESpriteSpray g_TESpriteSpray;
C_TEWorldDecal g_TEWorldDecal;

const Vector kZero(0.0f, 0.0f, 0.0f);
// Lets the local routines accept a null pointer as the zero vector. The result refers either to
// the caller's vector or to kZero, so it is good only for as long as the caller's vector lives.
const Vector& Or0(const Vector* v) { return v ? *v : kZero; }

// Every entity the trace meets stops it.
class CTraceFilterHitAll : public CTraceFilterSimple
{
public:
	// No entity to pass over and no collision group, since the override below answers for every
	// entity anyway.
	CTraceFilterHitAll() : CTraceFilterSimple(nullptr, 0) {}
	bool ShouldHitEntity(IHandleEntity*, int) override { return true; }
};

// Puts a decal on the world's own model. Both the received event and TempEntWorldDecal end here;
// they differ only in where the switch comes from, the pointer kept by Precache or a fresh lookup.
void WorldDecal(const Vector& origin, int decalIndex, const ConVar* decals)
{
	// A missing switch counts as off here, the opposite of DecalsSwitchedOff, so a caller that
	// passes null gets no decal.
	if (!decals || decals->GetInt() == 0)
		return;
	// Entity 0 is the world. It may be absent, for example when no level is loaded, and the decal
	// is then dropped.
	C_BaseEntity* world = ClientEntityList().GetBaseEntity(0);
	if (world && effects)
	{
		const Vector& worldOrigin = world->GetAbsOrigin();
		const QAngle& worldAngles = world->GetAbsAngles();
		effects->DecalShoot(decalIndex, 0, world->GetModel(), worldOrigin, worldAngles, origin, nullptr, 0);
	}
}

// Traces from origin along the forward direction of the angles and puts the decal on whatever is
// hit first. Static props and ordinary entities take decals through different interfaces, so the
// result of the trace decides which one is used.
void ProjectDecal(const Vector& origin, const QAngle& angles, float distance, int decalIndex)
{
	if (!enginetrace)
		return;
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	const Vector end = origin + forward * distance;
	Ray ray;
	ray.Init(origin, end);
	TraceResult trace;
	CTraceFilterHitAll filter;
	// The mask -1 has every bit set, so no kind of surface contents is left out, and the filter
	// lets every entity stop the ray.
	enginetrace->TraceRay(ray, -1, &filter, &trace);
	// A fraction of 1 means the ray reached its end without hitting anything, so there is no
	// surface to mark.
	if (trace.fraction == 1.0f)
		return;
	// The world with a hitbox is one of the map's static props, numbered from 1.
	if (DidHitWorld(trace) && trace.hitbox != 0)
	{
		// The prop manager counts from 0, hence the subtraction: hitbox 1 is prop 0.
		if (staticpropmgr)
			staticpropmgr->AddDecalToStaticProp(origin, end, trace.hitbox - 1, decalIndex, false, trace);
		// Returns even without a prop manager; falling through would treat the hit as one on the
		// world entity and ask it to place the decal.
		return;
	}
	// Reached for entities and for the world's own surfaces, where the hitbox is 0. The end of the
	// ray is passed, not the point of impact, together with the finished trace.
	if (C_BaseEntity* hit = ClientEntityList().GetBaseEntity(HitEntityIndex(trace)))
		hit->PlaceDecal(origin, end, end, 0, decalIndex, false, trace, -1);
}

// A player's logo on an entity. Its files are named only from the 8 hex digits of the
// player's 32-bit custom-file identifier, so nothing from the network picks a path; the
// download is copied within the game's write path.
void PlayerLogoDecal(const Vector& origin, int player, int entityIndex)
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(entityIndex);
	player_info_t info;
	// Everything the logo needs is checked before any file is touched. A first custom file of 0
	// means that the player has no logo, and the call ends quietly.
	if (!entity || !engine || !engine->QueryPlayerInfo(player, &info) || info.customFiles[0] == 0 || !materials)
		return;
	char name[64];
	// At least two digits with a leading zero, to match the precached names: player 7 gives
	// decals/playerlogo07 and player 12 gives decals/playerlogo12.
	snprintf(name, sizeof(name), "decals/playerlogo%2.2d", player);
	IMaterial* logo = materials->LookupMaterial(name, "Decal textures", false);
	if (!logo || logo->IsMissingMaterial())
		return;
	// The same eight digits the logo's material proxy names its texture by.
	char hex[16];
	// Both file names and the texture name are built from this one string, so they always refer to
	// the same logo.
	PlayerLogoHex(info.customFiles[0], hex, sizeof(hex));
	char texture[64], download[64];
	snprintf(texture, sizeof(texture), "materials/temp/%s.vtf", hex);
	snprintf(download, sizeof(download), "downloads/%s.dat", hex);
	if (!filesystem)
		return;
	// The copy is made only when the texture isn't there yet, so later decals with the same logo
	// skip it. If the download hasn't arrived or can't be copied, this decal is dropped and a
	// later event tries again.
	if (!filesystem->FileExists(texture, "MOD"))
	{
		if (!filesystem->FileExists(download, "MOD") || !filesystem->CopyFile(download, texture, "MOD"))
			return;
	}
	char textureName[64];
	snprintf(textureName, sizeof(textureName), "temp/%s", hex);
	// Must come after the copy, since the texture is loaded from that file. Its name leaves out
	// the materials folder and the extension: materials/temp/X.vtf is looked up as temp/X.
	ITexture* logoTexture = materials->LookupTexture(textureName, "Decal textures", false);
	// The texture is only checked here and isn't handed on. The decal is drawn with the material,
	// whose proxy finds the texture by itself, so without this test a logo that failed to load
	// would still be placed.
	if (!logoTexture || logoTexture->IsMissingTexture())
		return;
	if (effects)
	{
		const Vector& entityOrigin = entity->GetAbsOrigin();
		const QAngle& entityAngles = entity->GetAbsAngles();
		effects->PlayerDecalShoot(logo, player, entityIndex, entity->GetModel(), entityOrigin, entityAngles, origin, 255,
								  255, 255, 255);
	}
}
} // namespace

C_TEPlayerDecal& TEPlayerDecal() { return g_TEPlayerDecal; }
C_TEWorldDecal& TEWorldDecal() { return g_TEWorldDecal; }

// The logos a player decal may use, held from level start to level end.
CLIENTEFFECT_GROUP(PrecachePlayerDecal, "decals/playerlogo01", "decals/playerlogo02", "decals/playerlogo03", "decals/playerlogo04", "decals/playerlogo05", "decals/playerlogo06", "decals/playerlogo07", "decals/playerlogo08", "decals/playerlogo09", "decals/playerlogo10", "decals/playerlogo11", "decals/playerlogo12", "decals/playerlogo13", "decals/playerlogo14", "decals/playerlogo15", "decals/playerlogo16", "decals/playerlogo17", "decals/playerlogo18", "decals/playerlogo19", "decals/playerlogo20", "decals/playerlogo21", "decals/playerlogo22", "decals/playerlogo23", "decals/playerlogo24", "decals/playerlogo25", "decals/playerlogo26", "decals/playerlogo27", "decals/playerlogo28", "decals/playerlogo29", "decals/playerlogo30", "decals/playerlogo31", "decals/playerlogo32", "decals/playerlogo33", "decals/playerlogo34", "decals/playerlogo35", "decals/playerlogo36", "decals/playerlogo37", "decals/playerlogo38", "decals/playerlogo39", "decals/playerlogo40", "decals/playerlogo41", "decals/playerlogo42", "decals/playerlogo43", "decals/playerlogo44", "decals/playerlogo45", "decals/playerlogo46", "decals/playerlogo47", "decals/playerlogo48", "decals/playerlogo49", "decals/playerlogo50", "decals/playerlogo51", "decals/playerlogo52", "decals/playerlogo53", "decals/playerlogo54", "decals/playerlogo55", "decals/playerlogo56", "decals/playerlogo57", "decals/playerlogo58", "decals/playerlogo59", "decals/playerlogo60", "decals/playerlogo61", "decals/playerlogo62", "decals/playerlogo63", "decals/playerlogo64")

EXTERN_RECV_TABLE(DT_TEParticleSystem);

// Ties together the class, its receive table, its network name and the shared object that events
// are written into. The table below lists the members to fill, starting with the base class's
// table; a field that is not listed keeps its default or whatever local code wrote. The other
// kinds follow the same pattern.
QV_TEMP_ENTITY_CLASS_IMPL(C_TEMuzzleFlash, DT_TEMuzzleFlash, CTEMuzzleFlash, g_TEMuzzleFlash)
RECV_TABLE_BEGIN(C_TEMuzzleFlash, DT_TEMuzzleFlash)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecAngles)), RecvPropFloat(RECV_MEMBER(m_flScale)), RecvPropInt(RECV_MEMBER(m_nType)),
RECV_TABLE_END()

#define RECV_ANGLE_ELEM(member, i)                                                                                     \
#member "[" #i "]", static_cast<int>(offsetof(currentRecvDTClass, member) + (i) * sizeof(float))

QV_TEMP_ENTITY_CLASS_IMPL(C_TEPhysicsProp, DT_TEPhysicsProp, CTEPhysicsProp, g_TEPhysicsProp)
RECV_TABLE_BEGIN(C_TEPhysicsProp, DT_TEPhysicsProp)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 0)), RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 1)),
	RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 2)), RecvPropVector(RECV_MEMBER(m_vecVelocity)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropInt(RECV_MEMBER(m_nFlags)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEPlayerDecal, DT_TEPlayerDecal, CTEPlayerDecal, g_TEPlayerDecal)
RECV_TABLE_BEGIN(C_TEPlayerDecal, DT_TEPlayerDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nEntity)), RecvPropInt(RECV_MEMBER(m_nPlayer)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEProjectedDecal, DT_TEProjectedDecal, CTEProjectedDecal, g_TEProjectedDecal)
RECV_TABLE_BEGIN(C_TEProjectedDecal, DT_TEProjectedDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_angRotation)), RecvPropFloat(RECV_MEMBER(m_flDistance)),
	RecvPropInt(RECV_MEMBER(m_nIndex)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEShowLine, DT_TEShowLine, CTEShowLine, g_TEShowLine)
RECV_TABLE_BEGIN(C_TEShowLine, DT_TEShowLine)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)), RecvPropVector(RECV_MEMBER(m_vecEnd)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TESmoke, DT_TESmoke, CTESmoke, g_TESmoke)
RECV_TABLE_BEGIN(C_TESmoke, DT_TESmoke)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropFloat(RECV_MEMBER(m_fScale)), RecvPropInt(RECV_MEMBER(m_nFrameRate)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TESprite, DT_TESprite, CTESprite, g_TESprite)
RECV_TABLE_BEGIN(C_TESprite, DT_TESprite)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropFloat(RECV_MEMBER(m_fScale)), RecvPropInt(RECV_MEMBER(m_nBrightness)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TESpriteSpray, DT_TESpriteSpray, CTESpriteSpray, g_TESpriteSpray)
RECV_TABLE_BEGIN(C_TESpriteSpray, DT_TESpriteSpray)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)), RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropFloat(RECV_MEMBER(m_fNoise)), RecvPropInt(RECV_MEMBER(m_nCount)), RecvPropInt(RECV_MEMBER(m_nSpeed)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEWorldDecal, DT_TEWorldDecal, CTEWorldDecal, g_TEWorldDecal)
RECV_TABLE_BEGIN(C_TEWorldDecal, DT_TEWorldDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nIndex)),
RECV_TABLE_END()

// --- on arrival ------------------------------------------------------------------------------------

void C_TEMuzzleFlash::PostDataUpdate(DataUpdateKind)
{
	// The effects interface may not exist, in which case the event is dropped without a message.
	// The other handlers treat their interfaces in the same way.
	if (g_pEffects)
		g_pEffects->MuzzleFlash(m_vecOrigin, m_vecAngles, m_flScale, m_nType);
}

void C_TEPhysicsProp::PostDataUpdate(DataUpdateKind)
{
	if (g_pTempEnts)
		g_pTempEnts->PhysicsProp(m_nModelIndex, m_vecOrigin, m_angRotation, m_vecVelocity, m_nFlags);
}

void C_TEPlayerDecal::PostDataUpdate(DataUpdateKind)
{
	// This test belongs to the received event alone, as TempEntPlayerDecal draws without asking
	// the switch.
	if (DecalsSwitchedOff())
		return;
	// Needed only to satisfy the signature: the routine ignores its filter, so the choice of
	// filter doesn't change who sees the decal.
	CLocalPlayerFilter filter;
	TempEntPlayerDecal(filter, 0.0f, &m_vecOrigin, m_nPlayer, m_nEntity);
}

void C_TEProjectedDecal::PostDataUpdate(DataUpdateKind)
{
	if (DecalsSwitchedOff())
		return;
	CBroadcastRecipientFilter filter;
	TempEntProjectDecal(filter, 0.0f, &m_vecOrigin, &m_angRotation, m_flDistance, m_nIndex);
}

void C_TEShowLine::PostDataUpdate(DataUpdateKind)
{
	// The line is drawn by the local routine, so a received event and a direct call give the same
	// dots.
	CBroadcastRecipientFilter filter;
	TempEntShowLine(filter, 0.0f, &m_vecOrigin, &m_vecEnd);
}

void C_TESmoke::PostDataUpdate(DataUpdateKind)
{
	if (g_pEffects)
		g_pEffects->Smoke(m_vecOrigin, m_nModelIndex, m_fScale * 10.0f, static_cast<float>(m_nFrameRate));
}

// Render mode 5 (additive), animated once (0x100), no life of its own.
void C_TESprite::PostDataUpdate(DataUpdateKind)
{
	if (g_pTempEnts)
		g_pTempEnts->TempSprite(m_vecOrigin, kZero, m_fScale, m_nModelIndex, 5, 0, m_nBrightness / 255.0f, 0.0f,
								0x100, kZero);
}

void C_TESpriteSpray::PostDataUpdate(DataUpdateKind)
{
	// The received noise is outside input: a percentage no int holds (or none at all) is held at
	// the nearest int (0 for none), where the conversion would be undefined.
	const float percent = m_fNoise * 100.0f;
	// Stays 0 when the noise is not a number, because such a value fails all three comparisons
	// below.
	int noise = 0;
	// The upper bound is strict because 2147483648 is one more than the largest int, and a float
	// can't hold 2147483647 exactly. A noise of 0.25 passes and gives 25; 1e9 would give 1e11 and
	// is held at the largest int instead.
	if (percent >= -2147483648.0f && percent < 2147483648.0f)
		noise = static_cast<int>(percent);
	else if (percent > 0.0f)
		noise = std::numeric_limits<int>::max();
	else if (percent < 0.0f)
		noise = std::numeric_limits<int>::min();
	if (g_pTempEnts)
		g_pTempEnts->SpriteSpray(m_vecOrigin, m_vecDirection, m_nModelIndex, m_nCount,
								 static_cast<int>(m_nSpeed * 0.2f), noise);
}

void C_TEWorldDecal::PostDataUpdate(DataUpdateKind) { WorldDecal(m_vecOrigin, m_nIndex, m_pDecalSwitch); }

// --- local routines -------------------------------------------------------------------------------

void TempEntMuzzleFlash(IRecipientFilter&, float, const Vector& origin, const QAngle& angles, float scale, int type)
{
	if (g_pEffects)
		g_pEffects->MuzzleFlash(origin, angles, scale, type);
}

void TempEntPhysicsProp(IRecipientFilter&, float, int modelIndex, const Vector& origin, const QAngle& angles,
						const Vector& velocity, int flags)
{
	// Only the low eight bits of the flags go on, so 0x101 arrives as 1.
	if (g_pTempEnts)
		g_pTempEnts->PhysicsProp(modelIndex, origin, angles, velocity, flags & 0xFF);
}

void TempEntPlayerDecal(IRecipientFilter&, float, const Vector* origin, int player, int entity)
{
	PlayerLogoDecal(Or0(origin), player, entity);
}

void TempEntProjectDecal(IRecipientFilter&, float, const Vector* origin, const QAngle* angles, float distance,
						 int decalIndex)
{
	// Null angles become zero angles, so the trace still runs, in the direction that zero angles
	// point.
	ProjectDecal(Or0(origin), angles ? *angles : QAngle(0.0f, 0.0f, 0.0f), distance, decalIndex);
}

// Cyan dots three units apart that hang for half a minute.
void TempEntShowLine(IRecipientFilter&, float, const Vector* start, const Vector* end)
{
	const Vector from = Or0(start);
	Vector step = Or0(end) - from;
	// Scales step to length 1 in place and returns its former length. Multiplied by three, step
	// becomes the gap between dots, while length counts down the distance still to cover.
	float length = NormalizeVector(step);
	step *= 3.0f;
	CSmartPtr<CTEParticleRenderer> renderer = CTEParticleRenderer::Create("TEShowLine", from);
	if (!renderer.IsValid())
		return;
	Vector point = from;
	// A line of length 10 passes with 10, 7, 4 and 1 left and puts dots at 0, 3, 6 and 9. The far
	// end gets no dot of its own: length 9 gives dots at 0, 3 and 6. When start and end are the
	// same, length is 0 and nothing is drawn.
	while (length > 0.0f)
	{
		length -= 3.0f;
		ClassicParticle* p = renderer->AddParticle();
		// When no more particles can be had, the line is cut short and the dots already placed
		// remain.
		if (!p)
			break;
		p->m_Pos = point;
		p->m_vecVelocity = kZero;
		p->m_flLife = 30.0f;
		p->m_nType = pt_static;
		p->m_Color[0] = 0;
		p->m_Color[1] = 255;
		p->m_Color[2] = 255;
		p->m_Color[3] = 255;
		point += step;
	}
}

void TempEntSmoke(IRecipientFilter&, float, const Vector* origin, int modelIndex, float scale, int frameRate)
{
	// Fills the shared object and runs its handler, so the conversions made for received events,
	// such as the scale times ten, apply here too and must not be repeated by the caller.
	C_TESmoke& smoke = g_TESmoke;
	smoke.m_vecOrigin = Or0(origin);
	smoke.m_nModelIndex = modelIndex;
	smoke.m_fScale = scale;
	smoke.m_nFrameRate = frameRate;
	// The handler ignores the update kind, so the value passed makes no difference to the effect.
	smoke.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntSparks(IRecipientFilter&, float, const Vector* origin, int magnitude, int trailLength,
				   const Vector* direction)
{
	// A null origin becomes the zero vector, but direction is passed on as a pointer, so the
	// effects interface can tell a missing direction from a zero one.
	if (g_pEffects)
		g_pEffects->Sparks(Or0(origin), magnitude, trailLength, direction);
}

void TempEntSprite(IRecipientFilter&, float, const Vector* origin, int modelIndex, float scale, int brightness)
{
	C_TESprite& sprite = g_TESprite;
	sprite.m_vecOrigin = Or0(origin);
	sprite.m_nModelIndex = modelIndex;
	sprite.m_fScale = scale;
	sprite.m_nBrightness = brightness;
	// Brightness is still on the 0 to 255 scale at this point; the handler divides it.
	sprite.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntSpriteSpray(IRecipientFilter&, float, const Vector* origin, const Vector* direction, int modelIndex,
						int speed, float noise, int count)
{
	// Each field that the handler reads is set here, so nothing from an earlier event can leak
	// into this spray. A field added to the kind has to be added here as well.
	C_TESpriteSpray& spray = g_TESpriteSpray;
	spray.m_vecOrigin = Or0(origin);
	spray.m_vecDirection = Or0(direction);
	spray.m_nModelIndex = modelIndex;
	spray.m_nSpeed = speed;
	spray.m_fNoise = noise;
	spray.m_nCount = count;
	spray.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntWorldDecal(IRecipientFilter&, float, const Vector* origin, int decalIndex)
{
	// Looks the switch up by name on each call, so it works even if the kind was never precached.
	// Without the variable system, or if the name is unknown, null is passed and nothing is drawn.
	WorldDecal(Or0(origin), decalIndex, cvar ? cvar->FindVar("r_decals") : nullptr);
}
