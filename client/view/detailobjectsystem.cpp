/*
 * Loads the map's detail objects into one array and draws them faded by distance.
 * LevelInitPreEntity fetches the lumps; LoadFromLumps turns the records into array elements and
 * tells the leaf system which run of indices belongs to which leaf. For a view,
 * BuildDetailObjectRenderLists has to come first: through EnumerateLeaf it sets the alphas and
 * viewer-facing angles that the sprite passes then read. Those passes sort a leaf's sprites
 * farthest first, build quads from the sprite dictionary and light them. The per-leaf pass keeps a
 * sorted cache and a cursor between calls, which BeginTranslucentDetailRendering resets.
 */
#include "client/view/detailobjectsystem.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/mempool/libraryowned.h"
#include "client/effects/meshbuilder.h"
#include "client/entities/c_env_detail_controller.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientmode.h"
#include "client/view/iviewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"

// The fade takes up the last cl_detailfade units before cl_detaildist: with these defaults and a
// distance factor of 1 it runs from 800 to 1200. LevelInitPostEntity overwrites both values for
// the level.
ConVar cl_detaildist("cl_detaildist", "1200", 0, "Distance at which detail props are no longer visible");
ConVar cl_detailfade("cl_detailfade", "400", 0, "Distance across which detail props fade in");
ConVar r_DrawDetailProps("r_DrawDetailProps", "1", 0x4000);
extern ConVar mat_wireframe;

namespace
{
constexpr int kBrushModel = 1;
constexpr int kStudioModel = 3;
constexpr int kMaxQuadsPerBatch = 4096;

// Made before the client entry registers it; freed only as the library unloads, after its other
// statics, so detail renderables the leaf system still names then stay valid.
CDetailObjectSystem* const g_pDetailObjectSystem = LibraryOwned(new CDetailObjectSystem);

// Without a client mode there is nothing to forbid drawing, so the answer is yes.
bool DrawsDetailObjects() { return !g_pClientMode || g_pClientMode->ShouldDrawDetailObjects(); }
} // namespace

CDetailObjectSystem* DetailObjectSystem() { return g_pDetailObjectSystem; }

// --- static models -------------------------------------------------------------------------

CBaseStaticModel::~CBaseStaticModel()
{
	// 0xFFFF means that no instance is held, which is also the state of an element that was moved
	// from.
	if (m_ModelInstance != 0xFFFF && modelrender)
		modelrender->DestroyInstance(m_ModelInstance);
}

CBaseStaticModel::CBaseStaticModel(CBaseStaticModel&& other) noexcept
	: m_Origin(other.m_Origin),
	  m_Angles(other.m_Angles),
	  m_pModel(other.m_pModel),
	  m_ModelInstance(other.m_ModelInstance),
	  m_RenderHandle(other.m_RenderHandle),
	  m_Alpha(other.m_Alpha)
{
	// The source's destructor still runs after the move. If it kept the instance, it would destroy
	// the one the new element now uses.
	other.m_ModelInstance = 0xFFFF;
	other.m_RenderHandle = 0xFFFF;
}

const CHandleBase& CBaseStaticModel::GetRefHandle() const
{
	// The result is a reference, so the empty handle has to outlive the call.
	static const CHandleBase none;
	return none;
}

bool CBaseStaticModel::ShouldDraw() { return DrawsDetailObjects(); }

bool CBaseStaticModel::IsTransparent()
{
	// Anything short of full alpha needs blending, so a fading prop counts as transparent even
	// when its material is opaque. At 255 the model's own translucency decides.
	if (m_Alpha <= 254)
		return true;
	return m_pModel && modelinfo && modelinfo->IsTranslucent(m_pModel);
}

int CBaseStaticModel::DrawModel(int flags)
{
	// EnumerateLeaf gives alpha 0 to objects beyond the maximum distance, and they end here
	// without a draw call.
	if (m_Alpha == 0 || !m_pModel || !modelrender)
		return 0;
	ModelDrawInfo info;
	info.flags = flags;
	info.renderable = this;
	info.instance = m_ModelInstance;
	info.entityIndex = -1;
	info.model = m_pModel;
	info.origin = &m_Origin;
	info.angles = &m_Angles;
	return modelrender->DrawModel(info);
}

bool CBaseStaticModel::SetupBones(Matrix3x4* boneToWorld, int maxBones, int, float)
{
	if (!m_pModel)
		return false;
	Matrix3x4 transform;
	AnglesToMatrixWithPosition(m_Angles, m_Origin, transform);
	// Every bone of the prop sits at the object's place.
	for (int i = 0; i < maxBones; ++i)
		boneToWorld[i] = transform;
	return true;
}

void CBaseStaticModel::GetRenderBounds(Vector& mins, Vector& maxs)
{
	// With no model or no modelinfo the type is 0, which matches neither kind below. The bounds
	// then become a single point instead of staying unset.
	const int type = m_pModel && modelinfo ? modelinfo->GetModelType(m_pModel) : 0;
	if (type == kStudioModel || type == kBrushModel)
		modelinfo->GetModelRenderBounds(m_pModel, mins, maxs);
	else
		mins = maxs = Vector(0, 0, 0);
}

// Sprites have no model to ask, and they belong to the translucent passes at full alpha too.
bool CDetailModel::IsTransparent() { return IsSprite() ? true : CBaseStaticModel::IsTransparent(); }

int CDetailModel::DrawModel(int flags)
{
	// Sprites are drawn by the sprite passes only.
	return IsSprite() ? 0 : CBaseStaticModel::DrawModel(flags);
}

void CDetailModel::GetColorModulation(float* color) const { DetailObjectSystem()->ComputeLighting(*this, color); }

// --- the system ----------------------------------------------------------------------------

CDetailObjectSystem::CDetailObjectSystem() { m_DetailObjects.reserve(1024); }

bool CDetailObjectSystem::Init()
{
	// Saved before a level can change the two variables. LevelInitPostEntity starts from these
	// values at each level, not from what the variables hold by then.
	m_flDefaultFadeStart = cl_detailfade.GetFloat();
	m_flDefaultFadeEnd = cl_detaildist.GetFloat();
	return true;
}

void CDetailObjectSystem::LevelInitPreEntity()
{
	if (materials)
	{
		m_DetailSpriteMaterial = materials->LookupMaterial("detail/detailsprites", TEXTURE_GROUP_OTHER);
		m_DetailWireframeMaterial = materials->LookupMaterial("debug/debugspritewireframe", TEXTURE_GROUP_OTHER);
	}
	if (!engine)
		return;
	// A negative version ends the load without a word. An old but valid one goes on to
	// LoadFromLumps, which reports it.
	const int version = engine->GetGameLumpVersion(GAMELUMP_DETAIL_PROPS);
	if (version < 0)
		return;
	std::vector<uint8_t> props(static_cast<size_t>(std::max(0, engine->GetGameLumpSize(GAMELUMP_DETAIL_PROPS))));
	std::vector<uint8_t> lighting;
	// Bytes of an older version are not fetched, since LoadFromLumps returns on the version before
	// it looks at them.
	if (version >= DETAIL_PROP_LUMP_VERSION &&
		!engine->LoadGameLump(GAMELUMP_DETAIL_PROPS, props.data(), static_cast<int>(props.size())))
		return;
	const int lightingSize = engine->GetGameLumpSize(GAMELUMP_DETAIL_PROP_LIGHTING);
	if (lightingSize > 0)
	{
		// The light styles are optional. If they fail to load, the props still appear, lit by
		// their base light and dynamic light.
		lighting.resize(static_cast<size_t>(lightingSize));
		if (!engine->LoadGameLump(GAMELUMP_DETAIL_PROP_LIGHTING, lighting.data(), lightingSize))
			lighting.clear();
	}
	LoadFromLumps(version, props.data(), props.size(), lighting.data(), lighting.size());
}

void CDetailObjectSystem::LoadFromLumps(int version, const uint8_t* props, size_t propsSize, const uint8_t* lighting,
										size_t lightingSize)
{
	if (version < DETAIL_PROP_LUMP_VERSION)
	{
		Warning("Map uses old detail prop file format.. ignoring detail props\n");
		return;
	}
	// Without a leaf system the count is 0. No leaf number is below that, so the reader drops
	// every object while the dictionaries still load.
	CClientLeafSystem* leaves = ClientLeafSystem();
	const int leafCount = leaves ? leaves->LeafCount() : 0;
	DetailPropLump lump;
	// A false result does not stop the load: the records that fit are used.
	ReadDetailPropLump(props, propsSize, version, leafCount, lump);
	// This has to come before the loop, which copies model pointers out of the dictionary.
	UnserializeModelDictionary(lump.models);
	m_DetailSpriteDict = lump.sprites;
	m_DetailObjects.clear();
	// Room for the whole lump keeps the loop from moving elements. Pointers from
	// GetDetailRenderable go into this array, so they last until it is cleared or loaded again.
	m_DetailObjects.reserve(std::max<size_t>(lump.objects.size(), 1024));
	// Neighbouring records with the same leaf form a run, reported as leaf, first index and count
	// once the leaf changes. Leaves 3, 3, 7 give (3, 0, 2) when the third record is met and (7, 2,
	// 1) after the loop. A run is one unbroken index range, so a leaf's records have to stand
	// together.
	int runLeaf = -1, runFirst = 0;
	for (const DetailObjectRecord& record : lump.objects)
	{
		const int index = static_cast<int>(m_DetailObjects.size());
		if (record.leaf != runLeaf)
		{
			if (runLeaf >= 0 && leaves)
				leaves->SetLeafDetailObjects(runLeaf, runFirst, index - runFirst);
			runLeaf = record.leaf;
			runFirst = index;
		}
		m_DetailObjects.emplace_back();
		CDetailModel& model = m_DetailObjects.back();
		model.m_Origin = record.origin;
		model.m_Angles = record.angles;
		std::copy(std::begin(record.lighting), std::end(record.lighting), model.m_Lighting);
		model.m_LightingExponent = record.lightingExponent;
		model.m_LightStyles = record.lightStyles;
		model.m_LightStyleCount = record.lightStyleCount;
		model.m_Orientation = record.orientation;
		model.m_Type = record.type;
		model.m_Alpha = 255;
		// The type decides which dictionary detailModel points into. The reader has already
		// dropped unknown types and indices outside either dictionary, so the lookup in the other
		// branch needs no check.
		if (record.type == DETAIL_TYPE_SPRITE)
		{
			model.m_SpriteIndex = record.detailModel;
			model.m_SpriteScale = record.scale;
			// The index counts the objects kept, so a record dropped by the reader changes the
			// mirroring of the sprites after it.
			model.m_bMirror = (index % 2) != 0;
		}
		else
			model.m_pModel = m_DetailObjectDict[record.detailModel];
	}
	// A run is reported when the next one begins, so the last is still open here. With no objects
	// runLeaf is -1 and there is nothing to report.
	if (runLeaf >= 0 && leaves)
		leaves->SetLeafDetailObjects(runLeaf, runFirst, static_cast<int>(m_DetailObjects.size()) - runFirst);
	ReadDetailLightStyleLump(lighting, lightingSize, m_DetailLighting);
}

void CDetailObjectSystem::UnserializeModelDictionary(const std::vector<std::string>& names)
{
	m_DetailObjectDict.clear();
	for (const std::string& name : names)
	{
		const model_t* model = engine ? engine->LoadModel(name.c_str(), true) : nullptr;
		if (model && modelinfo && modelinfo->IsModelVertexLit(model))
		{
			Warning("Detail prop model %s is using vertex-lit materials!\nIt must use unlit materials!\n",
					name.c_str());
			model = engine->LoadModel("models/error.mdl", false);
		}
		// Null models are stored too. Records name models by position, and leaving one out would
		// shift all those behind it.
		m_DetailObjectDict.push_back(model);
	}
}

void CDetailObjectSystem::LevelInitPostEntity()
{
	// A controller can shorten the distances but not lengthen them: with 400 and 1200 saved, one
	// that asks for 300 and 2000 gives 300 and 1200. Without a controller the saved values are
	// written back, or those of the previous level would remain.
	if (const C_EnvDetailController* controller = GetDetailController())
	{
		cl_detailfade.SetValueFloat(std::min(m_flDefaultFadeStart, controller->m_flFadeStartDist));
		cl_detaildist.SetValueFloat(std::min(m_flDefaultFadeEnd, controller->m_flFadeEndDist));
	}
	else
	{
		cl_detailfade.SetValueFloat(m_flDefaultFadeStart);
		cl_detaildist.SetValueFloat(m_flDefaultFadeEnd);
	}
}

void CDetailObjectSystem::LevelShutdownPreEntity()
{
	// Runs the destructors, which give the model instances back to modelrender.
	m_DetailObjects.clear();
	m_DetailObjectDict.clear();
	m_DetailSpriteDict.clear();
	m_DetailLighting.clear();
	// Leaf numbers repeat from map to map. A number left here could match a leaf of the next map
	// and bring up indices into the old array.
	m_CachedLeaf = -1;
	m_CachedSort.clear();
}

void CDetailObjectSystem::LevelShutdownPostEntity() { m_DetailSpriteMaterial = m_DetailWireframeMaterial = nullptr; }

IClientRenderable* CDetailObjectSystem::GetDetailRenderable(int index)
{
	return index >= 0 && index < Count() ? &m_DetailObjects[static_cast<size_t>(index)] : nullptr;
}

// --- lighting ------------------------------------------------------------------------------

void CDetailObjectSystem::ComputeLighting(const CDetailModel& model, float* colour) const
{
	if (mat_fullbright.GetInt() == 1)
	{
		colour[0] = colour[1] = colour[2] = 1.0f;
		return;
	}
	// Light is summed in linear space: dynamic light at the origin, the base light under style 0,
	// then the object's further styles. The normal passed is fixed, so the object's angles play no
	// part.
	Vector linear(0, 0, 0);
	const Vector normal(1, 0, 0);
	if (engine)
		engine->ComputeDynamicLighting(model.m_Origin, &normal, linear);
	auto add = [&](const uint8_t* rgb, int exponent, float scale) {
		for (int i = 0; i < 3; ++i)
			linear[i] += ScaleByExponent(rgb[i], exponent) * scale;
	};
	add(model.m_Lighting, model.m_LightingExponent, engine ? engine->LightStyleValue(0) : 1.0f);
	// Only the styles the list holds.
	const int64_t first = model.m_LightStyles;
	// In 64 bits, first plus count cannot overflow. The range is cut to the loaded list at both
	// ends: first 4 and count 2 with five records loaded read record 4 alone, and an empty list
	// reads none.
	const int64_t last = std::min<int64_t>(first + model.m_LightStyleCount, static_cast<int64_t>(m_DetailLighting.size()));
	for (int64_t i = std::max<int64_t>(first, 0); i < last; ++i)
	{
		const DetailLightStyleRecord& style = m_DetailLighting[static_cast<size_t>(i)];
		const float value = engine ? engine->LightStyleValue(style.style) : 1.0f;
		if (value != 0.0f)
			add(style.lighting, style.exponent, value);
	}
	// With an engine the colour leaves in gamma space, without one as the plain linear sum. The
	// sum is not clamped here; AddSpriteQuad does that before it makes bytes.
	const float in[3] = {linear.x, linear.y, linear.z};
	if (engine)
		engine->LinearToGamma(in, colour);
	else
		std::copy(in, in + 3, colour);
}

// --- fading --------------------------------------------------------------------------------

void CDetailObjectSystem::BuildDetailObjectRenderLists()
{
	QV_PROFILE_BUDGET("CDetailObjectSystem::BuildDetailObjectRenderLists", "Detail Prop Rendering");
	if (!DrawsDetailObjects() || !r_DrawDetailProps.GetInt() || m_DetailObjects.empty())
		return;
	// A proxy can change a material while the game runs, and IsTransparent relies on modelinfo's
	// answer, so it is refreshed before the leaves are visited.
	if (modelinfo)
		for (const model_t* model : m_DetailObjectDict)
			if (model && modelinfo->ModelHasMaterialProxy(model))
				modelinfo->RecomputeTranslucency(model);
	const float factor = LocalFovDistanceFactor();
	// Distances are kept squared, which saves EnumerateLeaf a square root per object. With
	// cl_detaildist 1200, cl_detailfade 400 and factor 1, maxDistSq is 1,440,000 and fadeDistSq is
	// 800 squared, 640,000. The band between them is 800,000 wide and falloffFactor is 255 /
	// 800,000.
	EnumContext context;
	context.viewOrigin = CurrentViewOrigin();
	const float dist = cl_detaildist.GetFloat();
	context.maxDistSq = dist * dist / factor;
	const float fade = (dist - cl_detailfade.GetFloat()) / factor;
	// A fade as long as the maximum distance or longer gives 0, which EnumerateLeaf takes to mean
	// no fading.
	context.fadeDistSq = fade > 0.0f ? fade * fade : 0.0f;
	// A band of no width would divide by zero: everything inside is whole.
	const float band = context.maxDistSq - context.fadeDistSq;
	context.falloffFactor = band > 0.0f ? 255.0f / band : 0.0f;
	context.buildWorldListNumber = view ? view->GetWorldListsBuilt() : 0;
	ISpatialQuery* query = engine ? engine->GetBSPTreeQuery() : nullptr;
	if (!query)
		return;
	// The context is a local whose address travels as an integer, so it must not be kept beyond
	// this call.
	query->EnumerateLeavesInSphere(context.viewOrigin, dist, this, reinterpret_cast<intptr_t>(&context));
}

bool CDetailObjectSystem::EnumerateLeaf(int leaf, intptr_t contextBits)
{
	const EnumContext& context = *reinterpret_cast<const EnumContext*>(contextBits);
	CClientLeafSystem* leaves = ClientLeafSystem();
	if (!leaves)
		return false;
	int first = 0, count = 0;
	leaves->MarkLeafDetailObjects(leaf, context.buildWorldListNumber, first, count);
	// The run is stored in the leaf system, apart from this array, so its end is cut to the
	// elements that exist.
	const int last = std::min(first + count, Count());
	for (int i = first; i < last; ++i)
	{
		CDetailModel& model = m_DetailObjects[static_cast<size_t>(i)];
		const Vector delta = context.viewOrigin - model.m_Origin;
		const float distSq = delta.LengthSqr();
		if (distSq >= context.maxDistSq)
		{
			model.m_Alpha = 0;
			continue;
		}
		// Alpha falls in a straight line over squared distance. With maximum 1200 and fade 400, an
		// object at 1000 gets (1,440,000 - 1,000,000) * 255 / 800,000 = 140.25, stored as 140.
		// Only distances inside the band reach the product, which keeps it within a byte.
		if (context.fadeDistSq > 0.0f && distSq > context.fadeDistSq)
			model.m_Alpha = static_cast<uint8_t>((context.maxDistSq - distSq) * context.falloffFactor);
		else
			model.m_Alpha = 255;
		// delta points from the object to the viewer, so the forward axis of these angles does
		// too. The upright kind drops the height difference and turns about the vertical only;
		// fixed objects keep the map's angles. BuildSpriteQuad takes its right and up axes from
		// the result.
		if (model.m_Orientation == DETAIL_ORIENT_FACE_VIEWER)
			VectorToAngles(delta, model.m_Angles);
		else if (model.m_Orientation == DETAIL_ORIENT_FACE_VIEWER_UPRIGHT)
			VectorToAngles(Vector(delta.x, delta.y, 0.0f), model.m_Angles);
	}
	return true;
}

// --- sprites -------------------------------------------------------------------------------

int CDetailObjectSystem::SortSpritesBackToFront(int leaf, const Vector& viewOrigin, std::vector<SortInfo>& out) const
{
	QV_PROFILE("CDetailObjectSystem::SortSpritesBackToFront");
	out.clear();
	CClientLeafSystem* leaves = ClientLeafSystem();
	if (!leaves)
		return 0;
	int first = 0, count = 0;
	leaves->GetLeafDetailObjects(leaf, first, count);
	const int last = std::min(first + count, Count());
	for (int i = first; i < last; ++i)
	{
		const CDetailModel& model = m_DetailObjects[static_cast<size_t>(i)];
		// Uses the alphas from the last BuildDetailObjectRenderLists, so sprites it found too far
		// away are left out.
		if (model.IsSprite() && model.m_Alpha != 0)
			out.push_back({i, (model.m_Origin - viewOrigin).LengthSqr()});
	}
	// Blending needs the farthest sprite first. The stable sort leaves equal distances in array
	// order, so such sprites do not change places between frames.
	std::stable_sort(out.begin(), out.end(),
					 [](const SortInfo& a, const SortInfo& b) { return a.distanceSquared > b.distanceSquared; });
	return static_cast<int>(out.size());
}

bool CDetailObjectSystem::BuildSpriteQuad(int index, SpriteQuad& quad) const
{
	if (index < 0 || index >= Count())
		return false;
	const CDetailModel& model = m_DetailObjects[static_cast<size_t>(index)];
	if (!model.IsSprite() || model.m_SpriteIndex >= m_DetailSpriteDict.size())
		return false;
	const DetailSpriteEntry& entry = m_DetailSpriteDict[model.m_SpriteIndex];
	Vector forward, right, up;
	AnglesToVectors(model.m_Angles, &forward, &right, &up);
	const float s = model.m_SpriteScale;
	// One corner and two edges make the quad. With corners (-8, 16) and (8, 0) at scale 1, p0 lies
	// at -8 along right and 16 along up, width is 16 along right and height is -16 along up. The
	// corners therefore run top left, bottom left, bottom right, top right.
	const Vector p0 = model.m_Origin + right * (s * entry.ulx) + up * (s * entry.uly);
	const Vector width = right * (s * (entry.lrx - entry.ulx));
	const Vector height = up * (s * (entry.lry - entry.uly));
	float uLeft = entry.ulu, uRight = entry.lru;
	// The unmirrored sprite is the one that gets the swap: with ulu 0 and lru 0.5 its left edge
	// takes 0.5, and a mirrored sprite's takes 0.
	if (!model.Mirrored())
		std::swap(uLeft, uRight);
	quad.corners[0] = p0;
	quad.corners[1] = p0 + height;
	quad.corners[2] = p0 + height + width;
	quad.corners[3] = p0 + width;
	const float u[4] = {uLeft, uLeft, uRight, uRight};
	const float v[4] = {entry.ulv, entry.lrv, entry.lrv, entry.ulv};
	std::copy(u, u + 4, quad.u);
	std::copy(v, v + 4, quad.v);
	return true;
}

void CDetailObjectSystem::AddSpriteQuad(CMeshBuilder& builder, int index) const
{
	SpriteQuad quad;
	if (!BuildSpriteQuad(index, quad))
		return;
	const CDetailModel& model = m_DetailObjects[static_cast<size_t>(index)];
	float colour[3];
	ComputeLighting(model, colour);
	// The clamp has to come before the cast, because converting a float outside the byte's range
	// is undefined. The fraction is dropped: 0.5 becomes 127.
	auto toByte = [](float c) { return static_cast<unsigned char>(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
	for (int i = 0; i < 4; ++i)
	{
		builder.Position3fv(&quad.corners[i].x);
		builder.Color4ub(toByte(colour[0]), toByte(colour[1]), toByte(colour[2]), model.m_Alpha);
		builder.TexCoord2f(0, quad.u[i], quad.v[i]);
		builder.AdvanceVertex();
	}
}

IMaterial* CDetailObjectSystem::SpriteMaterial() const
{
	return mat_wireframe.GetInt() ? m_DetailWireframeMaterial : m_DetailSpriteMaterial;
}

int CDetailObjectSystem::CountSpritesInLeafList(int leafCount, const int* leaves) const
{
	CClientLeafSystem* leafSystem = ClientLeafSystem();
	if (!leafSystem)
		return 0;
	// Adds up whole runs, so models and hidden sprites count as well. The total is a size to plan
	// batches by, not the number of sprites that will be drawn.
	int total = 0;
	for (int i = 0; i < leafCount; ++i)
	{
		int first = 0, count = 0;
		leafSystem->GetLeafDetailObjects(leaves[i], first, count);
		total += count;
	}
	return total;
}

void CDetailObjectSystem::DrawSprites(const std::vector<SortInfo>& sorted, size_t from, size_t to, size_t planned)
{
	IMaterial* material = SpriteMaterial();
	if (!materials || !material || from >= to)
		return;
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	if (planned == 0)
		planned = to - from;
	while (from < to)
	{
		const size_t batch = std::min<size_t>(to - from, kMaxQuadsPerBatch);
		// A batch is begun for what is planned but for no less than it holds. With 5000 planned
		// and 4500 sprites, the first batch is begun for 4096 and holds 4096; the second is begun
		// for the remaining 904 and holds 404.
		const size_t begun = std::max(batch, std::min<size_t>(planned, kMaxQuadsPerBatch));
		planned = planned > batch ? planned - batch : 0;
		CMeshBuilder builder;
		builder.Begin(mesh, MATERIAL_QUADS, static_cast<int>(begun));
		for (size_t i = from; i < from + batch; ++i)
			AddSpriteQuad(builder, sorted[i].index);
		builder.End(false, true);
		m_nSpritesDrawn += static_cast<int>(batch);
		from += batch;
	}
}

void CDetailObjectSystem::RenderTranslucentDetailObjects(const Vector& viewOrigin, const Vector&, int leafCount,
														 const int* leaves)
{
	QV_PROFILE("CDetailObjectSystem::RenderTranslucentDetailObjects");
	// Batches are begun for every detail object of the leaves, models and faded sprites included.
	const int planned = CountSpritesInLeafList(leafCount, leaves);
	if (planned == 0 || !materials)
		return;
	// The quad corners are already in world space, so the model matrix must be the identity while
	// they are drawn. The early return stands before the push, which keeps push and pop paired.
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PushMatrix();
	materials->LoadIdentity();
	// Leaf by leaf in the order given, each leaf's sprites farthest first.
	std::vector<SortInfo> sorted, all;
	for (int i = 0; i < leafCount; ++i)
	{
		SortSpritesBackToFront(leaves[i], viewOrigin, sorted);
		all.insert(all.end(), sorted.begin(), sorted.end());
	}
	DrawSprites(all, 0, all.size(), static_cast<size_t>(planned));
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PopMatrix();
}

void CDetailObjectSystem::RenderTranslucentDetailObjectsInLeaf(const Vector& viewOrigin, const Vector&, int leaf,
															   const Vector* point)
{
	QV_PROFILE("CDetailObjectSystem::RenderTranslucentDetailObjectsInLeaf");
	// The first call for a leaf sorts its sprites and later calls go on from the cursor. The order
	// is that of the first call's view origin, and returning to a leaf after another one sorts and
	// draws it from the start.
	if (leaf != m_CachedLeaf)
	{
		m_CachedLeaf = leaf;
		m_CachedCursor = 0;
		// The cache grows to the leaf's sprites: a crowded leaf is drawn whole and in order.
		if (SortSpritesBackToFront(leaf, viewOrigin, m_CachedSort) == 0)
			return;
	}
	if (m_CachedCursor >= m_CachedSort.size() || !materials)
		return;
	// Draws the sprites at least as far away as the point and leaves the nearer ones for later
	// calls. With squared distances 900, 400 and 100 and a point at 300, two are drawn and the
	// cursor becomes 2. A null point then gives threshold 0 and draws the last. Points within a
	// leaf have to come farthest first, since the cursor does not go back.
	const float threshold = point ? (*point - viewOrigin).LengthSqr() : 0.0f;
	if (m_CachedSort[m_CachedCursor].distanceSquared < threshold)
		return;
	size_t end = m_CachedCursor;
	while (end < m_CachedSort.size() && m_CachedSort[end].distanceSquared >= threshold)
		++end;
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PushMatrix();
	materials->LoadIdentity();
	DrawSprites(m_CachedSort, m_CachedCursor, end);
	m_CachedCursor = end;
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PopMatrix();
}
