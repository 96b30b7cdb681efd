/*
 * Builds what the helicopter tests fly and push: a sample-model aircraft whose spawn optionally
 * adds two sound patches, and physics crates that start at rest. The fixture sets name, flags and
 * position before dispatching the spawn, because Spawn already reads m_withSounds. TearDown clears
 * a static AI debug bit that would otherwise carry over into the next test.
 */
#include "server/npc_machines/basehelicopter_test_util.h"

#include "platform/engine/physics_engine.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/physics/props.h"
#include "shared/sound/soundenvelope.h"

QV_ENTITY_FACTORY(test_helicopter, CTestHelicopter);

void CTestHelicopter::Spawn()
{
	PrecacheModel("models/npc_sample.mdl");
	SetModel("models/npc_sample.mdl");
	UTIL_SetSize(this, Vector(-32, -32, -32), Vector(32, 32, 32));
	SetHealth(100);
	CapabilitiesAdd(bits_CAP_MOVE_FLY);
	InitializeNPC();
	// The six extents all differ in size, so a test that mixes up an axis or a sign gets a
	// different number.
	m_cullBoxMins = Vector(-100, -50, -20);
	m_cullBoxMaxs = Vector(80, 60, 10);
	BaseClass::Spawn();
	if (m_withSounds)
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		CReliableBroadcastRecipientFilter filter;
		m_pRotorSound = controller.CreatePatch(filter, entindex(), "NPC_Manhack.EngineSound1");
		m_pRotorBlast = controller.CreatePatch(filter, entindex(), "NPC_Manhack.BladeSound");
	}
}

void HelicopterTest::TearDown()
{
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
	EffectEntityTest::TearDown();
}

CTestHelicopter* HelicopterTest::MakeHelicopter(const Vector& origin, int spawnFlags, bool withSounds)
{
	auto* heli = static_cast<CTestHelicopter*>(CreateEntityByName("test_helicopter"));
	heli->m_withSounds = withSounds;
	heli->m_spawnflags = spawnFlags;
	heli->KeyValue("targetname", "chopper");
	heli->SetAbsOrigin(origin);
	qv::LogCapture lateModelPrecache;
	DispatchSpawn(heli);
	return heli;
}

CPhysicsProp* HelicopterTest::MakeCrate(const Vector& origin, float mass)
{
	qv::LogCapture latePrecache;
	auto* prop = dynamic_cast<CPhysicsProp*>(CreateEntityByName("prop_physics"));
	prop->KeyValue("model", "models/props/crate.mdl");
	prop->SetAbsOrigin(origin);
	// A negative result means the spawn failed; callers get null instead of a crate without
	// physics.
	if (DispatchSpawn(prop) < 0)
		return nullptr;
	prop->Activate();
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	physics->SetMass(mass);
	// Without gravity or starting velocity, later motion comes from what the test applies.
	physics->EnableGravity(false);
	const Vector still(0, 0, 0);
	physics->SetVelocity(&still, &still);
	return prop;
}
