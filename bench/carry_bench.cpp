// Carrying things, with the server linked in-process on the carry sample: one
// physics step of a held crate that touches 50 other objects (half of them
// heavier than what it carries, so the slide along them and the contact test
// walk every contact), and one update of the hold target with its trace.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_physics.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/weapons/grab_controller.h"

namespace
{
// The host starts on the first call and its result is kept for the life of the process, a null one
// included, so a failed start is not tried again. Both benchmarks share this one world, which is
// why each takes its own crate out at the end.
CQvHost* CarryHost()
{
	static CQvHost* host = StartBenchHost("carry_demo", true, 1);
	return host;
}

// Looks the player up afresh at edict 1 on each call; null when the host did not start, so callers
// test it before use.
CBasePlayer* CarryPlayer()
{
	CQvHost* host = CarryHost();
	return host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
}

void BM_HeldObjectStepAmongFiftyContacts(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CBasePlayer* player = CarryPlayer();
	if (!player || !physenv)
		return state.SkipWithError("host or player");
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	CBaseEntity* crate = BenchSpawn("prop_physics", {{"model", "models/props/crate.mdl"}, {"origin", "60 0 40"}});
	IPhysicsObject* held = crate->VPhysicsGetObject();
	if (!held)
		return state.SkipWithError("crate");
	CGrabController grab;
	grab.GrabEntity(player, crate, held, false, Vector(), false);
	std::vector<IPhysicsObject*> others;
	auto* hostObject = static_cast<CHostPhysicsObject*>(held);
	for (int i = 0; i < 50; ++i)
	{
		objectparams_t params;
		// Odd spheres weigh 500 and even ones 5, 25 of each; the normals below alternate the same
		// way, heavy ones along +Y and light ones along -Y.
		params.mass = i % 2 ? 500.0f : 5.0f;
		IPhysicsObject* other =
			physenv->CreateSphereObject(4.0f, 0, Vector(60.0f + i, 30.0f, 40.0f), QAngle(), &params, i % 5 == 0);
		others.push_back(other);
		CHostPhysicsObject::Contact contact;
		contact.other = other;
		contact.point = Vector(60.0f, 16.0f, 40.0f);
		contact.normal = Vector(0.0f, i % 2 ? 1.0f : -1.0f, 0.0f);
		// Contacts are entered by hand and the loop runs no tick, so the list is built once, ahead
		// of the timing.
		hostObject->AddContact(contact);
	}
	grab.SetHoldTarget(Vector(100, 20, 60), QAngle(0, 30, 0));
	Vector linear, angular;
	for (auto _ : state)
	{
		// Set back to one 0.015 s step on each pass, so that every call starts with the same time
		// left.
		grab.m_timeToArrive = 0.015f;
		benchmark::DoNotOptimize(grab.Simulate(grab.m_controller, held, 0.015f, linear, angular));
	}
	grab.ReleaseEntity(false);
	for (IPhysicsObject* other : others)
	{
		// A contact holds a bare pointer to the other object, so the crate must forget it before
		// the sphere is destroyed.
		hostObject->ForgetContactsWith(other);
		physenv->DestroyObject(other);
	}
	UTIL_Remove(crate);
	CarryHost()->RunTicks(1);
}
BENCHMARK(BM_HeldObjectStepAmongFiftyContacts);

void BM_UpdateHoldTargetWithItsTrace(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CBasePlayer* player = CarryPlayer();
	if (!player)
		return state.SkipWithError("host or player");
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(10, 0, 0));
	CBaseEntity* crate = BenchSpawn("prop_physics", {{"model", "models/props/crate.mdl"}, {"origin", "60 0 40"}});
	if (!crate->VPhysicsGetObject())
		return state.SkipWithError("crate");
	CGrabController grab;
	// Both settings come before the grab, so GrabEntity already runs under them.
	grab.SetIgnoreRelativePitch(true);
	grab.SetAngleAlignment(0.8660254f);
	grab.GrabEntity(player, crate, crate->VPhysicsGetObject(), false, Vector(), false);
	float yaw = 0.0f;
	for (auto _ : state)
	{
		// Yaw climbs by 7 degrees to 357 and then returns to 0 (350 is not above the limit, 357
		// is), so successive passes look and trace in different directions.
		yaw = yaw > 350.0f ? 0.0f : yaw + 7.0f;
		player->SnapEyeAngles(QAngle(10, yaw, 0));
		benchmark::DoNotOptimize(grab.UpdateHoldTarget(player, 12.0f));
	}
	grab.ReleaseEntity(false);
	UTIL_Remove(crate);
	CarryHost()->RunTicks(1);
}
BENCHMARK(BM_UpdateHoldTargetWithItsTrace);
} // namespace
