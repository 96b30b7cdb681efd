/*
 * Measures how much of a small spot the current view can see and smooths the answer into a
 * fraction between 0 and 1. A request looks up a set through the caller's handle and in it the
 * query for the current view, stores the position and reads the pixel counts of proxies drawn
 * earlier, so an answer lags its position. Ending the view draws new proxies; ending the scene
 * recycles sets not asked for lately, so the calls must come in that order. Sets and queries sit
 * in growing arrays, linked by 16-bit index.
 */
#include "client/effects/pixelvisibility.h"

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "client/view/cliententitylist.h"
#include "client/effects/meshbuilder.h"
#include "platform/engine/material_system.h"
#include "shared/entry/gamesystem.h"

ConVar building_cubemaps("building_cubemaps", "0", 0);

namespace
{
// Ends the index lists and stands for a missing occlusion query. The pools stop at 65535 entries,
// so the highest index is 65534 and this value stays free.
constexpr uint16_t kNone = 0xFFFF;
constexpr int kPoolLimit = 65535;

// Query flags.
constexpr int kEvaluated = 0x1;
// Set when drawn proxies had no counts yet; EndView then skips redrawing them once, which leaves
// the outstanding counts undisturbed.
constexpr int kPending = 0x2;
constexpr int kHaveResult = 0x4;

void DrawProxiesChanged(ConVar* var, const char*);
} // namespace

ConVar r_pixelvis_partial("r_pixelvis_partial", "1", 0);
ConVar r_dopixelvisibility("r_dopixelvisibility", "1", 0);
ConVar r_drawpixelvisibility("r_drawpixelvisibility", "0", 0, "Show the occlusion proxies", DrawProxiesChanged);

namespace
{

int FrameCount() { return g_engineGlobals ? g_engineGlobals->framecount : 0; }

// What the system holds, for "pixelvis_debug".
struct PixelVisCounts
{
	int sets = 0;
	int freeSets = 0;
	int queries = 0;
	int freeQueries = 0;
};

struct PixelVisQuery
{
	Vector position;
	int issueFrame = -1;
	float fraction = 0.0f;
	uint16_t queryHandle = kNone; // depth-tested
	uint16_t countAllHandle = kNone; // the same proxy drawn in front of everything
	int flags = 0;
	int viewId = -1;
	uint16_t next = kNone;
	bool inUse = false;

	float GetFractionVisible(float fadeSpeed);
};

struct PixelVisQuerySet
{
	float proxySize = 0.0f;
	float fadeSpeed = 8.0f;
	bool screenSpace = false;
	int lastUse = 0;
	uint16_t firstQuery = kNone;
	// Raised when the set is freed, so handles given out before no longer match.
	uint16_t serial = 0;
	uint16_t next = kNone;
	bool inUse = false;
};

// A ready answer of a query; negative while it is not known.
int Pixels(uint16_t handle) { return materials ? materials->CountedPixels(handle) : -1; }

// Turns the counts of the last issued proxies into the faded fraction. With speed 16 and frames of
// 1/64 s a step is 0.25, so a spot that comes into view reads 0.25, 0.5, 0.75, 1.
float PixelVisQuery::GetFractionVisible(float fadeSpeed)
{
	if (queryHandle == kNone)
		return 0.0f;
	// A second request before the next EndView gets the same value; without this the fade would
	// advance once per request instead of once per drawn view.
	if (flags & kEvaluated)
		return fraction;
	flags |= kEvaluated;
	const bool partial = r_pixelvis_partial.GetInt() != 0;
	const bool notReady = issueFrame == -1 || Pixels(queryHandle) < 0 || (partial && Pixels(countAllHandle) < 0);
	if (notReady)
	{
		// The old fraction stands while counts are outstanding. A query that was not yet drawn is
		// not pending, or EndView would skip its first proxies.
		if (issueFrame != -1)
			flags |= kPending;
		else
			flags &= ~kPending;
		return fraction;
	}
	flags |= kHaveResult;
	if (partial)
	{
		const int all = Pixels(countAllHandle);
		const int seen = Pixels(queryHandle);
		// No proxy pixel at all, as for a spot off the screen: drop to 0 without a fade, which
		// also avoids dividing by zero.
		if (all <= 0)
		{
			fraction = 0.0f;
			return fraction;
		}
		float target = static_cast<float>(seen) / static_cast<float>(all);
		if (target >= 0.95f)
			target = 1.0f;
		if (target < 0.0f)
			target = 0.0f;
		fraction = ApproachValue(target, fraction, fadeSpeed * ClientFrameTime());
		return fraction;
	}
	// Single mode uses the answer just on the frame after the draw; a later read drops to 0.
	// Fading in runs at half speed: 0.125 a frame where fading out takes 0.25.
	if (FrameCount() == issueFrame + 1)
	{
		if (Pixels(queryHandle) > 0)
			fraction = ApproachValue(1.0f, fraction, fadeSpeed * ClientFrameTime() * 0.5f);
		else
			fraction = ApproachValue(0.0f, fraction, fadeSpeed * ClientFrameTime());
		return fraction;
	}
	fraction = 0.0f;
	return fraction;
}

// Owns both pools. A set heads a list of its queries, and sets hang on the active or the free
// list. Growing a pool can move its elements, so a returned pointer holds only until the next
// creation in that pool.
class CPixelVisibilitySystem final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override;
	void LevelShutdownPostEntity() override;

	PixelVisQuerySet* GetQuerySet(const PixelVisQueryParams& params, PixelVisHandle* handle);
	PixelVisQuery* FindOrCreateQuery(PixelVisQuerySet* set, int viewId);
	PixelVisQuery* FindQuery(PixelVisQuerySet* set, int viewId);
	void EndView();
	void RemoveUnused(bool force);
	bool HardwareSupported() const { return m_bHWSupported; }
	PixelVisCounts Counts() const;
	PixelVisQuerySet* SetOf(PixelVisHandle handle);

	bool m_bDrawProxiesVisible = false;

private:
	void EmptyPools();
	void DrawOcclusionProxy(uint16_t handle, const Vector& position, float proxySize, IMaterial* material,
							bool screenSpace);
	static int ListLength(const std::vector<PixelVisQuery>& pool, uint16_t head);
	static int ListLength(const std::vector<PixelVisQuerySet>& pool, uint16_t head);

	std::vector<PixelVisQuerySet> m_sets;
	std::vector<PixelVisQuery> m_queries;
	uint16_t m_freeQueries = kNone;
	uint16_t m_activeSets = kNone;
	uint16_t m_freeSets = kNone;
	IMaterial* m_pProxyMaterial = nullptr;
	IMaterial* m_pDrawMaterial = nullptr;
	bool m_bHWSupported = false;
};
CPixelVisibilitySystem g_PixelVisibilitySystem;

void DrawProxiesChanged(ConVar* var, const char*) { g_PixelVisibilitySystem.m_bDrawProxiesVisible = var->GetInt() != 0; }

void CPixelVisibilitySystem::LevelInitPreEntity()
{
	// Read once per level: switching the variable on later does not bring the queries back until
	// another level starts.
	m_bHWSupported = r_dopixelvisibility.GetInt() != 0;
	if (m_bHWSupported && materials)
	{
		const uint16_t probe = materials->NewOcclusionQuery();
		if (probe == kNone)
			m_bHWSupported = false;
		else
			materials->FreeOcclusionQuery(probe);
	}
	if (materials)
	{
		m_pProxyMaterial = materials->LookupMaterial("engine/occlusionproxy", TEXTURE_GROUP_CLIENT_EFFECTS, true);
		m_pDrawMaterial =
			materials->LookupMaterial("engine/occlusionproxy_countdraw", TEXTURE_GROUP_CLIENT_EFFECTS, true);
		if (m_pProxyMaterial)
			m_pProxyMaterial->AddReference();
		if (m_pDrawMaterial)
			m_pDrawMaterial->AddReference();
	}
	m_freeQueries = m_activeSets = m_freeSets = kNone;
}

void CPixelVisibilitySystem::LevelShutdownPostEntity()
{
	if (m_pProxyMaterial)
		m_pProxyMaterial->ReleaseReference();
	if (m_pDrawMaterial)
		m_pDrawMaterial->ReleaseReference();
	m_pProxyMaterial = m_pDrawMaterial = nullptr;
	RemoveUnused(true);
	EmptyPools();
}

void CPixelVisibilitySystem::EmptyPools()
{
	// Walks free slots too, since recycled queries keep their occlusion queries until here.
	if (materials)
		for (PixelVisQuery& query : m_queries)
		{
			if (query.queryHandle != kNone)
				materials->FreeOcclusionQuery(query.queryHandle);
			if (query.countAllHandle != kNone)
				materials->FreeOcclusionQuery(query.countAllHandle);
		}
	m_queries.clear();
	m_sets.clear();
	m_freeQueries = m_activeSets = m_freeSets = kNone;
}

// Handle 0x00020003 means slot 2 with serial 2. A handle whose set was freed fails on the serial
// or the use flag and yields null.
PixelVisQuerySet* CPixelVisibilitySystem::SetOf(PixelVisHandle handle)
{
	const uint32_t index = (handle & 0xFFFF);
	if (index == 0 || index > m_sets.size())
		return nullptr;
	PixelVisQuerySet& set = m_sets[index - 1];
	return set.inUse && set.serial == (handle >> 16) ? &set : nullptr;
}

PixelVisQuerySet* CPixelVisibilitySystem::GetQuerySet(const PixelVisQueryParams& params, PixelVisHandle* handle)
{
	// A live set is returned as it was made: a changed size or fade time in params has no effect
	// until the handle goes stale.
	if (*handle != 0)
		if (PixelVisQuerySet* set = SetOf(*handle))
			return set;
	uint16_t index = m_freeSets;
	if (index != kNone)
		m_freeSets = m_sets[index].next;
	else
	{
		if (static_cast<int>(m_sets.size()) >= kPoolLimit)
			Error("CUtlLinkedList overflow!\n");
		m_sets.emplace_back();
		index = static_cast<uint16_t>(m_sets.size() - 1);
	}
	PixelVisQuerySet& set = m_sets[index];
	set.inUse = true;
	set.firstQuery = kNone;
	set.next = m_activeSets;
	m_activeSets = index;
	set.proxySize = params.m_flProxySize;
	// A fade time of 0.0625 s gives speed 16; zero or less falls back to 8 instead of dividing by
	// it.
	set.fadeSpeed = params.m_flFadeTime > 0.0f ? 1.0f / params.m_flFadeTime : 8.0f;
	set.lastUse = 0;
	set.screenSpace = params.m_bSizeInScreenSpace;
	*handle = (static_cast<uint32_t>(set.serial) << 16) | static_cast<uint32_t>(index + 1);
	return &set;
}

PixelVisQuery* CPixelVisibilitySystem::FindQuery(PixelVisQuerySet* set, int viewId)
{
	for (uint16_t i = set->firstQuery; i != kNone; i = m_queries[i].next)
		if (m_queries[i].viewId == viewId)
			return &m_queries[i];
	return nullptr;
}

PixelVisQuery* CPixelVisibilitySystem::FindOrCreateQuery(PixelVisQuerySet* set, int viewId)
{
	if (PixelVisQuery* found = FindQuery(set, viewId))
		return found;
	uint16_t index = m_freeQueries;
	// A recycled slot comes with its occlusion queries, so new ones are requested just when the
	// pool grows.
	if (index != kNone)
		m_freeQueries = m_queries[index].next;
	else
	{
		if (static_cast<int>(m_queries.size()) >= kPoolLimit)
			Error("CUtlLinkedList overflow!\n");
		PixelVisQuery fresh;
		if (materials)
		{
			fresh.queryHandle = materials->NewOcclusionQuery();
			fresh.countAllHandle = materials->NewOcclusionQuery();
		}
		m_queries.push_back(fresh);
		index = static_cast<uint16_t>(m_queries.size() - 1);
	}
	PixelVisQuery& query = m_queries[index];
	query.inUse = true;
	query.next = set->firstQuery;
	set->firstQuery = index;
	// With issueFrame at -1 the counts left by the slot's former owner are not read; the new owner
	// starts at 0.
	query.flags &= ~(kEvaluated | kPending | kHaveResult);
	query.viewId = viewId;
	query.fraction = 0.0f;
	query.issueFrame = -1;
	return &query;
}

void CPixelVisibilitySystem::DrawOcclusionProxy(uint16_t handle, const Vector& position, float proxySize,
												 IMaterial* material, bool screenSpace)
{
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, material);
	float pixelsPerUnit = materials->SphereScreenWidth(&position.x, 1.0f);
	if (pixelsPerUnit <= 0.0001f)
		pixelsPerUnit = 0.0001f;
	// A world size is raised to five pixels: at 0.1 pixels a unit, a size of 1 becomes 50. A
	// screen-space size is measured one unit before the eye and converted to the world size with
	// that width at the spot.
	float size = proxySize;
	if (screenSpace)
	{
		const Vector ahead = CurrentViewOrigin() + CurrentViewForward();
		size = materials->SphereScreenWidth(&ahead.x, proxySize * 0.5f) / pixelsPerUnit;
	}
	else if (size * pixelsPerUnit < 5.0f)
		size = 5.0f / pixelsPerUnit;
	// Moving the square its own size towards the eye keeps it clear of a surface the spot lies on.
	Vector toEye = CurrentViewOrigin() - position;
	NormalizeVector(toEye);
	const Vector p = position + toEye * size;

	materials->StartCountingPixels(handle);
	const float r = size * 0.70710677f;
	const Vector& up = CurrentViewUp();
	const Vector& right = CurrentViewRight();
	const Vector corners[4] = {p + up * r - right * r, p + up * r + right * r, p - up * r + right * r,
							   p - up * r - right * r};
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_TRIANGLES, 4);
	for (int i = 0; i < 4; ++i)
	{
		const Vector* triangle[3] = {&p, &corners[i], &corners[(i + 1) % 4]};
		for (const Vector* v : triangle)
		{
			builder.Position3fv(&v->x);
			builder.AdvanceVertex();
		}
	}
	for (uint16_t i = 0; i < 12; ++i)
		builder.FastIndex(i);
	builder.End(false, true);
	materials->StopCountingPixels(handle);
}

void CPixelVisibilitySystem::EndView()
{
	if (!PixelVis_IsAvailable() && CurrentViewID() >= 0)
		return;
	if (m_activeSets == kNone || !materials)
		return;
	IMaterial* material = m_bDrawProxiesVisible ? m_pDrawMaterial : m_pProxyMaterial;
	materials->Bind(material, nullptr);
	const int viewId = CurrentViewID();
	if (r_pixelvis_partial.GetInt() && !r_drawpixelvisibility.GetInt())
	{
		// Squeezing depth into the nearest hundredth puts this pass in front of the scene, which
		// counts the square's full area. The range must be back to normal before the second,
		// depth-tested pass.
		materials->SetDepthRange(0.0f, 0.01f);
		for (uint16_t s = m_activeSets; s != kNone; s = m_sets[s].next)
		{
			PixelVisQuerySet& set = m_sets[s];
			PixelVisQuery* query = FindQuery(&set, viewId);
			if (query && !(query->flags & kPending) && query->countAllHandle != kNone)
				DrawOcclusionProxy(query->countAllHandle, query->position, set.proxySize, material, set.screenSpace);
		}
		materials->SetDepthRange(0.0f, 1.0f);
	}
	for (uint16_t s = m_activeSets; s != kNone; s = m_sets[s].next)
	{
		PixelVisQuerySet& set = m_sets[s];
		PixelVisQuery* query = FindQuery(&set, viewId);
		if (!query)
			continue;
		if (!(query->flags & kPending) && query->queryHandle != kNone)
			DrawOcclusionProxy(query->queryHandle, query->position, set.proxySize, material, set.screenSpace);
		// Stamped for skipped queries as well, which keeps them from ageing out in RemoveUnused;
		// clearing the flags lets the next request read fresh counts.
		query->issueFrame = FrameCount();
		query->flags &= ~(kEvaluated | kPending);
	}
}

void CPixelVisibilitySystem::RemoveUnused(bool force)
{
	const int frame = FrameCount();
	// link points at the index that leads to the current set, list head or next field, so
	// unlinking needs no search for the predecessor. Nothing grows the arrays here, so the
	// pointers hold.
	uint16_t* link = &m_activeSets;
	while (*link != kNone)
	{
		const uint16_t s = *link;
		PixelVisQuerySet& set = m_sets[s];
		// Last used in frame 10, a set survives the scene end of frame 11 and goes in frame 12.
		const bool stale = force || frame - set.lastUse > 1;
		uint16_t* queryLink = &set.firstQuery;
		while (*queryLink != kNone)
		{
			const uint16_t q = *queryLink;
			PixelVisQuery& query = m_queries[q];
			if (!stale && frame - query.issueFrame < 2)
			{
				queryLink = &query.next;
				continue;
			}
			*queryLink = query.next;
			query.inUse = false;
			query.next = m_freeQueries;
			m_freeQueries = q;
		}
		// A set left without queries is freed even if recently used. The link then already names
		// the following set, so the walk must not advance.
		if (set.firstQuery == kNone)
		{
			*link = set.next;
			set.inUse = false;
			++set.serial;
			set.next = m_freeSets;
			m_freeSets = s;
			continue;
		}
		link = &set.next;
	}
}

int CPixelVisibilitySystem::ListLength(const std::vector<PixelVisQuery>& pool, uint16_t head)
{
	int count = 0;
	for (uint16_t i = head; i != kNone; i = pool[i].next)
		++count;
	return count;
}

int CPixelVisibilitySystem::ListLength(const std::vector<PixelVisQuerySet>& pool, uint16_t head)
{
	int count = 0;
	for (uint16_t i = head; i != kNone; i = pool[i].next)
		++count;
	return count;
}

PixelVisCounts CPixelVisibilitySystem::Counts() const
{
	PixelVisCounts counts;
	counts.sets = static_cast<int>(m_sets.size());
	counts.freeSets = ListLength(m_sets, m_freeSets);
	counts.queries = static_cast<int>(m_queries.size());
	counts.freeQueries = ListLength(m_queries, m_freeQueries);
	return counts;
}

// Only solid brushes and boxes of entities block a glow; everything else is looked through.
class CTraceFilterGlow final : public CTraceFilterSimple
{
public:
	CTraceFilterGlow() : CTraceFilterSimple(nullptr, 0) {}
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override
	{
		C_BaseEntity* entity =
			handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
		if (entity)
		{
			const int solid = entity->GetSolid();
			if (solid != 1 && solid != 6)
				return false;
		}
		return CTraceFilterSimple::ShouldHitEntity(handleEntity, contentsMask);
	}
};

void CC_PixelVisDebug()
{
	const PixelVisCounts c = g_PixelVisibilitySystem.Counts();
	Msg("Pixel vis system using %d sets total (%d in free list), %d queries total (%d in free list)\n", c.sets,
		c.freeSets, c.queries, c.freeQueries);
}
ConCommand pixelvis_debug("pixelvis_debug", CC_PixelVisDebug, "Dump debug info");

CLIENTEFFECT_GROUP(PrecacheOcclusionProxy, "engine/occlusionproxy", "engine/occlusionproxy_countdraw")
} // namespace

float PixelVis_TraceVisibility(const PixelVisQueryParams& params, bool trace)
{
	const Vector& eye = CurrentViewOrigin();
	float distance = (params.m_vecPosition - eye).Length();
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		distance *= player->GetFOVRatio();
	if (!trace)
		return distance;
	Vector end = params.m_vecPosition;
	// Stopping 4 units short keeps the surface that carries the spot from counting as an obstacle.
	if (distance > 4.0f)
		end -= CurrentViewForward() * 4.0f;
	if (!enginetrace)
		return distance;
	Ray ray;
	ray.Init(eye, end);
	CTraceFilterGlow filter;
	TraceResult result;
	enginetrace->TraceRay(ray, 0x6004081, &filter, &result);
	return result.fraction == 1.0f ? distance : -1.0f;
}

bool PixelVis_IsAvailable()
{
	return r_dopixelvisibility.GetInt() != 0 && g_PixelVisibilitySystem.HardwareSupported();
}

float PixelVis_FractionVisible(const PixelVisQueryParams& params, PixelVisHandle* handle)
{
	if (!handle || !g_PixelVisibilitySystem.HardwareSupported() || building_cubemaps.GetInt())
		return PixelVis_TraceVisibility(params, true) > 0.0f ? 1.0f : 0.0f;
	if (CurrentViewID() < 0)
		return 0.0f;
	// Creating the query may grow the query pool but not the set pool, so set stays valid. The
	// stored position is drawn by EndView and shows in the answer of a later frame.
	PixelVisQuerySet* set = g_PixelVisibilitySystem.GetQuerySet(params, handle);
	PixelVisQuery* query = g_PixelVisibilitySystem.FindOrCreateQuery(set, CurrentViewID());
	query->position = params.m_vecPosition;
	const float result = query->GetFractionVisible(set->fadeSpeed);
	set->lastUse = FrameCount();
	return result;
}

void PixelVis_EndView() { g_PixelVisibilitySystem.EndView(); }
void PixelVis_EndScene() { g_PixelVisibilitySystem.RemoveUnused(false); }

float PixelVis_GlowBlend(const PixelVisQueryParams& params, PixelVisHandle* handle, int renderMode, int renderFx,
						 int alpha, float* scale)
{
	const float visible = PixelVis_FractionVisible(params, handle);
	if (visible <= 0.0f)
		return 0.0f;
	const float distance = PixelVis_TraceVisibility(params, false);
	if (distance <= 0.0f)
		return 0.0f;
	if (renderFx == 14)
		return visible * static_cast<float>(alpha) / 255.0f;
	// 1440000 is 1200 squared: 2400 units give 0.25, and nearer than 1200 the clamp holds 1.
	// Distance is above 0 here, so the division is defined.
	float falloff = 1440000.0f / (distance * distance);
	falloff = falloff < 0.0f ? 0.0f : (falloff > 1.0f ? 1.0f : falloff);
	if (renderMode != 9 && scale)
	{
		if (*scale == 0.0f)
			*scale = 1.0f;
		*scale = distance * *scale * 0.005f;
	}
	return falloff * visible;
}


float PixelVis_StoredFraction(PixelVisHandle handle, int viewId)
{
	// Reads without evaluating or touching lastUse, so looking does not keep a set alive.
	PixelVisQuerySet* set = g_PixelVisibilitySystem.SetOf(handle);
	if (!set)
		return -1.0f;
	PixelVisQuery* query = g_PixelVisibilitySystem.FindQuery(set, viewId);
	return query ? query->fraction : -1.0f;
}
