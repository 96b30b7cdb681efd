// The ragdoll boogie: random pushes on every piece of a ragdoll for a while,
// and, when electrical, arcs over its hitboxes on the client.
#include "server/physics/ragdoll_boogie.h"

#include <vector>

#include "brodel1/studio/studio.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/effects/effect_dispatch.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/ragdoll_prop.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Gathers the direct children into a list first, so that callers can remove boogies without
// walking a chain that changes under them. A null entity gives an empty list.
std::vector<CRagdollBoogie*> BoogiesOf(CBaseEntity* entity)
{
	std::vector<CRagdollBoogie*> boogies;
	for (CBaseEntity* child = entity ? entity->FirstMoveChild() : nullptr; child; child = child->NextMovePeer())
	{
		if (auto* boogie = dynamic_cast<CRagdollBoogie*>(child))
			boogies.push_back(boogie);
	}
	return boogies;
}
} // namespace

DATA_BEGIN(CRagdollBoogie)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_flBoogieLength, FIELD_FLOAT)
DATA_FIELD(m_flMagnitude, FIELD_FLOAT)
DATA_THINKFUNC(BoogieThink)
DATA_THINKFUNC(ZapThink)
DATA_END()

QV_ENTITY_FACTORY(env_ragdoll_boogie, CRagdollBoogie);

CRagdollBoogie* CRagdollBoogie::StartOn(CBaseEntity* ragdoll, float magnitude, float startTime, float length,
									   int spawnFlags)
{
	if (!dynamic_cast<CRagdollProp*>(ragdoll))
		return nullptr;
	auto* boogie = dynamic_cast<CRagdollBoogie*>(CreateEntityByName("env_ragdoll_boogie"));
	if (!boogie)
		return nullptr;
	boogie->AddSpawnFlags(spawnFlags);
	// A newer boogie replaces the ones already there and keeps their suppression.
	boogie->m_nHoldCount = 0;
	// The new boogie is not yet a child of the ragdoll, so it cannot find and remove itself here.
	// An older one held twice hands on 2, and two releases are still needed.
	for (CRagdollBoogie* older : BoogiesOf(ragdoll))
	{
		boogie->m_nHoldCount += older->m_nHoldCount;
		UTIL_Remove(older);
	}
	// Following makes the ragdoll the move parent, which is how both thinks reach it and how
	// BoogiesOf finds the boogie later.
	boogie->FollowEntity(ragdoll, true);
	boogie->m_flStartTime = startTime;
	boogie->m_flBoogieLength = length;
	boogie->m_flMagnitude = magnitude;
	DispatchSpawn(boogie);
	return boogie;
}

void CRagdollBoogie::Spawn()
{
	SetThink(&CRagdollBoogie::BoogieThink);
	SetNextThink(Now() + 0.01f);
	// Arcs run in a think context of their own, so their timing and that of the pushes do not
	// disturb each other.
	if (m_spawnflags & SF_RAGDOLL_BOOGIE_ELECTRICAL)
		SetThink(&CRagdollBoogie::ZapThink, Now() + EngineRandomFloat(0.1f, 0.3f), "ZapContext");
}

void CRagdollBoogie::BoogieThink()
{
	auto* ragdoll = dynamic_cast<CRagdollProp*>(GetMoveParent());
	if (!ragdoll)
	{
		UTIL_Remove(this);
		return;
	}
	// A length of 0 skips the start test as well as the end test, so an endless boogie pushes from
	// its first think.
	if (m_flBoogieLength != 0.0f)
	{
		if (Now() - m_flStartTime >= m_flBoogieLength)
		{
			// A boogie that runs out while held stays, without thinking, until ReleaseAll removes
			// it; its hold count can still pass to a newer one.
			if (m_nHoldCount <= 0)
				UTIL_Remove(this);
			SetThink(nullptr);
			return;
		}
		if (m_flStartTime > Now())
		{
			// The start time is polled, so the first push may come up to about 0.2 seconds late.
			SetNextThink(Now() + EngineRandomFloat(0.1f, 0.2f));
			return;
		}
	}
	if (m_nHoldCount <= 0)
	{
		const ragdollbody_t& body = ragdoll->Ragdoll();
		for (int i = 0; i < body.listCount; ++i)
		{
			IPhysicsObject* piece = body.list[i].pObject;
			// Scaling by mass gives light and heavy pieces the same range of speed change. A mass
			// of 5 and a magnitude of 10 give -50 to 50 on each axis.
			const float d = piece->GetMass() * m_flMagnitude;
			// Separate locals fix the order of the random draws; as constructor arguments they
			// could be evaluated in any order.
			const float x = EngineRandomFloat(-d, d);
			const float y = EngineRandomFloat(-d, d);
			const float z = EngineRandomFloat(-d, d);
			const Vector force(x, y, z);
			piece->ApplyForceCenter(force);
		}
		++m_pushes;
	}
	// Also reached while held, so that pushing resumes by itself after the release.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.2f));
}

void CRagdollBoogie::ZapThink()
{
	CBaseAnimating* animating = GetMoveParent() ? GetMoveParent()->GetBaseAnimating() : nullptr;
	const StudioHdr* header = animating ? animating->GetStudioHeader() : nullptr;
	// Returning without a next think ends the arcs for good on a model without hitboxes.
	if (!header || StudioHeader_HitboxSetCount(header) == 0 ||
		StudioHitboxSet_Count(StudioHeader_HitboxSet(header, animating->GetHitboxSet())) == 0)
		return;
	if (m_nHoldCount <= 0)
	{
		CEffectData data;
		data.m_nEntIndex = animating->entindex();
		data.m_flScale = (m_spawnflags & SF_RAGDOLL_BOOGIE_ELECTRICAL_NARROW_BEAM) ? 1.0f : 2.0f;
		data.m_flMagnitude = 4.0f;
		DispatchEffect("TeslaHitboxes", data);
		++m_zaps;
	}
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.3f), "ZapContext");
}

void CRagdollBoogie::HoldAll(CBaseEntity* entity)
{
	for (CRagdollBoogie* boogie : BoogiesOf(entity))
		++boogie->m_nHoldCount;
}

void CRagdollBoogie::ReleaseAll(CBaseEntity* entity)
{
	for (CRagdollBoogie* boogie : BoogiesOf(entity))
	{
		// Holds nest: going from 2 to 1 still waits, and only the last release goes on.
		if (--boogie->m_nHoldCount > 0)
			continue;
		// A release without a matching hold would leave -1 and swallow the next hold, so the count
		// goes back to 0.
		boogie->m_nHoldCount = 0;
		if (boogie->m_flBoogieLength != 0.0f && Now() - boogie->m_flStartTime >= boogie->m_flBoogieLength)
			UTIL_Remove(boogie);
	}
}
