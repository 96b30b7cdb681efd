// The physics debugging console commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/istaticprops.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "server/player/player.h"

namespace
{
constexpr int kCheat = 0x4000;

// Gives an empty string for a missing entity, so the callers' %s gets text even when a physics
// object has no game entity.
const char* ClassnameOf(CBaseEntity* entity) { return entity ? entity->GetClassname() : ""; }

// What the issuing player looks at, within 16384 units; false when the trace hit nothing.
bool EyeTrace(TraceResult& trace)
{
	// There may be no issuing player, and without one there is no eye position to trace from, so
	// the callers treat this like a miss.
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return false;
	Vector forward;
	AnglesToForward(player->EyeAngles(), forward);
	Vector start = player->EyePosition();
	UTIL_TraceLine(start, start + forward * 16384.0f, 0x0600400B, player, 0, &trace);
	// A trace that begins inside something solid counts as a hit too, whatever its fraction.
	return trace.fraction < 1.0f || trace.startsolid || trace.allsolid;
}

// The named entities (by name, else by class name), or the one the player looks at.
std::vector<CBaseEntity*> PickEntities()
{
	std::vector<CBaseEntity*> picked;
	// An argument settles the choice: when neither a name nor a class matches, the list comes back
	// empty and the view trace is not tried.
	if (engine && engine->Cmd_Argc() > 1)
	{
		const char* name = engine->Cmd_Argv(1);
		// Each search resumes after the entity it found last, so several entities sharing a name
		// are all picked.
		for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, name); e; e = gEntList.FindEntityByName(e, name))
			picked.push_back(e);
		if (picked.empty())
			for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, name); e;
				 e = gEntList.FindEntityByClassname(e, name))
				picked.push_back(e);
		return picked;
	}
	TraceResult trace;
	if (EyeTrace(trace))
		if (CBaseEntity* hit = TraceHitEntity(trace))
			picked.push_back(hit);
	return picked;
}

// Each entity of an active object once, in first-seen order.
std::vector<CBaseEntity*> ActiveEntities()
{
	std::vector<CBaseEntity*> entities;
	IPhysicsObject** list = nullptr;
	int count = PhysGetActiveObjects(list);
	for (int i = 0; i < count; ++i)
	{
		auto* entity = static_cast<CBaseEntity*>(list[i]->GetGameData());
		// An entity can own several active physics objects, as a ragdoll does. Objects without an
		// entity are skipped.
		if (entity && std::find(entities.begin(), entities.end(), entity) == entities.end())
			entities.push_back(entity);
	}
	return entities;
}

void CC_AirDensity()
{
	if (!physenv)
		return;
	if (!engine || engine->Cmd_Argc() < 2)
	{
		Msg("air_density <value>\nCurrent air density is %.2f\n", physenv->GetAirDensity());
		return;
	}
	// Text that is not a number reads as 0 through atof, which sets the density to 0.
	physenv->SetAirDensity(static_cast<float>(atof(engine->Cmd_Argv(1))));
}
ConCommand air_density("air_density", CC_AirDensity, "Changes the density of air for drag computations.", kCheat);

void CC_HighlightActive()
{
	IPhysicsObject** list = nullptr;
	int count = PhysGetActiveObjects(list);
	// The bits are only added, so running the command again changes nothing for entities already
	// marked and leaves their other overlays as they were.
	for (int i = 0; i < count; ++i)
		if (auto* entity = static_cast<CBaseEntity*>(list[i]->GetGameData()))
			entity->m_debugOverlays |= 0x28;
}
ConCommand physics_highlight_active("physics_highlight_active", CC_HighlightActive,
									"Turns on the absbox for all active physics objects");

void CC_ReportActive()
{
	IPhysicsObject** list = nullptr;
	int count = PhysGetActiveObjects(list);
	// Prints a line per object, not per entity: an entity with three active objects appears three
	// times, and an object without one gives a blank line.
	for (int i = 0; i < count; ++i)
		Msg("%s\n", ClassnameOf(static_cast<CBaseEntity*>(list[i]->GetGameData())));
}
ConCommand physics_report_active("physics_report_active", CC_ReportActive, "Lists all active physics objects");

void CC_DebugEntity()
{
	for (CBaseEntity* entity : PickEntities())
	{
		bool ignored = g_engineGlobals && g_engineGlobals->curtime <= entity->m_flNavIgnoreUntilTime;
		Msg("Entity %s (%s) %s\n", ClassnameOf(entity), entity->GetDebugName(), ignored ? "NAV IGNORE" : "");
		if (IPhysicsObject* object = entity->VPhysicsGetObject())
			object->OutputDebugInfo();
	}
}
ConCommand physics_debug_entity("physics_debug_entity", CC_DebugEntity, "Dumps debug info for an entity");

void CC_Select()
{
	// The flag is flipped, not set, so a second run on the same entity takes the mark off again.
	for (CBaseEntity* entity : PickEntities())
		if (IPhysicsObject* object = entity->VPhysicsGetObject())
			object->SetCallbackFlags(object->GetCallbackFlags() ^ CALLBACK_MARKED_FOR_TEST);
}
ConCommand physics_select("physics_select", CC_Select, "Dumps debug info for an entity");

void CC_SurfaceProp()
{
	TraceResult trace;
	if (!EyeTrace(trace))
		return;
	CBaseEntity* entity = TraceHitEntity(trace);
	const model_t* model = entity ? entity->GetModel() : nullptr;
	const char* modelName = entity ? STRING(entity->GetModelName()) : "";
	// Entity index 0 is the world. A hit box of 1 there means static prop 0, while 0 leaves the
	// world's own model in the report.
	if (entity && entity->entindex() == 0 && trace.hitbox > 0 && staticpropmgr)
	{
		// On the world the hit box names a static prop, counted from 1.
		model = staticpropmgr->GetStaticPropModel(trace.hitbox - 1);
		modelName = model && modelinfo ? modelinfo->GetModelName(model) : "";
	}
	char description[64] = "";
	if (model && modelinfo)
		snprintf(description, sizeof(description), "%s.%s ", modelinfo->IsTranslucent(model) ? "Translucent" : "Opaque",
				 modelinfo->IsTranslucentTwoPass(model) ? "  Two-pass." : "");
	const char* surfaceName = physprops ? physprops->GetPropName(trace.surface.surfaceProps) : "";
	Msg("Hit surface \"%s\" (entity %s, model \"%s\" %s), texture \"%s\"\n", surfaceName ? surfaceName : "",
		ClassnameOf(entity), modelName, description, trace.surface.name ? trace.surface.name : "");
}
ConCommand surfaceprop("surfaceprop", CC_SurfaceProp, "Reports the surface properties at the cursor", kCheat);

// Runs a real step of 0.015 seconds, so objects move and callbacks fire, and returns how long it
// took in seconds. The caller must have checked physenv.
float TimeStep()
{
	float start = engine ? engine->Time() : 0.0f;
	physenv->Simulate(0.015f);
	return engine ? engine->Time() - start : 0.0f;
}

void CC_Budget()
{
	if (!physenv)
		return;
	std::vector<CBaseEntity*> entities = ActiveEntities();
	if (entities.empty())
		return;
	// Set only after the early returns, so that every path that turns buffering on also reaches
	// the line that turns it off.
	g_Collisions.BufferTouchEvents(true);
	// The baseline step, taken before the command has put anything to sleep.
	float previous = TimeStep();
	std::vector<float> costs(entities.size());
	float total = 0.0f;
	for (size_t i = 0; i < entities.size(); ++i)
	{
		// Starts again from the first entity every time, because a step can wake objects that were
		// put to sleep before it.
		for (size_t j = 0; j < i; ++j)
			PhysForceEntityToSleep(entities[j], entities[j]->VPhysicsGetObject());
		float now = TimeStep();
		// Timing noise can make the later step the slower one, so the difference is kept at
		// 0.00001 or more. With previous 0.0040 and now 0.0031 the cost is 0.0009, printed as
		// 0.900ms.
		costs[i] = std::clamp(previous - now, 0.00001f, 1.0f);
		previous = now;
		total += costs[i];
	}
	// Below one millisecond in total the shares are taken of 0.001 instead, so they need not add
	// up to 100: a lone cost of 0.00001 shows as 1%.
	if (total <= 0.001f)
		total = 0.001f;
	for (size_t i = 0; i < entities.size(); ++i)
	{
		const Vector& origin = entities[i]->GetAbsOrigin();
		char where[96];
		snprintf(where, sizeof(where), "(%f, %f, %f)", origin.x, origin.y, origin.z);
		Msg("%s (%s): %.3fms (%.3f%%) @ %s\n", ClassnameOf(entities[i]), entities[i]->GetDebugName(),
			costs[i] * 1000.0f, costs[i] / total * 100.0f, where);
	}
	g_Collisions.BufferTouchEvents(false);
}
ConCommand physics_budget("physics_budget", CC_Budget, "Times the cost of each active object");
} // namespace
