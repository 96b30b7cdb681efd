/*
 * Creates, simulates, bounds and frees particles. A binding ties one effect to the manager: new
 * particles come from the manager's fixed-size pool and are linked into one ring per material
 * page, and the simulation hands each ring to the effect through an iterator. A frame's step
 * updates the effect, moves its particles, refits the box and tells the leaf system, and only then
 * removes effects that asked for it. Init must succeed before materials can be looked up or
 * particles made. Term detaches the bindings but does not delete them.
 */
#include "client/effects/particlemgr.h"

#include <cfloat>
#include <cstdint>

#include "brodel1/convar/convar.h"
#include "brodel1/mempool/mempool.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/material_system.h"
#include "platform/engine/random.h"

ConVar r_drawparticles("r_drawparticles", "1", 0x4000, "Enable/disable particle rendering");
// While this is on, AddParticle refuses when a random number modulo 10 is 0 to 6, which is about
// seven requests in ten.
ConVar particle_simulateoverflow("particle_simulateoverflow", "0", 0x4000,
								 "Used for stress-testing particle systems. Randomly denies creation of particles.");
ConVar cl_particleeffect_aabb_buffer("cl_particleeffect_aabb_buffer", "2", 0x4000,
									 "Add this amount to a particle effect's bbox in the leaf system so if it's "
									 "growing slowly, it won't have to be reinserted as often.");

// The existence flag below has a constant initialiser, so it is already false before this
// constructor runs and sets it to true.
CParticleMgr g_ParticleMgr;

namespace
{
// Bindings that outlive the manager (at library unload) keep their particles.
bool g_bParticleMgrExists = false;

// No special case is needed for the first or last particle, because the ring's sentinel is always
// a neighbour. The particle's own links are left stale.
void UnlinkParticle(Particle* particle)
{
	particle->m_pPrev->m_pNext = particle->m_pNext;
	particle->m_pNext->m_pPrev = particle->m_pPrev;
}

void LinkParticleAtHead(Particle* particle, Particle* head)
{
	particle->m_pNext = head->m_pNext;
	particle->m_pPrev = head;
	head->m_pNext->m_pPrev = particle;
	head->m_pNext = particle;
}

// A result of 0 asks for a full rebuild of the bounds. Without the random interface the answer is
// 1, so boxes then only grow.
int RandomRebuildRoll() { return enginerandom ? enginerandom->RandomInt(0, 8) : 1; }
} // namespace

// --- the binding ---------------------------------------------------------------------

CParticleEffectBinding::CParticleEffectBinding()
	: m_Flags(EFFECT_FIRST_BOUNDS | EFFECT_AUTO_BOUNDS | EFFECT_DRAW_IN_VIEW_SPACE | EFFECT_DRAW_THROUGH_LEAF_SYSTEM |
			  EFFECT_LOCAL_TRANSFORM_IN_VIEW | EFFECT_SKIP_NEXT_SIMULATION | EFFECT_OWN_MARKER)
{
	m_LocalSpaceTransform.Identity();
}

// The order matters: the manager lets go of the binding first, then the particles leave their
// rings, and only then are the lists deleted, since the ring heads live inside them.
CParticleEffectBinding::~CParticleEffectBinding()
{
	if (m_pParticleMgr && g_bParticleMgrExists)
		m_pParticleMgr->RemoveEffect(this);
	RemoveAllParticles();
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
		delete m_Materials[i];
	m_Materials.Purge();
	for (CEffectMaterial*& bucket : m_MaterialHash)
		bucket = nullptr;
}

void CParticleEffectBinding::RemoveAllParticles()
{
	if (!g_bParticleMgrExists)
		return;
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
	{
		Particle* head = &m_Materials[i]->m_Particles;
		// RemoveParticle unlinks what it is given, so taking the first particle each time ends
		// with the head pointing to itself.
		while (head->m_pNext != head)
			RemoveParticle(head->m_pNext);
	}
}

void CParticleEffectBinding::SetFlag(uint32_t flag, bool on)
{
	if (on)
	{
		m_Flags |= flag;
		// A binding is drawn either by DrawAfterWorldEffects or through the leaf system, not both.
		// Clearing the after-world flag later does not bring the leaf flag back.
		if (flag & EFFECT_DRAW_AFTER_WORLD)
			m_Flags &= ~EFFECT_DRAW_THROUGH_LEAF_SYSTEM;
	}
	else
		m_Flags &= ~flag;
}

// Returns null for an oversized request, a simulated overflow, a missing pool or a full one, so
// callers must check. The size is only tested against the limit; the block taken is always
// MAX_PARTICLE_SIZE. Apart from the links and the sub-texture, no field is filled in here.
Particle* CParticleEffectBinding::AddParticle(int sizeInBytes, PMaterialHandle material)
{
	if (sizeInBytes > MAX_PARTICLE_SIZE)
		return nullptr;
	if (particle_simulateoverflow.GetInt() && enginerandom && enginerandom->RandomInt(0, 32767) % 10 <= 6)
		return nullptr;
	if (!m_pParticleMgr || !m_pParticleMgr->m_pParticleBucket)
		return nullptr;
	Particle* particle = static_cast<Particle*>(m_pParticleMgr->m_pParticleBucket->Alloc(MAX_PARTICLE_SIZE));
	if (!particle)
		return nullptr;
	if (!material)
		material = &m_pParticleMgr->m_DefaultMaterial;
	// Lists are chosen by page and not by material, so materials on one page share a list and a
	// bind. The sub-texture tells them apart when drawn.
	CEffectMaterial* list = GetMaterialList(material->m_pPageCell);
	LinkParticleAtHead(particle, &list->m_Particles);
	particle->m_pSubTexture = material;
	++m_nActiveParticles;
	return particle;
}

// The particle must belong to this binding, or the count goes wrong. The effect is notified before
// the block is freed, so it can still read the particle's data.
void CParticleEffectBinding::RemoveParticle(Particle* particle)
{
	UnlinkParticle(particle);
	--m_nActiveParticles;
	if (m_pSim)
		m_pSim->NotifyDestroyParticle(particle);
	if (m_pParticleMgr && m_pParticleMgr->m_pParticleBucket)
		m_pParticleMgr->m_pParticleBucket->Free(particle);
}

PMaterialHandle CParticleEffectBinding::FindOrAddMaterial(const char* name)
{
	return m_pParticleMgr ? m_pParticleMgr->GetPMaterial(name) : nullptr;
}

CEffectMaterial* CParticleEffectBinding::GetMaterialList(CPageCell* pageCell)
{
	// Drops the low six address bits and keeps the next three: 0x1240 shifted by 6 is 0x49, which
	// gives bucket 1.
	const size_t bucket = (reinterpret_cast<uintptr_t>(pageCell) >> 6) & 7;
	for (CEffectMaterial* list = m_MaterialHash[bucket]; list; list = list->m_pHashedNext)
		if (list->m_pPageCell == pageCell)
			return list;
	CEffectMaterial* list = new CEffectMaterial;
	list->m_pPageCell = pageCell;
	// An empty ring points to itself; LinkParticleAtHead follows these pointers, so they must be
	// set before the first particle arrives.
	list->m_Particles.m_pPrev = list->m_Particles.m_pNext = &list->m_Particles;
	list->m_pHashedNext = m_MaterialHash[bucket];
	m_MaterialHash[bucket] = list;
	// The tail position fixes the draw order: pages are drawn in the order this binding first used
	// them. A list stays until the binding is destroyed, even when it is empty.
	m_Materials.AddToTail(list);
	return list;
}

// Unless automatic bounds are turned off here, later simulation goes on changing the box.
void CParticleEffectBinding::SetBBox(const Vector& mins, const Vector& maxs, bool disableAutoBounds)
{
	m_Min = mins;
	m_Max = maxs;
	if (disableAutoBounds)
		SetFlag(EFFECT_AUTO_BOUNDS, false);
}

// Both sides are tested independently, so an inside-out box takes its minimum and maximum from the
// same first point.
bool CParticleEffectBinding::EnlargeBBoxToContain(const Vector& point)
{
	bool changed = false;
	for (int axis = 0; axis < 3; ++axis)
	{
		if (point[axis] < m_Min[axis])
		{
			m_Min[axis] = point[axis];
			changed = true;
		}
		if (point[axis] > m_Max[axis])
		{
			m_Max[axis] = point[axis];
			changed = true;
		}
	}
	return changed;
}

void CParticleEffectBinding::SetLocalSpaceTransform(const Matrix3x4& transform)
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			m_LocalSpaceTransform.m[r][c] = transform[r][c];
	// The incoming matrix has three rows, so the fourth is filled in as 0, 0, 0, 1.
	m_LocalSpaceTransform.m[3][0] = m_LocalSpaceTransform.m[3][1] = m_LocalSpaceTransform.m[3][2] = 0.0f;
	m_LocalSpaceTransform.m[3][3] = 1.0f;
	// Cached so that drawing and bounds can skip the transform. Writing the matrix elsewhere would
	// leave this flag stale.
	m_bLocalSpaceTransformIdentity = m_LocalSpaceTransform.IsIdentity();
}

void CParticleEffectBinding::SetBloat(float bloat)
{
	if (bloat == m_flBloat)
		return;
	m_flBloat = bloat;
	if (m_hRenderHandle != 0xFFFF)
		ClientLeafSystem()->MarkRenderableDirty(m_hRenderHandle);
}

// Fills the caller's array list by list and stops at maxParticles. The pointers are borrowed and
// end with the particles.
int CParticleEffectBinding::GetParticles(int maxParticles, Particle** particles)
{
	int count = 0;
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex() && count < maxParticles;
		 i = m_Materials.Next(i))
	{
		Particle* head = &m_Materials[i]->m_Particles;
		for (Particle* p = head->m_pNext; p != head && count < maxParticles; p = p->m_pNext)
			particles[count++] = p;
	}
	return count;
}

// Widens the box passed in and never shrinks it. The first particle of a list is always sampled,
// so seen becomes true for any list that is not empty.
void CParticleEffectBinding::GrowBox(Vector& mins, Vector& maxs, CEffectMaterial* material, bool everyParticle,
									 bool& seen)
{
	Particle* head = &material->m_Particles;
	int index = 0;
	for (Particle* p = head->m_pNext; p != head; p = p->m_pNext, ++index)
	{
		// Most frames sample the first of every eight.
		if (!everyParticle && (index & 7) != 0)
			continue;
		const Vector* pos = m_pSim ? m_pSim->GetParticlePosition(p) : &p->m_Pos;
		for (int axis = 0; axis < 3; ++axis)
		{
			if ((*pos)[axis] < mins[axis])
				mins[axis] = (*pos)[axis];
			if ((*pos)[axis] > maxs[axis])
				maxs[axis] = (*pos)[axis];
		}
		seen = true;
	}
}

void CParticleEffectBinding::SimulateParticles(float timeDelta)
{
	// A full rebuild starts from an inside-out box and reads each particle, so the box can shrink.
	// Other frames start from the current box and widen it by a sample.
	const bool fullRebuild = RandomRebuildRoll() == 0;
	const bool autoBounds = HasFlag(EFFECT_AUTO_BOUNDS);
	Vector mins = m_Min, maxs = m_Max;
	if (autoBounds && fullRebuild)
	{
		mins = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
		maxs = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	}
	bool seen = false;
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
	{
		CEffectMaterial* material = m_Materials[i];
		CParticleSimulateIterator iterator(this, material, timeDelta);
		if (m_pSim)
			m_pSim->SimulateParticles(&iterator);
		// Comes after the effect has moved this list, so the box fits the new positions.
		if (autoBounds)
			GrowBox(mins, maxs, material, fullRebuild, seen);
	}
	if (!autoBounds)
		return;
	// Nothing was measured, so the box is still inside out at FLT_MAX; storing that would give
	// later steps meaningless bounds.
	if (fullRebuild && !seen)
	{
		m_Min = m_Max = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	if (!m_bLocalSpaceTransformIdentity && mins.x <= maxs.x)
	{
		// The box of the local box's eight corners in the world.
		Vector worldMin(FLT_MAX, FLT_MAX, FLT_MAX), worldMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
		for (int corner = 0; corner < 8; ++corner)
		{
			// The bits of the corner number choose the sides: corner 5 is binary 101, so it takes
			// maximum x, minimum y and maximum z.
			const Vector local((corner & 1) ? maxs.x : mins.x, (corner & 2) ? maxs.y : mins.y,
							   (corner & 4) ? maxs.z : mins.z);
			Vector world;
			TransformParticle(m_LocalSpaceTransform, local, world);
			for (int axis = 0; axis < 3; ++axis)
			{
				worldMin[axis] = world[axis] < worldMin[axis] ? world[axis] : worldMin[axis];
				worldMax[axis] = world[axis] > worldMax[axis] ? world[axis] : worldMax[axis];
			}
		}
		mins = worldMin;
		maxs = worldMax;
	}
	m_Min = mins;
	m_Max = maxs;
}

// False means there was nothing to measure. Simulate then keeps the first-bounds flag and tries
// again on the next frame.
bool CParticleEffectBinding::RecalculateBoundingBox()
{
	if (m_nActiveParticles == 0)
	{
		m_Min = m_Max = m_pSim ? m_pSim->GetSortOrigin() : Vector(0.0f, 0.0f, 0.0f);
		return false;
	}
	Vector mins(1e28f, 1e28f, 1e28f), maxs(-1e28f, -1e28f, -1e28f);
	bool seen = false;
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
		GrowBox(mins, maxs, m_Materials[i], true, seen);
	m_Min = mins;
	m_Max = maxs;
	return true;
}

// A box that grows slowly or shrinks a little costs no reinsertion.
void CParticleEffectBinding::UpdateLeafBounds()
{
	const float buffer = cl_particleeffect_aabb_buffer.GetFloat();
	// With a buffer of 2 the slack is 2.6. A minimum of 10 is stored as 8 and counts as inside
	// from 8 to 10.6, so it may move out by 2 or in by 0.6. The slack must exceed the buffer, or a
	// box just stored would already fail the test.
	const float slack = 1.3f * buffer;
	bool inside = true;
	for (int axis = 0; axis < 3 && inside; ++axis)
	{
		inside = m_LastMin[axis] <= m_Min[axis] && m_Min[axis] <= m_LastMin[axis] + slack &&
				 m_LastMax[axis] - slack <= m_Max[axis] && m_Max[axis] <= m_LastMax[axis];
	}
	if (inside)
		return;
	if (m_hRenderHandle != 0xFFFF)
		ClientLeafSystem()->MarkRenderableDirty(m_hRenderHandle);
	const Vector b(buffer, buffer, buffer);
	m_LastMin = m_Min - b;
	m_LastMax = m_Max + b;
}

const Vector& CParticleEffectBinding::GetRenderOrigin()
{
	static const Vector zero(0.0f, 0.0f, 0.0f);
	return m_pSim ? m_pSim->GetSortOrigin() : zero;
}

const QAngle& CParticleEffectBinding::GetRenderAngles()
{
	static const QAngle zero(0.0f, 0.0f, 0.0f);
	return zero;
}

void CParticleEffectBinding::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const Vector& origin = GetRenderOrigin();
	const Vector bloat(m_flBloat, m_flBloat, m_flBloat);
	// The result is relative to the render origin: with a minimum of 90, an origin of 100 and a
	// bloat of 5 it is -15.
	mins = m_Min - origin - bloat;
	maxs = m_Max - origin + bloat;
}

// --- iteration -------------------------------------------------------------------------

Particle* CParticleSimulateIterator::GetFirst()
{
	Particle* head = &m_pMaterial->m_Particles;
	Particle* first = head->m_pNext;
	if (first == head)
	{
		m_pNextParticle = head;
		return nullptr;
	}
	// The successor is noted before the particle is handed out, so the effect may remove the
	// current one during the walk. It must not remove the successor, which the iterator still
	// points to.
	m_pNextParticle = first->m_pNext;
	return first;
}

Particle* CParticleSimulateIterator::GetNext()
{
	Particle* head = &m_pMaterial->m_Particles;
	if (!m_pNextParticle || m_pNextParticle == head)
		return nullptr;
	Particle* particle = m_pNextParticle;
	m_pNextParticle = particle->m_pNext;
	return particle;
}

// --- the manager -----------------------------------------------------------------------

CParticleMgr::CParticleMgr()
{
	m_mModelView.Identity();
	// This points into the manager itself, so a plain copy of the manager would still refer to the
	// original's cell.
	m_DefaultMaterial.m_pPageCell = &m_DefaultMaterial.m_EmbeddedCell;
	g_bParticleMgrExists = true;
}

CParticleMgr::~CParticleMgr()
{
	Term();
	g_bParticleMgrExists = false;
}

// Can be called again, since Term clears the earlier state first. After a count of zero or less
// there is no pool and no material system, so particle and material requests return null.
bool CParticleMgr::Init(int maxParticles, IMaterialSystem* materialSystem)
{
	Term();
	if (maxParticles <= 0)
		return false;
	m_pMaterialSystem = materialSystem;
	m_pParticleBucket =
		new CMemoryPool(MAX_PARTICLE_SIZE, maxParticles, CMemoryPool::GROW_NONE, "CParticleMgr::m_pParticleBucket");
	return true;
}

void CParticleMgr::Term()
{
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding* binding = m_Effects[i];
		binding->m_ListIndex = 0xFFFF;
		// Cleared before NotifyRemove, so a binding destroyed in response does not call
		// RemoveEffect and change the list during this walk.
		binding->m_pParticleMgr = nullptr;
		if (IParticleEffect* effect = binding->m_pSim)
			effect->NotifyRemove();
	}
	m_Effects.Purge();
	// Handles given out by GetPMaterial are deleted here, so none may be used after Term.
	for (auto& entry : m_MaterialDict)
		delete entry.second;
	m_MaterialDict.clear();
	m_MaterialNames.RemoveAll();
	for (int i = 0; i < m_PageCells.Count(); ++i)
		delete m_PageCells[i];
	m_PageCells.RemoveAll();
	if (m_pMaterialSystem)
		m_pMaterialSystem->ReleaseProxyData(nullptr);
	delete m_pParticleBucket;
	m_pParticleBucket = nullptr;
	m_pMaterialSystem = nullptr;
}

bool CParticleMgr::AddEffect(CParticleEffectBinding* binding, IParticleEffect* effect)
{
	binding->m_pSim = effect;
	binding->m_pParticleMgr = this;
	// Not queued for leaves: the first bounds the simulation works out mark it changed.
	ClientLeafSystem()->CreateEngineRenderable(binding, false);
	// The index is kept so that RemoveEffect can unlink the binding without a search. The list
	// only borrows the binding.
	binding->m_ListIndex = m_Effects.AddToTail(binding);
	return true;
}

void CParticleMgr::RemoveEffect(CParticleEffectBinding* binding)
{
	if (binding->HasFlag(EFFECT_REMOVED))
		return;
	// Set before anything else, because NotifyRemove may destroy the binding, whose destructor
	// calls this function again.
	binding->SetFlag(EFFECT_REMOVED, true);
	if (binding->m_hRenderHandle != 0xFFFF)
	{
		if (CClientLeafSystem* leaves = ClientLeafSystem())
			leaves->DestroyRenderable(binding->m_hRenderHandle);
		binding->m_hRenderHandle = 0xFFFF;
	}
	if (binding->m_pSim)
	{
		if (binding->m_ListIndex != 0xFFFF)
		{
			m_Effects.Remove(binding->m_ListIndex);
			binding->m_ListIndex = 0xFFFF;
		}
		// Comes last, since the binding may no longer exist when this returns.
		binding->m_pSim->NotifyRemove();
	}
}

void CParticleMgr::RemoveAllEffects()
{
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		// Read before the removal, which takes entry i out of the list.
		const unsigned short next = m_Effects.Next(i);
		RemoveEffect(m_Effects[i]);
		i = next;
	}
}

void CParticleMgr::Simulate(float frameTime)
{
	if (!m_pMaterialSystem)
		return;
	// Caps a long frame: 0.25 seconds is simulated as 0.1, so particles do not leap after a stall.
	const float dt = frameTime > 0.1f ? 0.1f : frameTime;
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding* binding = m_Effects[i];
		if (binding->HasFlag(EFFECT_REMOVE_PENDING))
			continue;
		if (binding->HasFlag(EFFECT_FIRST_BOUNDS))
		{
			if (!binding->HasFlag(EFFECT_AUTO_BOUNDS) || binding->RecalculateBoundingBox())
				binding->SetFlag(EFFECT_FIRST_BOUNDS, false);
		}
		binding->SetFlag(EFFECT_DRAWN_THIS_FRAME, false);
		if (binding->m_pSim)
			binding->m_pSim->Update(dt);
		// The flag holds back one particle step only, while the effect's own Update has already
		// run. New bindings start with it set.
		if (binding->HasFlag(EFFECT_SKIP_NEXT_SIMULATION))
			binding->SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
		else
			binding->SimulateParticles(dt);
		binding->UpdateLeafBounds();
	}
	// Only now: an effect may mark itself while it is simulated.
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		const unsigned short next = m_Effects.Next(i);
		CParticleEffectBinding* binding = m_Effects[i];
		if (binding->HasFlag(EFFECT_REMOVE_PENDING) && !binding->HasFlag(EFFECT_REMOVED))
			RemoveEffect(binding);
		i = next;
	}
}

// The manager's code is never 0, so after a wrap no binding holds the current one.
void CParticleMgr::IncrementFrameCode()
{
	QV_PROFILE_BUDGET("CParticleMgr::IncrementFrameCode()", QV_BUDGET_OTHER);
	// Without the reset, a binding last drawn under code 1 would match again after the wrap, and
	// its next draw would get a frame time of 0.
	if (m_FrameCode == 0xFFFF)
	{
		for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
			m_Effects[i]->m_FrameCode = 0;
		m_FrameCode = 1;
		return;
	}
	++m_FrameCode;
}

// No simulation happens here. It carries the drawn flag over, so it must run after drawing and
// before the next Simulate, which clears that flag.
void CParticleMgr::SimulateUndrawnEffects()
{
	QV_PROFILE_BUDGET("CParticleMgr::SimulateUndrawnEffects", QV_BUDGET_OTHER);
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding* binding = m_Effects[i];
		binding->SetFlag(EFFECT_DRAWN_LAST_FRAME, binding->HasFlag(EFFECT_DRAWN_THIS_FRAME));
		binding->SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	}
}

void CParticleMgr::DrawAfterWorldEffects()
{
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
		if (m_Effects[i]->HasFlag(EFFECT_DRAW_AFTER_WORLD))
			m_Effects[i]->DrawModel(1);
}

// Each name is resolved once and then served from the dictionary. A failed lookup is not
// remembered, so it is tried again on the next call.
PMaterialHandle CParticleMgr::GetPMaterial(const char* name)
{
	if (!m_pMaterialSystem || !name)
		return nullptr;
	CUtlSymbol symbol = m_MaterialNames.Find(name);
	if (symbol.IsValid())
	{
		auto it = m_MaterialDict.find(symbol);
		if (it != m_MaterialDict.end())
			return it->second;
	}
	IMaterial* material = m_pMaterialSystem->LookupMaterial(name, TEXTURE_GROUP_PARTICLE, true);
	if (!material)
		return nullptr;
	m_pMaterialSystem->Bind(material, this);
	symbol = m_MaterialNames.AddString(name);
	PMaterialHandle handle = new PMaterialRecord;
	handle->m_pMaterial = material;
	m_MaterialDict[symbol] = handle;

	float uMin, vMin, uMax, vMax, width, height;
	IMaterial* page = material->InMaterialPage() ? material->GetMaterialPage() : nullptr;
	if (page)
	{
		float offset[2], scale[2];
		material->GetMaterialOffset(offset);
		material->GetMaterialScale(scale);
		width = static_cast<float>(page->GetMappingWidth());
		height = static_cast<float>(page->GetMappingHeight());
		// Offsets and scales are fractions of the page, turned into texels here. On a page 512
		// wide, offset 0.25 and scale 0.125 give 128 to 192.
		uMin = width * offset[0];
		uMax = width * (offset[0] + scale[0]);
		vMin = height * offset[1];
		vMax = height * (offset[1] + scale[1]);
		handle->m_pPageCell = FindOrAddPage(page);
	}
	else
	{
		// A material outside any page acts as its own page. The cell sits in the heap record, so
		// its address holds until Term.
		handle->m_EmbeddedCell.m_pMaterial = material;
		handle->m_pPageCell = &handle->m_EmbeddedCell;
		width = static_cast<float>(material->GetMappingWidth());
		height = static_cast<float>(material->GetMappingHeight());
		uMin = vMin = 0.0f;
		uMax = width;
		vMax = height;
	}
	// Half a texel in from each edge, so neighbours in the page never bleed in.
	if (width > 0.0f && height > 0.0f)
	{
		// For texels 128 to 192 of 512 this gives 128.5 / 512, about 0.251, and 191.5 / 512, about
		// 0.374. A size of zero skips the division and leaves the record's initial coordinates.
		handle->m_flUMin = (uMin + 0.5f) / width;
		handle->m_flVMin = (vMin + 0.5f) / height;
		handle->m_flUMax = (uMax - 0.5f) / width;
		handle->m_flVMax = (vMax - 0.5f) / height;
	}
	return handle;
}

// There must be one cell per page, because GetMaterialList compares cell addresses; a duplicate
// would split the page into two lists and two binds.
CPageCell* CParticleMgr::FindOrAddPage(IMaterial* pageMaterial)
{
	for (int i = 0; i < m_PageCells.Count(); ++i)
		if (m_PageCells[i]->m_pMaterial == pageMaterial)
			return m_PageCells[i];
	CPageCell* cell = new CPageCell;
	cell->m_pMaterial = pageMaterial;
	m_PageCells.AddToTail(cell);
	return cell;
}
