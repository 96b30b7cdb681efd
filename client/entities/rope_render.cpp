// How ropes draw: a strip through the nodes, smoothed by a spline between
// them, with a wider faded strip behind thin ropes; batched by material.
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/mempool/libraryowned.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"

// Turns each rope's simulated nodes into a strip of segments and draws it, either at once or
// batched with other ropes that share its materials. DrawModel readies the simulation, then queues
// the rope with the manager or calls DrawRopeNow. Both routes fill a RopeStrip through
// BuildRopeSegments and send it through FeedStrip, the faded back pass before the solid front one.
// The manager holds plain rope pointers from AddToRenderCache until ResetRenderCache empties the
// lists. DrawRenderCache does not empty them, so a reset has to come before the next round of
// queueing.
ConVar r_ropebatch("r_ropebatch", "1", 0);
ConVar rope_subdiv("rope_subdiv", "2", 0, "Rope subdivision amount", true, 1.0f, true, 8.0f);
ConVar rope_smooth("rope_smooth", "1", 0, "Do an antialiasing effect on ropes");
ConVar rope_smooth_enlarge("rope_smooth_enlarge", "1.4", 0,
						   "How much to enlarge ropes in screen space for antialiasing effect");
ConVar rope_smooth_minwidth("rope_smooth_minwidth", "0.3", 0,
							"When using smoothing, this is the min screenspace width it lets a rope shrink to");
ConVar rope_smooth_minalpha("rope_smooth_minalpha", "0.2", 0, "Alpha for rope antialiasing effect");
ConVar rope_smooth_maxalphawidth("rope_smooth_maxalphawidth", "1.75", 0);
ConVar rope_smooth_maxalpha("rope_smooth_maxalpha", "0.5", 0, "Alpha for rope antialiasing effect");
ConVar rope_drawlines("rope_drawlines", "0", 0);
ConVar r_ropetranslucent("r_ropetranslucent", "1", 0);
extern ConVar r_drawropes;

ConVar mat_fullbright("mat_fullbright", "0", 0x4000);

namespace
{
bool FullBright() { return mat_fullbright.GetInt() != 0; }

// The frame's smoothing switch, whatever the rope: the setting, capable hardware.
bool SmoothingAllowed()
{
	// With no engine smoothing is off, but a missing hardware config does not turn it off.
	return rope_smooth.GetInt() && engine && engine->GetGraphicsSupportLevel() > 70 &&
		   !(g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->LimitsFillRate());
}

constexpr float kRopeAlpha = 0.3f;

// Spline positions outside 0 to 1 run past the span: the strip goes beyond the next node, back
// before the current one, then to the middle, which gives the barbs.
const float kBarbedSubdivisions[3] = {1.5f, -0.5f, 0.5f};

// The spline positions between two nodes, for each subdivision count.
struct SubdivisionTables
{
	// Row n holds n evenly spaced positions strictly between the nodes, since the nodes themselves
	// are added separately. Row 3 is 0.25, 0.5, 0.75; row 0 stays unused, as its count is 0.
	SubdivisionTables()
	{
		for (int count = 0; count <= ROPE_MAX_SUBDIVS; ++count)
			for (int j = 0; j < count; ++j)
				values[count][j] = static_cast<float>(j + 1) / static_cast<float>(count + 1);
	}
	float values[ROPE_MAX_SUBDIVS + 1][ROPE_MAX_SUBDIVS] = {};
};
const SubdivisionTables g_Subdivisions;

// Draws one record's strip into a builder the caller began, from firstVertex on.
void FeedStrip(const RopeStrip& record, IMaterial* material, CMeshBuilder* builder, int firstVertex,
			   bool frontWidths)
{
	CBeamSegDraw strip;
	strip.Start(record.m_nSegments, material, builder, firstVertex);
	for (int i = 0; i < record.m_nSegments; ++i)
	{
		// Work on a copy: the same record feeds both the back and the front pass, so the front
		// width and alpha must not be written into it.
		BeamSegment_t segment = record.m_Segments[i];
		if (frontWidths)
		{
			segment.m_flAlpha = kRopeAlpha;
			segment.m_flWidth = record.m_flFrontWidths[i];
		}
		strip.NextSegment(segment);
	}
	strip.End();
}
} // namespace

bool RopesBatched() { return r_ropebatch.GetInt() != 0; }

// --- one rope ------------------------------------------------------------------------------

bool C_RopeKeyframe::ShouldDraw() { return r_ropetranslucent.GetInt() && (m_RopeFlags & ROPE_SIMULATE); }

int C_RopeKeyframe::DrawModel(int)
{
	QV_PROFILE_BUDGET("C_RopeKeyframe::DrawModel", "Ropes");
	if (!PrepareSimulation() || !GetModel())
		return 0;
	if (m_RopeFlags & ROPE_RESIZE)
		RecomputeSpringLength();
	C_BaseEntity* start = ClientEntityList().GetBaseEntityFromHandle(m_hStartPoint);
	C_BaseEntity* end = ClientEntityList().GetBaseEntityFromHandle(m_hEndPoint);
	// A rope is skipped only when both ends exist, are dormant and have models. One missing or
	// active end is enough to keep it drawn.
	if (start && end && start->IsDormant() && end->IsDormant() && start->GetModel() && end->GetModel())
		return 0;
	if (r_ropebatch.GetInt())
		RopeManager()->AddToRenderCache(this);
	else
		DrawRopeNow();
	return 1;
}

// Hands back a pointer into static tables, so the caller must neither free nor change it. Barbed
// ropes ignore both their own subdivision count and the console setting.
void C_RopeKeyframe::GetSubdivisionValues(const float** values, int* count) const
{
	if (m_RopeFlags & ROPE_BARBED)
	{
		*values = kBarbedSubdivisions;
		*count = 3;
		return;
	}
	// 255 marks a rope without a count of its own, which follows rope_subdiv. The clamp below
	// keeps either source inside the table's rows.
	int subdivisions = m_Subdiv == 255 ? rope_subdiv.GetInt() : m_Subdiv;
	subdivisions = subdivisions < 0 ? 0 : (subdivisions > ROPE_MAX_SUBDIVS ? ROPE_MAX_SUBDIVS : subdivisions);
	*values = g_Subdivisions.values[subdivisions];
	*count = subdivisions;
}

// Works in two passes: first positions and colours, node by node, then texture coordinates, widths
// and alphas over the finished list. The second needs the final positions, because on-screen width
// depends on each point's depth.
void C_RopeKeyframe::BuildRopeSegments(RopeStrip* record)
{
	if (!record)
		return;
	const int nodeCount = m_Simulator.NumNodes();
	const SimpleNode_t* nodes = m_Simulator.GetNodes();
	const bool fullBright = FullBright();
	Vector colours[ROPE_MAX_NODES];
	for (int i = 0; i < nodeCount; ++i)
	{
		const Vector light = fullBright ? Vector(1.0f, 1.0f, 1.0f) : m_NodeLighting[i];
		colours[i] = Vector(m_vTint.x * light.x, m_vTint.y * light.y, m_vTint.z * light.z);
	}

	const float* subdivisions = nullptr;
	int subdivisionCount = 0;
	GetSubdivisionValues(&subdivisions, &subdivisionCount);

	int count = 0;
	for (int i = 0; i < nodeCount; ++i)
	{
		// Each node is followed by its in-between points, and the last node ends the list. Five
		// nodes with 2 subdivisions give 4 * 3 + 1 = 13 segments, and the record must have room
		// for them.
		BeamSegment_t& segment = record->m_Segments[count++];
		segment.m_vPos = nodes[i].drawPosition;
		segment.m_vColor = colours[i];
		if (i == nodeCount - 1)
			break;
		// The spline needs a neighbour on either side of the span. At the rope's ends the end node
		// stands in for the missing one: with 4 nodes, the span from node 2 uses node 3 as both
		// its end and the point after.
		const Vector& before = nodes[i > 0 ? i - 1 : 0].drawPosition;
		const Vector& after = nodes[i + 2 < nodeCount ? i + 2 : nodeCount - 1].drawPosition;
		// Colour advances evenly by a point's order in the strip, not by its spline position. With
		// 2 subdivisions the points lie one third and two thirds of the way between the node
		// colours.
		const Vector colourStep = (colours[i + 1] - colours[i]) * (1.0f / static_cast<float>(subdivisionCount + 1));
		for (int j = 0; j < subdivisionCount; ++j)
		{
			BeamSegment_t& between = record->m_Segments[count++];
			CatmullRomSpline(before, nodes[i].drawPosition, nodes[i + 1].drawPosition, after, subdivisions[j],
							 between.m_vPos);
			between.m_vColor = colours[i] + colourStep * static_cast<float>(j + 1);
		}
	}
	record->m_nSegments = count;

	// A texture scale of 0 from a model's keys would stretch the texture without end, one not finite from the
	// server would spoil every coordinate: either counts as the default.
	const float textureScale = m_TextureScale != 0.0f && std::isfinite(m_TextureScale) ? m_TextureScale : 4.0f;
	const float textureStep = static_cast<float>(m_RopeLength + m_Slack - 100) * (4.0f / textureScale) /
							  static_cast<float>((nodeCount - 1) * subdivisionCount + 1) /
							  static_cast<float>(m_nMaterialHeight);
	const bool smooth = m_pSmoothMaterial && SmoothingAllowed();
	int screenWide = 640, screenTall = 480;
	if (engine)
		engine->GetScreenSize(screenWide, screenTall);
	const float halfScreen = static_cast<float>(screenWide) * 0.5f;
	const float minWidth = rope_smooth_minwidth.GetFloat();
	const float minAlpha = rope_smooth_minalpha.GetFloat();
	const float maxAlpha = rope_smooth_maxalpha.GetFloat();
	const float maxAlphaWidth = rope_smooth_maxalphawidth.GetFloat();
	for (int i = 0; i < count; ++i)
	{
		BeamSegment_t& segment = record->m_Segments[i];
		segment.m_flTexCoord = m_flScrollOffset + textureStep * static_cast<float>(i);
		if (!smooth)
		{
			segment.m_flWidth = m_Width;
			segment.m_flAlpha = kRopeAlpha;
			// A placeholder, not a usable width: DrawRopeNow replaces it with the full rope width
			// before its solid pass.
			record->m_flFrontWidths[i] = -1.0f;
			continue;
		}
		// Depth is measured along the view direction, not as straight distance to the eye.
		const float depth = DotProduct(segment.m_vPos - MainViewOrigin(), MainViewForward());
		const float onScreen = m_Width / depth * halfScreen;
		// Too thin to draw steadily, so the back strip is widened to exactly the minimum and the
		// front shrinks to nothing. On a 1280-wide screen at depth 1280, a width of 0.4 comes to
		// 0.2 on screen; with the default minimum of 0.3 it becomes 1280 / 640 * 0.3 = 0.6.
		if (onScreen < minWidth)
		{
			segment.m_flWidth = depth / halfScreen * minWidth;
			segment.m_flAlpha = minAlpha;
			record->m_flFrontWidths[i] = 0.0f;
			continue;
		}
		segment.m_flWidth = m_Width;
		// Alpha climbs linearly from the minimum at minWidth to the maximum at maxAlphaWidth, then
		// stays there. With the defaults, an on-screen width of 1 gives 0.2 + 0.7 * 0.3 / 1.45,
		// about 0.34.
		segment.m_flAlpha = onScreen > maxAlphaWidth ? maxAlpha
													 : minAlpha + (onScreen - minWidth) * (maxAlpha - minAlpha) /
																	  (maxAlphaWidth - minWidth);
		// The back strip keeps the rope's real width and the solid one is narrowed, so the faded
		// edge shows on both sides. For width 2 at depth 1280 on a 1280-wide screen, the front is
		// 2 - 1.4 = 0.6.
		const float front = m_Width - depth * rope_smooth_enlarge.GetFloat() / static_cast<float>(screenWide);
		record->m_flFrontWidths[i] = front > 0.0f ? front : 0.0f;
	}
}

void C_RopeKeyframe::DrawRopeNow()
{
	if (!r_drawropes.GetInt() || !m_pRopeMaterial || !materials)
		return;
	RopeStrip record;
	BuildRopeSegments(&record);
	if (m_pSmoothMaterial && SmoothingAllowed())
	{
		materials->Bind(m_pSmoothMaterial, this);
		FeedStrip(record, m_pSmoothMaterial, nullptr, 0, false);
	}
	else
	{
		// The solid pass below always reads the front widths, so without smoothing they must hold
		// the full width.
		for (int i = 0; i < record.m_nSegments; ++i)
			record.m_flFrontWidths[i] = m_Width;
	}
	materials->Bind(m_pRopeMaterial, this);
	FeedStrip(record, m_pRopeMaterial, nullptr, 0, true);
	// Drawn on its own the rope scrolls its texture once a frame; batched ropes keep theirs still.
	m_flScrollOffset += m_flScrollSpeed * (g_engineGlobals ? g_engineGlobals->frametime : 0.0f);

	if (rope_drawlines.GetInt())
	{
		IMaterial* white = materials->LookupMaterial("panex/white", TEXTURE_GROUP_OTHER);
		materials->Bind(white);
		CMeshBuilder lines;
		lines.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, white), MATERIAL_LINES, NodeCount() - 1);
		// One line per span between raw nodes, red at its start and blue at its end, so the
		// spline's smoothing does not show.
		for (int i = 0; i + 1 < NodeCount(); ++i)
		{
			lines.Position3fv(&Node(i).drawPosition.x);
			lines.Color3f(1.0f, 0.0f, 0.0f);
			lines.AdvanceVertex();
			lines.Position3fv(&Node(i + 1).drawPosition.x);
			lines.Color3f(0.0f, 0.0f, 1.0f);
			lines.AdvanceVertex();
		}
		lines.End(false, true);
	}
}

// --- the manager ---------------------------------------------------------------------------

struct CRopeManager::Entry
{
	IMaterial* material = nullptr;
	IMaterial* backMaterial = nullptr;
	int count = 0;
	// Not owned. Only the first count pointers are live; those beyond may be stale.
	C_RopeKeyframe* ropes[kMaxRopesPerEntry] = {};
};

struct CRopeManager::Cache
{
	std::vector<Entry> entries;
	// Grown as needed and kept from frame to frame.
	std::vector<RopeStrip> segments;
	// Index of the next free record in segments, restarted for each entry drawn.
	int handedOut = 0;
};

CRopeManager::CRopeManager() : m_pCache(new Cache) {}
CRopeManager::~CRopeManager() { delete m_pCache; }

void CRopeManager::ResetRenderCache()
{
	// Entries stay with their materials, so ropes using the same pair find their slot again
	// without a new one being made.
	for (Entry& entry : m_pCache->entries)
		entry.count = 0;
}

void CRopeManager::AddToRenderCache(C_RopeKeyframe* rope)
{
	if (!rope || !rope->GetSolidMaterial())
		return;
	Entry* found = nullptr;
	for (Entry& entry : m_pCache->entries)
	{
		// Both materials must match, because a batch binds one material per pass for all its
		// ropes.
		if (entry.material == rope->GetSolidMaterial() && entry.backMaterial == rope->GetBackMaterial())
		{
			found = &entry;
			break;
		}
	}
	if (!found)
	{
		m_pCache->entries.emplace_back();
		found = &m_pCache->entries.back();
		found->material = rope->GetSolidMaterial();
		found->backMaterial = rope->GetBackMaterial();
	}
	// A full entry drops the rope with a warning; it gets no second entry for the same materials.
	if (found->count >= kMaxRopesPerEntry)
	{
		Warning("CRopeManager::AddToRenderCache count to large for cache!\n");
		return;
	}
	found->ropes[found->count++] = rope;
}

// Has to run before a queued rope is freed, or the next DrawRenderCache would follow a dead
// pointer. The last rope fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
void CRopeManager::RemoveFromRenderCache(C_RopeKeyframe* rope)
{
	for (Entry& entry : m_pCache->entries)
	{
		for (int i = 0; i < entry.count; ++i)
		{
			if (entry.ropes[i] == rope)
			{
				entry.ropes[i] = entry.ropes[--entry.count];
				break;
			}
		}
	}
}

RopeStrip* CRopeManager::GetNextSegmentFromCache()
{
	if (m_pCache->handedOut >= static_cast<int>(m_pCache->segments.size()))
	{
		Warning("CRopeManager::GetNextSegmentFromCache too many segments for cache!\n");
		return nullptr;
	}
	return &m_pCache->segments[m_pCache->handedOut++];
}

void CRopeManager::DrawRenderCache()
{
	QV_PROFILE_BUDGET("CRopeManager::DrawRenderCache", "Ropes");
	if (!r_drawropes.GetInt() || !materials)
		return;
	const bool smoothing = SmoothingAllowed();
	RopeStrip* records[kMaxRopesPerEntry];
	for (Entry& entry : m_pCache->entries)
	{
		if (entry.count == 0)
			continue;
		// Grow before any record is handed out: a resize may move the storage, and records keeps
		// pointers into it until the passes are done.
		if (static_cast<int>(m_pCache->segments.size()) < entry.count)
			m_pCache->segments.resize(entry.count);
		// Entries share the same records, which is possible because each entry is fully fed to its
		// meshes before the next one starts.
		m_pCache->handedOut = 0;
		int recordCount = 0, vertices = 0, indices = 0;
		for (int i = 0; i < entry.count; ++i)
		{
			RopeStrip* record = GetNextSegmentFromCache();
			if (!record)
				break;
			entry.ropes[i]->BuildRopeSegments(record);
			records[recordCount++] = record;
			// Each segment gives two vertices, and each neighbouring pair is joined by two
			// triangles, or six indices. A strip of 13 segments takes 26 vertices and 72 indices;
			// alone in its batch it asks for 74 / 3 = 24 triangles.
			vertices += 2 * record->m_nSegments;
			indices += 6 * record->m_nSegments - 6;
		}
		// One triangle list holds every rope's strip: room for the larger of the two totals.
		const int triangles = (vertices > indices ? vertices + 2 : indices + 2) / 3;
		auto drawPass = [&](IMaterial* material, bool frontWidths)
		{
			materials->Bind(material);
			CMeshBuilder builder;
			builder.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, material), MATERIAL_TRIANGLES,
						  triangles);
			// All strips share one vertex list, so each must know where its own vertices begin;
			// the offset grows by two per segment, in step with the totals above.
			int firstVertex = 0;
			for (int i = 0; i < recordCount; ++i)
			{
				FeedStrip(*records[i], material, &builder, firstVertex, frontWidths);
				firstVertex += 2 * records[i]->m_nSegments;
			}
			builder.End(false, true);
		};
		const bool back = entry.backMaterial && smoothing;
		if (back)
			drawPass(entry.backMaterial, false);
		// The narrowed front widths are used only when a back strip was drawn behind them;
		// otherwise the solid pass takes the segments' own width and alpha.
		drawPass(entry.material, back);
	}
}

CRopeManager* RopeManager()
{
	// Freed only as the library unloads: ropes the entity list releases then still leave it.
	static CRopeManager* manager = LibraryOwned(new CRopeManager);
	return manager;
}
