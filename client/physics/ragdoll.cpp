#include "client/physics/ragdoll.h"

#include <utility>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "physics_binding.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"

namespace
{
float CurrentTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
int CurrentTick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

const char* HeaderName(const StudioHdr* header)
{
	const char* name = header ? StudioHeader_ModelName(header) : nullptr;
	return name ? name : "";
}

// (entity, tick) of every ragdoll made in the current tick.
std::vector<std::pair<const C_BaseEntity*, int>>& NewRagdolls()
{
	static std::vector<std::pair<const C_BaseEntity*, int>> pairs;
	return pairs;
}

void DropStaleRagdolls()
{
	auto& pairs = NewRagdolls();
	const int tick = CurrentTick();
	for (size_t i = 0; i < pairs.size();)
	{
		if (pairs[i].second != tick)
		{
			pairs[i] = pairs.back();
			pairs.pop_back();
		}
		else
			++i;
	}
}
} // namespace

CRagdoll::~CRagdoll()
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (m_ragdoll.list[i].pObject)
			SharedForgetModel(m_ragdoll.list[i].pObject);
	}
	// Also lets go of the constraint group a build without elements leaves behind.
	Ragdoll_Release(m_ragdoll);
}

void CRagdoll::Build(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector, int forceBone,
					 const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow, float poseInterval)
{
	ragdollbuildparams_t params;
	params.pGameData = entity;
	params.modelIndex = entity->GetModelIndex();
	params.pCollide = modelinfo ? modelinfo->GetVCollide(params.modelIndex) : nullptr;
	params.pStudioHdr = modelHeader;
	params.forcePosition = vec3_origin;
	params.forceVector = forceVector;
	params.forceBoneIndex = forceBone;
	params.pPrevBones = bonesBefore;
	params.pCurrentBones = bonesNow;
	params.boneDt = poseInterval;
	params.jointFrictionScale = 1.0f;
	Ragdoll_Build(m_ragdoll, params, g_PhysicsEnvironment);
	Ragdoll_Enable(m_ragdoll, params.pCollide, params.modelIndex, true);
	if (m_ragdoll.listCount == 0)
		return;
	entity->VPhysicsSetObject(nullptr);
	entity->VPhysicsSetObject(m_ragdoll.list[0].pObject);
	ComputeRadius(entity);
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		SharedAssociateModel(m_ragdoll.list[i].pObject, params.modelIndex);
}

void CRagdoll::PlaceElements(const Matrix3x4* boneSet)
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		if (bone >= 0 && m_ragdoll.list[i].pObject)
			m_ragdoll.list[i].pObject->SetPositionMatrix(boneSet[bone], true);
	}
}

void CRagdoll::ComputeRadius(const C_BaseEntity* entity)
{
	Vector mins, maxs;
	if (modelinfo && entity->GetModel())
		modelinfo->GetModelBounds(entity->GetModel(), mins, maxs);
	const Vector halfExtents = (maxs - mins) * 0.5f;
	m_boundingRadius = halfExtents.Length();
	m_boundsMin = Vector(-m_boundingRadius, -m_boundingRadius, -m_boundingRadius);
	m_boundsMax = Vector(m_boundingRadius, m_boundingRadius, m_boundingRadius);
}

void CRagdoll::SetupSimulatedBones(C_BaseEntity*, const Matrix3x4*, int, bool* boneSimulated, Matrix3x4* boneSet)
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (Ragdoll_PieceBoneMatrix(m_ragdoll, boneSet, i))
			boneSimulated[m_ragdoll.boneIndex[i]] = true;
	}
}

Vector CRagdoll::GetRootOrigin()
{
	if (m_ragdoll.listCount > 0 && m_ragdoll.list[0].pObject)
		m_ragdoll.list[0].pObject->GetPosition(&m_rootPosition, nullptr);
	return m_rootPosition;
}

void CRagdoll::GetLocalBounds(Vector& mins, Vector& maxs) const
{
	mins = m_boundsMin;
	maxs = m_boundsMax;
}

void CRagdoll::RefreshRagdollState(IPhysicsObject*)
{
	const float now = CurrentTime();
	if (m_refreshTime == now)
		return;
	m_refreshTime = now;
	m_sleeping = Ragdoll_AllAsleep(m_ragdoll);
	if (m_sleeping)
	{
		const Vector origin = GetRootOrigin();
		Ragdoll_ComputeBounds(m_ragdoll, origin, m_boundsMin, m_boundsMax);
		m_boundsMin -= origin;
		m_boundsMax -= origin;
		return;
	}
	m_boundsMin = Vector(-m_boundingRadius, -m_boundingRadius, -m_boundingRadius);
	m_boundsMax = Vector(m_boundingRadius, m_boundingRadius, m_boundingRadius);
	if (m_ragdoll.pGroup && m_ragdoll.pGroup->IsInErrorState() && m_ragdoll.listCount > 0)
	{
		auto* owner = static_cast<C_BaseEntity*>(m_ragdoll.list[0].pObject->GetGameData());
		Ragdoll_FixSeparatedPieces(m_ragdoll, owner);
	}
}

CRagdoll* NewRagdollFromBones(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector,
							  int forceBone, const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow,
							  const Matrix3x4* bonesPlace, float poseInterval)
{
	auto* ragdoll = new CRagdoll;
	ragdoll->Build(entity, modelHeader, forceVector, forceBone, bonesBefore, bonesNow, poseInterval);
	if (ragdoll->GetElementCount() > 0)
	{
		ragdoll->PlaceElements(bonesPlace);
		return ragdoll;
	}
	Msg("Bad ragdoll for %s\n", HeaderName(modelHeader));
	delete ragdoll;
	return nullptr;
}

void RecordNewRagdoll(const C_BaseEntity* entity)
{
	DropStaleRagdolls();
	NewRagdolls().emplace_back(entity, CurrentTick());
}

bool IsRagdollNewThisTick(const C_BaseEntity* entity)
{
	DropStaleRagdolls();
	for (const auto& pair : NewRagdolls())
	{
		if (pair.first == entity)
			return true;
	}
	return false;
}
