/*
 * Keeps ragdoll entities in order of use and removes those beyond a limit; it also holds the
 * reduced-violence switch and a nested suppression count. NoteRagdollUse moves an entity to the
 * back of the list, so Update, walking from the front, meets the least recently used first. Update
 * prefers ragdolls that CanRetireRagdollNow reports as out of view. Reduced violence sets the
 * limit to 0 and lets any ragdoll go.
 */
#include "client/physics/ragdoll_retirement.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/vector.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_shot_effects.h"
#include "client/physics/ragdoll.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/quenlib/qstrings.h"
#include "platform/quenlib/random.h"

ConVar g_ragdoll_maxcount("g_ragdoll_maxcount", "8", 0x2000);
ConVar g_debug_ragdoll_removal("g_debug_ragdoll_removal", "0", 0x6000);

CRagdollLRURetirement g_RagdollRetirement;
bool g_RagdollLowViolence = false;

namespace
{
// Both libraries declare the shared variables; the host keeps the first registered.
int IntVar(const ConVar& own)
{
	// The caller's own variable is read only when there is no registry or the name is not found in
	// it.
	const ConVar* var = cvar ? cvar->FindVar(own.GetName()) : nullptr;
	return var ? var->GetInt() : own.GetInt();
}

void DrawRemovalDecision(const Vector& root, const Vector& mins, const Vector& maxs, int r, int g, int b)
{
	if (!IntVar(g_debug_ragdoll_removal) || !debugoverlay)
		return;
	const QAngle angles(0, 0, 0);
	debugoverlay->OverlayBox(root.Base(), mins.Base(), maxs.Base(), &angles.x, r, g, b, 16, 5.0f);
	const Vector top = root + Vector(0, 0, 64);
	debugoverlay->OverlayLine(root.Base(), top.Base(), r, g, b, true, 5.0f);
}
} // namespace

void CRagdollLRURetirement::NoteRagdollUse(C_BaseEntity* entity)
{
	for (auto it = m_ragdolls.begin(); it != m_ragdolls.end(); ++it)
	{
		if (ClientEntityFromHandle(*it) == entity)
		{
			m_ragdolls.erase(it);
			break;
		}
	}
	m_ragdolls.push_back(entity ? entity->GetRefEHandle() : CHandleBase());
}

void CRagdollLRURetirement::Update(float)
{
	QV_PROFILE_BUDGET("CRagdollLRURetirement::Update", "Unaccounted");
	int limit = m_maxRagdollsOverride == -1 ? IntVar(g_ragdoll_maxcount) : m_maxRagdollsOverride;
	if (g_RagdollLowViolence)
		limit = 0;
	for (auto it = m_ragdolls.begin(); it != m_ragdolls.end();)
	{
		C_BaseEntity* entity = ClientEntityFromHandle(*it);
		if (!entity)
		{
			it = m_ragdolls.erase(it);
			continue;
		}
		if (Count() > limit && CanRetireRagdollNow(entity))
		{
			m_ragdolls.erase(it);
			entity->SUB_Remove();
			// One ragdoll goes per call on this path, and the loop below is skipped: with a limit
			// of 8 and 10 listed, 9 remain until the next call.
			return;
		}
		++it;
	}
	// Reached when no ragdoll could be retired out of view, so the oldest go even if visible. A
	// negative limit counts as 0, which stops the loop before front() meets an empty list.
	while (Count() > (limit < 0 ? 0 : limit))
	{
		C_BaseEntity* entity = ClientEntityFromHandle(m_ragdolls.front());
		m_ragdolls.pop_front();
		if (entity)
			entity->SUB_Remove();
	}
}

bool CanRetireRagdollNow(C_BaseEntity* entity)
{
	if (g_RagdollLowViolence)
		return true;
	// The ragdoll's root and bounds; an entity shown without one offers its world box.
	Vector root, mins, maxs;
	C_BaseAnimating* animating = entity->GetBaseAnimating();
	if (IRagdoll* ragdoll = animating ? animating->GetRagdoll() : nullptr)
	{
		root = ragdoll->GetRootOrigin();
		ragdoll->GetLocalBounds(mins, maxs);
	}
	else
	{
		Vector worldMins, worldMaxs;
		entity->WorldSpaceAABB(&worldMins, &worldMaxs);
		root = entity->GetAbsOrigin();
		// Made relative to the root, as a ragdoll's local bounds are, so the sums below suit both
		// cases.
		mins = worldMins - root;
		maxs = worldMaxs - root;
	}
	const Vector worldMins = root + mins, worldMaxs = root + maxs;
	if (!engine->IsBoxInViewCluster(worldMins, worldMaxs))
	{
		// Green marks a box outside the view cluster, blue one rejected by CullBox.
		DrawRemovalDecision(root, mins, maxs, 0, 255, 0);
		return true;
	}
	if (engine->CullBox(worldMins, worldMaxs))
	{
		DrawRemovalDecision(root, mins, maxs, 0, 0, 255);
		return true;
	}
	return false;
}

void UpdateRagdollLowViolence(const char* mapName)
{
	g_RagdollLowViolence = UTIL_IsReducedViolence();
	for (const char* storyMap : {"d3_citadel_03", "d3_citadel_04", "d3_citadel_05", "d3_marsk_01"})
	{
		// These maps switch reduced violence off whatever the setting says; a null name leaves the
		// setting in force.
		if (mapName && !Q_strcasecmp(mapName, storyMap))
			g_RagdollLowViolence = false;
	}
}

bool IsRagdollLowViolence() { return g_RagdollLowViolence; }

int UTIL_Rand() { return RandomInt(0, 32767); }

namespace
{
int g_suppressionDepth = 0;
bool g_suppressionOff = true;
} // namespace

void PushGlobalSuppression()
{
	++g_suppressionDepth;
	g_suppressionOff = false;
}

void PopGlobalSuppression()
{
	// After two pushes the first pop leaves a depth of 1, and suppression stays on until the
	// second.
	if (--g_suppressionDepth == 0)
		g_suppressionOff = true;
}

bool IsGlobalSuppressionOff() { return g_suppressionOff; }
