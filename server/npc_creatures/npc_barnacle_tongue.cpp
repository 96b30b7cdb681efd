// The barnacle's tongue: the root and tip entities with the spring between
// them, the trace filter of the downward search and the partition enumerator
// that collects what hangs in the tongue's column.
#include "server/npc_creatures/npc_barnacle.h"

#include "brodel1/math/mathlib.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/physics/physics_hook.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/physics_saverestore.h"

namespace
{
// Both ends of the tongue use this one model. Spawn hides it, so it serves for its collision shape
// and not for its looks.
constexpr const char* kTongueModel = "models/props_junk/rock001a.mdl";
constexpr uint16_t kCallbackGlobalCollision = 0x1000;
constexpr float kRootMass = 50000.0f;
constexpr float kTipMass = 100.0f;
constexpr float kTipDamping = 3.0f;
} // namespace

DATA_BEGIN(CBarnacleTongueTip)
DATA_FIELD(m_hBarnacle, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pSpring, GetPhysObjSaveRestoreOps(PIID_IPHYSICSSPRING))
DATA_END()

QV_ENTITY_FACTORY(npc_barnacle_tongue_tip, CBarnacleTongueTip);

// Covers a deletion that did not pass through UpdateOnRemove. After a normal removal the pointer
// is already null and this does nothing.
CBarnacleTongueTip::~CBarnacleTongueTip() { DestroySpring(); }

void CBarnacleTongueTip::Precache()
{
	PrecacheModel(kTongueModel);
	BaseClass::Precache();
}

void CBarnacleTongueTip::Spawn()
{
	Precache();
	SetModel(kTongueModel);
	AddEffects(EFFECTF_NODRAW);
	SetSolid(SHAPE_VPHYSICS);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	BaseClass::Spawn();
	// Cleared here because the spring is made later, by CreateTongueTip, once the entity exists. A
	// root keeps the null for its whole life, since the tip holds the pointer.
	m_pSpring = nullptr;
}

void CBarnacleTongueTip::DestroySpring()
{
	// With the physics environment already gone there is nothing to destroy the spring with, so
	// the pointer is just dropped. Clearing it makes a second call harmless.
	if (m_pSpring && physenv)
		physenv->DestroySpring(m_pSpring);
	m_pSpring = nullptr;
}

void CBarnacleTongueTip::UpdateOnRemove()
{
	// The spring is attached to this entity's physics object, so it has to go before the base
	// class starts taking the entity down.
	DestroySpring();
	BaseClass::UpdateOnRemove();
}

void CBarnacleTongueTip::VPhysicsUpdate(IPhysicsObject* physics)
{
	// The base class goes first so that the barnacle is told after the tip's own update. A root
	// has no barnacle set, and its updates notify nobody.
	BaseClass::VPhysicsUpdate(physics);
	if (auto* barnacle = dynamic_cast<CNPC_Barnacle*>(m_hBarnacle.Get()))
		barnacle->OnTongueTipUpdated();
}

CBarnacleTongueTip* CBarnacleTongueTip::CreateTongueRoot(const Vector& position, const QAngle& angles)
{
	auto* root = dynamic_cast<CBarnacleTongueTip*>(CBaseEntity::Create("npc_barnacle_tongue_tip", position, angles));
	if (!root)
		return nullptr;
	root->AddSolidFlags(SOLIDF_NOT_SOLID);
	root->VPhysicsInitShadow(false, false);
	// The root is an anchor: its shadow takes neither movement nor rotation from physics, and the
	// entity does not move by itself.
	root->SetMoveType(MOVETYPE_NONE);
	return root;
}

CBarnacleTongueTip* CBarnacleTongueTip::CreateTongueTip(CBaseEntity* barnacle, CBaseEntity* root,
														const Vector& position, const QAngle& angles)
{
	auto* tip = dynamic_cast<CBarnacleTongueTip*>(CBaseEntity::Create("npc_barnacle_tongue_tip", position, angles));
	if (!tip)
		return nullptr;
	// The physics object must exist before CreateSpring, which sets its mass and ties the spring
	// to it.
	tip->VPhysicsInitNormal(tip->GetSolid(), tip->GetSolidFlags(), false);
	if (auto* rootTip = dynamic_cast<CBaseAnimating*>(root))
		tip->CreateSpring(rootTip);
	tip->m_hBarnacle = barnacle;
	if (IPhysicsObject* physics = tip->VPhysicsGetObject())
		physics->SetCallbackFlags(physics->GetCallbackFlags() & ~kCallbackGlobalCollision);
	return tip;
}

bool CBarnacleTongueTip::CreateSpring(CBaseAnimating* root)
{
	IPhysicsObject* rootPhysics = root ? root->VPhysicsGetObject() : nullptr;
	IPhysicsObject* tipPhysics = VPhysicsGetObject();
	// At 50000 against 100 the root is 500 times heavier than the tip, so a pull on the spring
	// shows up as movement of the tip.
	if (rootPhysics)
		rootPhysics->SetMass(kRootMass);
	if (tipPhysics)
	{
		tipPhysics->SetMass(kTipMass);
		const float damping = kTipDamping;
		tipPhysics->SetDamping(&damping, &damping);
	}
	springparams_t spring;
	spring.constant = 10000.0f;
	// The rest length is the present distance, so the spring starts without tension. A tip 64
	// units below its root gets a natural length of 64.
	spring.naturalLength = root ? (GetAbsOrigin() - root->GetAbsOrigin()).Length() : 0.0f;
	spring.damping = 20.0f;
	spring.relativeDamping = 10.0f;
	spring.startPosition = GetAbsOrigin();
	spring.endPosition = root ? root->GetAbsOrigin() : GetAbsOrigin();
	// Both end points above are world positions, and this flag has to agree with them.
	spring.useLocalPositions = false;
	if (physenv && tipPhysics && rootPhysics)
		m_pSpring = physenv->CreateSpring(tipPhysics, rootPhysics, spring);
	return true;
}

// --- search aids -----------------------------------------------------------------------------------------------

bool CBarnacleTongueFilter::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	// The chosen entity counts as hit before the ordinary rules are asked, even where they would
	// ignore it.
	if (m_pAlwaysHit && handle == m_pAlwaysHit)
		return true;
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

IterationReply CTongueEntitiesEnum::EnumElement(IHandleEntity* handleEntity)
{
	// The caller's array holds m_nCapacity entries. This test protects it when the enumerator is
	// called again after it filled up, or with a capacity of 0.
	if (m_nCount >= m_nCapacity)
		return ITERATION_STOP;
	if (!handleEntity)
		return ITERATION_CONTINUE;
	const CHandleBase& ref = handleEntity->GetRefHandle();
	if (!ref.IsValid())
		return ITERATION_CONTINUE;
	// A reference whose slot now holds another entity resolves to nothing.
	IHandleEntity* resolved = gEntList.LookupEntity(ref);
	CBaseEntity* entity = resolved ? static_cast<IServerUnknown*>(resolved)->GetBaseEntity() : nullptr;
	if (!entity)
		return ITERATION_CONTINUE;
	m_pList[m_nCount++] = entity;
	return m_nCount < m_nCapacity ? ITERATION_CONTINUE : ITERATION_STOP;
}
