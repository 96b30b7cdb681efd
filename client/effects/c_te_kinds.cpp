// Temporary-entity kinds that hand their event to another service: sparks and
// splashes to the effects interface, sprites, models and bubbles to the legacy
// manager, decals to the engine and to entities, lights to the engine.
#include <cstddef>

#include "brodel1/convar/convar.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/effects.h"
#include "client/effects/fx_impact.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "brodel1/math/collision.h"
#include "platform/engine/enginetrace.h"
#include "client/effects/c_recipientfilter.h"
#include "shared/effects/ieffects.h"

namespace
{
// Passes each event to the service that shows it, and drops it when that service or the entity
// concerned is absent. Received events fill these shared objects and run PostDataUpdate. Some
// local routines fill the same object and run the same handler, while others call the service or a
// common helper directly; for plain decals and lights it is the handler that calls the local
// routine. BSP and footprint decals also depend on the r_decals switch, which received events read
// through a pointer stored by Precache and local calls look up by name.
C_TEMetalSparks g_TEMetalSparks;
C_TEArmorRicochet g_TEArmorRicochet;
C_TEBloodSprite g_TEBloodSprite;
C_TEBreakModel g_TEBreakModel;
C_TEBSPDecal g_TEBSPDecal;
C_TEBubbles g_TEBubbles;
C_TEBubbleTrail g_TEBubbleTrail;
C_TEDecal g_TEDecal;
C_TEDynamicLight g_TEDynamicLight;
C_TEEnergySplash g_TEEnergySplash;
C_TEFizz g_TEFizz;
C_TEFootprintDecal g_TEFootprintDecal;
C_TEGlowSprite g_TEGlowSprite;
C_TEImpact g_TEImpact;
C_TEKillPlayerAttachments g_TEKillPlayerAttachments;

// Every temporary-entity light shares this key: a new one takes the last one's light.
constexpr int32_t kTempEntLightKey = 0x10000000;

// Stands in for missing vectors. It lives as long as the program, so Or0 can return a reference to
// it.
const Vector kZero(0.0f, 0.0f, 0.0f);
// Returns a reference and not a copy, so the result is good only as long as the caller's vector.
// The routines here either copy it into an object or use it within the same call.
const Vector& Or0(const Vector* v) { return v ? *v : kZero; }

// A missing switch counts as off, as does a value of 0. Any other value, negative ones included,
// leaves decals on.
bool DecalSwitchOff(const ConVar* decals) { return !decals || decals->GetInt() == 0; }

// Gives null when the console-variable service is absent, which DecalSwitchOff then reads as
// decals off.
ConVar* FindDecalSwitch() { return cvar ? cvar->FindVar("r_decals") : nullptr; }

// A decal on an entity's brush model: BSP decals go without an axis and with flags 1, footprints
// along their direction with flags 0.
void ShootEntityDecal(int decalIndex, C_BaseEntity* entity, const Vector& position, const Vector* surfaceAxis,
					  int flags)
{
	// The entity is used without a test, so callers must have looked it up and found it first.
	if (effects)
	{
		// Origin and angles are read at the moment of the call, so the decal is handed over with
		// the entity's present placement and not the one it had when the event was raised.
		const Vector& origin = entity->GetAbsOrigin();
		const QAngle& angles = entity->GetAbsAngles();
		effects->DecalShoot(decalIndex, entity->entindex(), entity->GetModel(), origin, angles, position, surfaceAxis,
							flags);
	}
}

// Looks up the entity before it asks the switch, so an unknown number is reported even with decals
// off. With r_decals at 0 and entity 7 absent, the message still appears; with entity 7 present,
// nothing happens at all.
void BSPDecal(const Vector& position, int entityIndex, int decalIndex, const ConVar* decals)
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(entityIndex);
	if (!entity)
	{
		DevMsg(1, "Decal: entity = %i", entityIndex);
		return;
	}
	if (DecalSwitchOff(decals))
		return;
	ShootEntityDecal(decalIndex, entity, position, nullptr, 1);
}

// Asks the switch first and passes over an unknown entity without a message, the reverse of
// BSPDecal. The direction is handed on by address, so it has to stay alive until the decal has
// been shot.
void FootprintDecal(const Vector& position, const Vector& direction, int entityIndex, int decalIndex,
					const ConVar* decals)
{
	if (DecalSwitchOff(decals))
		return;
	if (C_BaseEntity* entity = ClientEntityList().GetBaseEntity(entityIndex))
		ShootEntityDecal(decalIndex, entity, position, &direction, 0);
}
} // namespace

// Gives other code the one shared BSP decal object, the same one that received events fill.
// Whatever is written to it stays until the next event overwrites it.
C_TEBSPDecal& TEBSPDecal() { return g_TEBSPDecal; }

// Keeps the pointer and not the value, so later changes of r_decals are seen without another
// lookup. If the variable cannot be found now, the pointer is null until Precache runs again.
void C_TEDecalSwitched::Precache() { m_pDecalSwitch = FindDecalSwitch(); }
// A missing switch gives false here, while DecalSwitchOff gives true for the same null pointer.
// The two agree once the variable has been found: 0 is off, anything else is on. Choose between
// them by what a missing variable should mean to the caller.
bool C_TEDecalSwitched::DecalsSwitchedOff() const { return m_pDecalSwitch && m_pDecalSwitch->GetInt() == 0; }

// Each macro line binds a class to its table, registered name and shared object, and the table
// after it lists the fields that arrive. A ricochet nests the metal sparks table and so receives
// the same position and direction. The break model's rotation comes as three separate floats, each
// found by its offset within the angle member.
QV_TEMP_ENTITY_CLASS_IMPL(C_TEMetalSparks, DT_TEMetalSparks, CTEMetalSparks, g_TEMetalSparks)
RECV_TABLE_BEGIN(C_TEMetalSparks, DT_TEMetalSparks)
RecvPropVector(RECV_MEMBER(m_vecPos)), RecvPropVector(RECV_MEMBER(m_vecDir)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEArmorRicochet, DT_TEArmorRicochet, CTEArmorRicochet, g_TEArmorRicochet)
RECV_TABLE_BEGIN(C_TEArmorRicochet, DT_TEArmorRicochet)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEMetalSparks)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBloodSprite, DT_TEBloodSprite, CTEBloodSprite, g_TEBloodSprite)
RECV_TABLE_BEGIN(C_TEBloodSprite, DT_TEBloodSprite)
RecvPropVector(RECV_MEMBER(m_vecOrigin)), RecvPropVector(RECV_MEMBER(m_vecDirection)), RecvPropInt(RECV_MEMBER(r)),
	RecvPropInt(RECV_MEMBER(g)), RecvPropInt(RECV_MEMBER(b)), RecvPropInt(RECV_MEMBER(a)),
	RecvPropInt(RECV_MEMBER(m_nSprayModel)), RecvPropInt(RECV_MEMBER(m_nDropModel)), RecvPropInt(RECV_MEMBER(m_nSize)),
RECV_TABLE_END()

#define RECV_ANGLE_ELEM(member, i)                                                                                     \
#member "[" #i "]", static_cast<int>(offsetof(currentRecvDTClass, member) + (i) * sizeof(float))

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBreakModel, DT_TEBreakModel, CTEBreakModel, g_TEBreakModel)
RECV_TABLE_BEGIN(C_TEBreakModel, DT_TEBreakModel)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 0)), RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 1)),
	RecvPropFloat(RECV_ANGLE_ELEM(m_angRotation, 2)), RecvPropVector(RECV_MEMBER(m_vecSize)),
	RecvPropVector(RECV_MEMBER(m_vecVelocity)), RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropInt(RECV_MEMBER(m_nRandomization)), RecvPropInt(RECV_MEMBER(m_nCount)), RecvPropFloat(RECV_MEMBER(m_fTime)),
	RecvPropInt(RECV_MEMBER(m_nFlags)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBSPDecal, DT_TEBSPDecal, CTEBSPDecal, g_TEBSPDecal)
RECV_TABLE_BEGIN(C_TEBSPDecal, DT_TEBSPDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nEntity)), RecvPropInt(RECV_MEMBER(m_nIndex)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBubbles, DT_TEBubbles, CTEBubbles, g_TEBubbles)
RECV_TABLE_BEGIN(C_TEBubbles, DT_TEBubbles)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecMins)),
	RecvPropVector(RECV_MEMBER(m_vecMaxs)), RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropFloat(RECV_MEMBER(m_fHeight)),
	RecvPropInt(RECV_MEMBER(m_nCount)), RecvPropFloat(RECV_MEMBER(m_fSpeed)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBubbleTrail, DT_TEBubbleTrail, CTEBubbleTrail, g_TEBubbleTrail)
RECV_TABLE_BEGIN(C_TEBubbleTrail, DT_TEBubbleTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecMins)),
	RecvPropVector(RECV_MEMBER(m_vecMaxs)), RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropFloat(RECV_MEMBER(m_flWaterZ)), RecvPropInt(RECV_MEMBER(m_nCount)), RecvPropFloat(RECV_MEMBER(m_fSpeed)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEDecal, DT_TEDecal, CTEDecal, g_TEDecal)
RECV_TABLE_BEGIN(C_TEDecal, DT_TEDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecStart)), RecvPropInt(RECV_MEMBER(m_nEntity)), RecvPropInt(RECV_MEMBER(m_nHitbox)),
	RecvPropInt(RECV_MEMBER(m_nIndex)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEDynamicLight, DT_TEDynamicLight, CTEDynamicLight, g_TEDynamicLight)
RECV_TABLE_BEGIN(C_TEDynamicLight, DT_TEDynamicLight)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(r)), RecvPropInt(RECV_MEMBER(g)), RecvPropInt(RECV_MEMBER(b)),
	RecvPropInt(RECV_MEMBER(exponent)), RecvPropFloat(RECV_MEMBER(m_fRadius)), RecvPropFloat(RECV_MEMBER(m_fTime)),
	RecvPropFloat(RECV_MEMBER(m_fDecay)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEEnergySplash, DT_TEEnergySplash, CTEEnergySplash, g_TEEnergySplash)
RECV_TABLE_BEGIN(C_TEEnergySplash, DT_TEEnergySplash)
RecvPropVector(RECV_MEMBER(m_vecPos)), RecvPropVector(RECV_MEMBER(m_vecDir)), RecvPropInt(RECV_MEMBER(m_bExplosive)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEFizz, DT_TEFizz, CTEFizz, g_TEFizz)
RECV_TABLE_BEGIN(C_TEFizz, DT_TEFizz)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropInt(RECV_MEMBER(m_nEntity)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropInt(RECV_MEMBER(m_nDensity)), RecvPropInt(RECV_MEMBER(m_nCurrent)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEFootprintDecal, DT_TEFootprintDecal, CTEFootprintDecal, g_TEFootprintDecal)
RECV_TABLE_BEGIN(C_TEFootprintDecal, DT_TEFootprintDecal)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)), RecvPropInt(RECV_MEMBER(m_nEntity)), RecvPropInt(RECV_MEMBER(m_nIndex)),
	RecvPropInt(RECV_MEMBER(m_chMaterialType)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEGlowSprite, DT_TEGlowSprite, CTEGlowSprite, g_TEGlowSprite)
RECV_TABLE_BEGIN(C_TEGlowSprite, DT_TEGlowSprite)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropFloat(RECV_MEMBER(m_fScale)), RecvPropFloat(RECV_MEMBER(m_fLife)),
	RecvPropInt(RECV_MEMBER(m_nBrightness)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEImpact, DT_TEImpact, CTEImpact, g_TEImpact)
RECV_TABLE_BEGIN(C_TEImpact, DT_TEImpact)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropVector(RECV_MEMBER(m_vecOrigin)),
	RecvPropVector(RECV_MEMBER(m_vecNormal)), RecvPropInt(RECV_MEMBER(m_iType)), RecvPropInt(RECV_MEMBER(m_ucFlags)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEKillPlayerAttachments, DT_TEKillPlayerAttachments, CTEKillPlayerAttachments,
						  g_TEKillPlayerAttachments)
RECV_TABLE_BEGIN(C_TEKillPlayerAttachments, DT_TEKillPlayerAttachments)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)), RecvPropInt(RECV_MEMBER(m_nPlayer)),
RECV_TABLE_END()

// --- on arrival ------------------------------------------------------------------------------------

void C_TEMetalSparks::PostDataUpdate(DataUpdateKind)
{
	// Sparks and ricochets carry the same two vectors and differ only in the effect asked for.
	if (g_pEffects)
		g_pEffects->MetalSparks(m_vecPos, m_vecDir);
}

void C_TEArmorRicochet::PostDataUpdate(DataUpdateKind)
{
	if (g_pEffects)
		g_pEffects->Ricochet(m_vecPos, m_vecDir);
}

void C_TEBloodSprite::PostDataUpdate(DataUpdateKind)
{
	// Moves the blood off its origin along the direction, by 4 units for a direction of length 1:
	// origin (0, 0, 10) with direction (0, 0, 1) gives (0, 0, 14). The direction is not
	// normalised, so a longer one moves it further and a zero one leaves it in place.
	const Vector point = m_vecOrigin + m_vecDirection * 4.0f;
	if (g_pTempEnts)
		g_pTempEnts->BloodSprite(point, r, g, b, a, m_nSprayModel, m_nDropModel, static_cast<float>(m_nSize));
	// Outside the test above, so the blood effect is made even when the manager is absent and the
	// sprites are skipped. Both start from the same moved point.
	FX_Blood(point, m_vecDirection, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
			 static_cast<float>(a));
}

void C_TEBreakModel::PostDataUpdate(DataUpdateKind)
{
	// Only the low eight bits of the flags survive the cast: 0x104 arrives as 0x04.
	if (g_pTempEnts)
		g_pTempEnts->BreakModel(m_vecOrigin, m_angRotation, m_vecSize, m_vecVelocity,
								static_cast<float>(m_nRandomization), m_fTime, m_nCount, m_nModelIndex,
								static_cast<uint8_t>(m_nFlags));
}

void C_TEBSPDecal::PostDataUpdate(DataUpdateKind)
{
	// A switch never found is as good as off.
	BSPDecal(m_vecOrigin, m_nEntity, m_nIndex, m_pDecalSwitch);
}

void C_TEBubbles::PostDataUpdate(DataUpdateKind)
{
	// The third argument is a height here, whereas the trail below passes a water level in the
	// same place.
	if (g_pTempEnts)
		g_pTempEnts->Bubbles(m_vecMins, m_vecMaxs, m_fHeight, m_nModelIndex, m_nCount, m_fSpeed);
}

void C_TEBubbleTrail::PostDataUpdate(DataUpdateKind)
{
	if (g_pTempEnts)
		g_pTempEnts->BubbleTrail(m_vecMins, m_vecMaxs, m_flWaterZ, m_nModelIndex, m_nCount, m_fSpeed);
}

void C_TEDecal::PostDataUpdate(DataUpdateKind)
{
	// The filter is only there to fit the signature, as TempEntDecal does not use it. Going
	// through the local routine keeps the choice between static prop and entity in one place.
	CBroadcastRecipientFilter filter;
	TempEntDecal(filter, 0.0f, &m_vecOrigin, &m_vecStart, m_nEntity, m_nHitbox, m_nIndex);
}

void C_TEDynamicLight::PostDataUpdate(DataUpdateKind)
{
	// Goes through the local routine, so received and local lights share one key, and one kind of
	// event can take over the light of the other.
	CBroadcastRecipientFilter filter;
	TempEntDynamicLight(filter, 0.0f, &m_vecOrigin, r, g, b, exponent, m_fRadius, m_fTime, m_fDecay);
}

void C_TEEnergySplash::PostDataUpdate(DataUpdateKind)
{
	if (g_pEffects)
		g_pEffects->EnergySplash(m_vecPos, m_vecDir, m_bExplosive);
}

void C_TEFizz::PostDataUpdate(DataUpdateKind)
{
	// The event names its entity by number, which may not exist on this client; the fizz is then
	// dropped without a message.
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(m_nEntity);
	if (entity && g_pTempEnts)
		g_pTempEnts->FizzEffect(entity, m_nModelIndex, m_nDensity, m_nCurrent);
}

void C_TEFootprintDecal::PostDataUpdate(DataUpdateKind)
{
	// Uses the pointer stored by Precache, so a received footprint needs no lookup by name. If
	// Precache has found nothing, the print is not drawn.
	FootprintDecal(m_vecOrigin, m_vecDirection, m_nEntity, m_nIndex, m_pDecalSwitch);
}

// Render mode 5 (additive), animated and looping frames (0x10100).
void C_TEGlowSprite::PostDataUpdate(DataUpdateKind)
{
	// Brightness is a whole number scaled to a share of 1, so 255 gives 1.0 and 51 gives 0.2. The
	// divisor has to be a float, or every value below 255 would come out as 0.
	if (g_pTempEnts)
		g_pTempEnts->TempSprite(m_vecOrigin, kZero, m_fScale, m_nModelIndex, 5, 0, m_nBrightness / 255.0f, m_fLife,
								0x10100, kZero);
}

void C_TEKillPlayerAttachments::PostDataUpdate(DataUpdateKind)
{
	if (g_pTempEnts)
		g_pTempEnts->KillAttachedTents(m_nPlayer);
}

// --- local routines -------------------------------------------------------------------------------

void TempEntMetalSparks(IRecipientFilter&, float, const Vector* pos, const Vector* dir)
{
	// Both vectors are written on each call, null ones as zero, so nothing of the previous event
	// shows through. The same holds for the ricochet and the energy splash.
	g_TEMetalSparks.m_vecPos = Or0(pos);
	g_TEMetalSparks.m_vecDir = Or0(dir);
	g_TEMetalSparks.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntArmorRicochet(IRecipientFilter&, float, const Vector* pos, const Vector* dir)
{
	g_TEArmorRicochet.m_vecPos = Or0(pos);
	g_TEArmorRicochet.m_vecDir = Or0(dir);
	g_TEArmorRicochet.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntEnergySplash(IRecipientFilter&, float, const Vector* pos, const Vector* dir, bool explosive)
{
	g_TEEnergySplash.m_vecPos = Or0(pos);
	g_TEEnergySplash.m_vecDir = Or0(dir);
	g_TEEnergySplash.m_bExplosive = explosive;
	g_TEEnergySplash.PostDataUpdate(UPDATE_KIND_CREATED);
}

// The spray and drop sprites are the ones the world precaches.
void TempEntBloodSprite(IRecipientFilter&, float, const Vector* origin, const Vector* direction, int r, int g, int b,
						int a, int size)
{
	C_TEBloodSprite& sprite = g_TEBloodSprite;
	sprite.m_vecOrigin = Or0(origin);
	sprite.m_vecDirection = Or0(direction);
	sprite.r = r;
	sprite.g = g;
	sprite.b = b;
	sprite.a = a;
	sprite.m_nSize = size;
	// A received event brings its own sprite indexes, but a local one looks them up by name on
	// each call. Without the model service both are -1, and the handler still runs with them.
	sprite.m_nSprayModel = modelinfo ? modelinfo->GetModelIndex("sprites/bloodspray.vmt") : -1;
	sprite.m_nDropModel = modelinfo ? modelinfo->GetModelIndex("sprites/blood.vmt") : -1;
	sprite.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBreakModel(IRecipientFilter&, float, const Vector& position, const QAngle& angles, const Vector& size,
					   const Vector& velocity, int modelIndex, int randomization, int count, float time, int flags)
{
	// Sets every field the handler reads, since the object is shared with received events. The
	// vectors here are references and cannot be null, so they need no Or0.
	C_TEBreakModel& model = g_TEBreakModel;
	model.m_vecOrigin = position;
	model.m_angRotation = angles;
	model.m_vecSize = size;
	model.m_vecVelocity = velocity;
	model.m_nModelIndex = modelIndex;
	model.m_nRandomization = randomization;
	model.m_nCount = count;
	model.m_fTime = time;
	model.m_nFlags = flags;
	model.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBSPDecal(IRecipientFilter&, float, const Vector* position, int entity, int decalIndex)
{
	// Looks the switch up afresh and does not touch the shared object, so it works whether or not
	// Precache has run.
	BSPDecal(Or0(position), entity, decalIndex, FindDecalSwitch());
}

void TempEntBubbles(IRecipientFilter&, float, const Vector* mins, const Vector* maxs, float height, int modelIndex,
					int count, float speed)
{
	// Calls the manager directly with the same arguments as the received handler, leaving the
	// shared object unchanged. A new argument would have to be added in both places.
	if (g_pTempEnts)
		g_pTempEnts->Bubbles(Or0(mins), Or0(maxs), height, modelIndex, count, speed);
}

void TempEntBubbleTrail(IRecipientFilter&, float, const Vector* mins, const Vector* maxs, float waterZ,
						int modelIndex, int count, float speed)
{
	if (g_pTempEnts)
		g_pTempEnts->BubbleTrail(Or0(mins), Or0(maxs), waterZ, modelIndex, count, speed);
}

void TempEntDecal(IRecipientFilter&, float, const Vector* position, const Vector* start, int entityIndex, int hitbox,
				  int decalIndex)
{
	// The mark is made along a line from the start to the position, so the position is the end of
	// that line. Neither path below asks the r_decals switch.
	const Vector& end = Or0(position);
	const Vector& from = Or0(start);
	// On the world with a hitbox: a static prop, numbered from 1.
	if (entityIndex == 0 && hitbox != 0)
	{
		// Hitbox 1 on entity 0 is static prop 0, and hitbox 5 is prop 4. With hitbox 0 the world
		// itself is meant, and the event goes on to the entity path below. The call needs a trace
		// to fill in, but its result is not read.
		TraceResult trace;
		if (staticpropmgr)
			staticpropmgr->AddDecalToStaticProp(from, end, hitbox - 1, decalIndex, false, trace);
		// Returns even without a static prop manager, so a prop's decal never ends up on the world
		// instead.
		return;
	}
	if (C_BaseEntity* entity = ClientEntityList().GetBaseEntity(entityIndex))
	{
		TraceResult trace;
		entity->PlaceDecal(from, end, end, hitbox, decalIndex, false, trace, -1);
	}
}

void TempEntDynamicLight(IRecipientFilter&, float, const Vector* origin, int r, int g, int b, int exponent,
						 float radius, float time, float decay)
{
	// No light comes back when the engine interface is absent or gives none, and the event is then
	// dropped.
	DynamicLight* light = effects ? effects->AllocateDynamicLight(kTempEntLightKey) : nullptr;
	if (!light)
		return;
	light->origin = Or0(origin);
	light->radius = radius;
	// The casts keep only the low eight bits and do not clamp, so a red of 300 becomes 44. Colours
	// should be within 0..255 and the exponent within -128..127.
	light->red = static_cast<uint8_t>(r);
	light->green = static_cast<uint8_t>(g);
	light->blue = static_cast<uint8_t>(b);
	light->exponent = static_cast<int8_t>(exponent);
	// The light stores the moment it ends and not how long it lasts: at time 12.5 with 0.5 to live
	// it ends at 13.0. Without engine globals the clock counts as 0.
	light->dieTime = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + time;
	light->decay = decay;
}

void TempEntFizz(IRecipientFilter&, float, const C_BaseEntity* entity, int modelIndex, int density, int current)
{
	// Takes the entity itself where a received event has a number, so no lookup is needed and a
	// null is simply ignored. The cast is there because the manager takes a non-const entity.
	if (entity && g_pTempEnts)
		g_pTempEnts->FizzEffect(const_cast<C_BaseEntity*>(entity), modelIndex, density, current);
}

void TempEntFootprintDecal(IRecipientFilter&, float, const Vector* origin, const Vector* direction, int entity,
						   int decalIndex, unsigned char)
{
	// Shares the helper with the received print, but finds the switch by name. The unnamed last
	// byte plays no part in the result.
	FootprintDecal(Or0(origin), Or0(direction), entity, decalIndex, FindDecalSwitch());
}

void TempEntGlowSprite(IRecipientFilter&, float, const Vector* position, int modelIndex, float life, float scale,
					   int brightness)
{
	// Life comes before scale in the parameters here, but the handler passes scale first; going by
	// field name keeps the two floats from being swapped.
	C_TEGlowSprite& sprite = g_TEGlowSprite;
	sprite.m_vecOrigin = Or0(position);
	sprite.m_nModelIndex = modelIndex;
	sprite.m_fLife = life;
	sprite.m_fScale = scale;
	sprite.m_nBrightness = brightness;
	sprite.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntKillPlayerAttachments(IRecipientFilter&, float, int player)
{
	// The player number goes to the manager as it is, without a check that such a player exists on
	// this client.
	if (g_pTempEnts)
		g_pTempEnts->KillAttachedTents(player);
}
