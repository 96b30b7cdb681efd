/*
 * Keeps a linked list of named effect callbacks and runs them on request. Entries link themselves
 * in as they are constructed, and a lookup walks the list by name. A dispatch event from the
 * server carries an index, which a string table turns into a name before it takes the same lookup.
 * The crossbow bolt's impact is registered here as one such effect: it pins a ragdoll on the
 * bolt's path to the world and spawns a bolt model at the hit.
 */
#include "client/effects/clienteffectdispatch.h"

#include <strings.h>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/c_effect_data.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/stringtable.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/spatial_partition.h"
#include "shared/sound/emitsound.h"

// Constant-initialised: entries of any file may register before this one's turn.
ClientEffectEntry* g_ClientEffectList = nullptr;

// The initialiser takes the old head before the body replaces it, so no earlier entry is lost.
// Only the pointer to the name is kept: the string must live as long as the entry, and the entry
// must stay in place once linked.
ClientEffectEntry::ClientEffectEntry(const char* name, ClientEffectCallback callback)
	: m_pEffectName(name), m_pFunction(callback), m_pNext(g_ClientEffectList)
{
	g_ClientEffectList = this;
}

void DispatchEffectToCallback(const char* name, const CEffectData& data)
{
	// A null name skips the walk and ends in the message below, printed as an empty name.
	for (ClientEffectEntry* entry = g_ClientEffectList; name && entry; entry = entry->m_pNext)
	{
		if (strcasecmp(entry->m_pEffectName, name) == 0)
		{
			entry->m_pFunction(data);
			return;
		}
	}
	DevMsg("DispatchEffect: effect '%s' not found on client\n", name ? name : "");
}

namespace
{
C_TEEffectDispatch g_TEEffectDispatch;
} // namespace

C_TEEffectDispatch& TEEffectDispatch() { return g_TEEffectDispatch; }

QV_TEMP_ENTITY_CLASS_IMPL(C_TEEffectDispatch, DT_TEEffectDispatch, CTEEffectDispatch, g_TEEffectDispatch)
RECV_TABLE_BEGIN(C_TEEffectDispatch, DT_TEEffectDispatch)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_EffectData), 0, &REFERENCE_RECV_TABLE(DT_EffectData)),
RECV_TABLE_END()

void C_TEEffectDispatch::PostDataUpdate(DataUpdateKind)
{
	// The index comes from the network: one the table does not hold names nothing.
	IStringTable* table = EffectDispatchStringTable;
	const int index = m_EffectData.m_iEffectName;
	// Valid indices run from 0 to GetNumStrings() - 1; with 5 strings, index 5 is already refused.
	if (!table || index < 0 || index >= table->GetNumStrings())
		return;
	const char* name = table->GetString(index);
	if (name)
		DispatchEffectToCallback(name, m_EffectData);
}

// --- the crossbow bolt's impact ---------------------------------------------------------------

namespace
{
// The contents a shot stops at: solid, window, moveable, monster, debris and hitboxes.
constexpr unsigned int kShotMask = 0x1 | 0x2 | 0x4000 | 0x2000000 | 0x4000000 | 0x40000000;

// Pins the first ragdoll limb along a bolt's path to the world where the bolt struck.
class CRagdollBoltEnumerator : public IPartitionEnumerator
{
public:
	// The ray is held by reference and must outlive the enumeration; the hit point is copied.
	CRagdollBoltEnumerator(const Ray& ray, const Vector& hit) : m_ray(ray), m_hit(hit) {}

	// Elements that cannot be pinned return ITERATION_CONTINUE so the search goes on; the first
	// pinned limb stops it, so one bolt pins at most one ragdoll.
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		C_BaseEntity* entity =
			handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
		auto* animating = dynamic_cast<C_BaseAnimating*>(entity);
		if (!animating || !enginetrace)
			return ITERATION_CONTINUE;
		TraceResult trace;
		enginetrace->ClipRayToEntity(m_ray, kShotMask, handleEntity, &trace);
		IRagdoll* ragdoll = animating->GetRagdoll();
		const int bone = trace.physicsbone;
		// The bone indexes the ragdoll's elements, so it is checked against their count before
		// use. A fraction of 1 means the ray missed this entity.
		if (bone < 0 || !ragdoll || bone >= ragdoll->GetElementCount() || trace.fraction >= 1.0f)
			return ITERATION_CONTINUE;
		IPhysicsObject* limb = ragdoll->GetElementObject(bone);
		IPhysicsObject* world = GetPhysicsWorldObject();
		if (!limb || !world || !g_PhysicsEnvironment)
			return ITERATION_CONTINUE;
		limb->SetMass(limb->GetMass() * 2.0f);
		constraint_ballsocketparams_t params;
		// The joint is given once in each body's own space: the bolt's hit point for the world,
		// the point where the ray met the entity for the limb. The constraint draws these two
		// together.
		world->WorldToLocal(&params.constraintPosition[0], m_hit);
		limb->WorldToLocal(&params.constraintPosition[1], trace.endpos);
		g_PhysicsEnvironment->CreateBallsocketConstraint(world, limb, nullptr, params);

		CPASAttenuationFilter filter(animating, "Weapon_Crossbow.BoltSkewer");
		EmitSoundParams sound;
		sound.m_nChannel = 2;
		sound.m_pSoundName = "Weapon_Crossbow.BoltSkewer";
		sound.m_flVolume = 1.0f;
		sound.m_SoundLevel = 75;
		const Vector origin = animating->GetAbsOrigin();
		sound.m_pOrigin = &origin;
		C_BaseEntity::EmitSound(filter, animating->entindex(), sound);
		return ITERATION_STOP;
	}

private:
	const Ray& m_ray;
	Vector m_hit;
};

void SkewerRagdollsAlongBolt(const Vector& hit, const Vector& direction)
{
	if (!partition)
		return;
	Ray ray;
	// The ray runs back along the flight path, so direction must be of unit length for it to span
	// 128 units. A hit at x = 100 flying along +x searches from 100 down to -28.
	ray.Init(hit, hit - direction * 128.0f);
	CRagdollBoltEnumerator pin(ray, hit);
	partition->EnumerateElementsAlongRay(SPATIAL_CLIENT_RESPONSIVE_EDICTS, ray, false, &pin);
}

void SpawnStuckBolt(const Vector& hit, const Vector& direction)
{
	const model_t* bolt = engine ? engine->LoadModel("models/crossbow_bolt.mdl", false) : nullptr;
	if (!g_pTempEnts)
		return;
	QAngle angles;
	VectorToAngles(direction, angles);
	// Set back 8 units against the flight: a hit at x = 100 along +x puts the model at 92.
	const Vector position = hit - direction * 8.0f;
	// In single player the bolt stays until the manager clears or needs the room.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		g_pTempEnts->SpawnTempModel(bolt, position, angles, Vector(0, 0, 0), 30.0f, 0);
	else
		g_pTempEnts->SpawnTempModel(bolt, position, angles, Vector(0, 0, 0), 1.0f, 0x400000);
}

void BoltImpactEffect(const CEffectData& data)
{
	SkewerRagdollsAlongBolt(data.m_vOrigin, data.m_vNormal);
	SpawnStuckBolt(data.m_vOrigin, data.m_vNormal);
}
} // namespace

// The macro builds the variable's name from the callback's, so a callback can be registered only
// once per file this way.
QV_CLIENT_EFFECT("BoltImpact", BoltImpactEffect);
