/*
 * Builds box entities for tests, logs their touches as "tag:what:other" in EntityEvents() for
 * tests to compare, and drives the in-process server's clock and think pass one tick at a time.
 */
#include "server/physics/physics_test_util.h"

#include "brodel1/math/vector.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/physics/physics_hook.h"

QV_ENTITY_FACTORY(test_mover, CMoverEntity);

void CMoverEntity::Touch(CBaseEntity* other)
{
	if (m_recordTouch)
		Record("touch", other);
}

void CMoverEntity::Record(const char* what, CBaseEntity* other)
{
	// Another test entity is logged by its tag, anything else, such as the world, by its class
	// name.
	auto* mover = dynamic_cast<CTestEntity*>(other);
	std::string name = mover ? mover->m_tag : other->GetClassname();
	EntityEvents().push_back(m_tag + ":" + what + ":" + name);
}

void CMoverEntity::ThinkAddContext() { SetThink(&CTestEntity::ThinkB, g_engineGlobals->curtime, "late"); }

void CMoverEntity::ThinkJump() { SetAbsOrigin(GetAbsOrigin() + Vector(500, 0, 0)); }

CMoverEntity* CreateMover(const char* tag, const Vector& origin, int solidFlags, float halfSize)
{
	// The cast relies on "test_mover" being registered above for CMoverEntity.
	auto* mover = static_cast<CMoverEntity*>(CreateTestEntity(tag, "test_mover"));
	mover->SetSolid(SHAPE_BBOX);
	mover->SetSolidFlags(solidFlags);
	mover->SetCollisionBounds(Vector(-halfSize, -halfSize, 0), Vector(halfSize, halfSize, 2 * halfSize));
	mover->SetAbsOrigin(origin);
	return mover;
}

CBaseEntity* WorldEntity() { return CBaseEntity::FromEdictIndex(0); }

void SimulateOneTick(float frameTime)
{
	ServerGlobals& globals = TestHost().Globals();
	++globals.tickcount;
	// Computed from the tick count instead of summed, so rounding does not pile up over long runs.
	globals.curtime = static_cast<float>(globals.tickcount) * globals.interval_per_tick;
	globals.frametime = frameTime > 0.0f ? frameTime : globals.interval_per_tick;
	Physics_RunThinkFunctions(true);
	// A custom frame time lasts for this pass alone.
	globals.frametime = globals.interval_per_tick;
}

void LoadWorldBoxes(const char* text) { TestHost().EngineTrace().LoadWorld("maps/heartbeat.world", text); }
