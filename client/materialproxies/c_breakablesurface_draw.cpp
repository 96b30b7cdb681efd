// How a broken pane or tiled wall draws itself: its materials, the quads of its
// intact panels and edge pieces, and the proxy that switches the crack
// material's base texture per batch.
#include <cstdio>
#include <vector>

#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/c_breakablesurface.h"
#include "client/materialproxies/proxybase.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"

namespace
{
// Edge pieces by edge type (rows) and style (columns): the style picks one of
// three looks, "03" "02" "01"; the type picks the notches, "a" to "d".
void EdgeMaterialName(bool tile, int edgeType, int style, char* out, size_t size)
{
	// Style 0 with type 2 on glass gives "models/brokenglass/glassbroken_03c"; style 2 with type 1
	// on tile gives "models/brokentile/tilebroken_01b".
	snprintf(out, size, tile ? "models/brokentile/tilebroken_0%d%c" : "models/brokenglass/glassbroken_0%d%c",
			 3 - style, 'a' + edgeType);
}

// Overwrites the pair without releasing it, so callers run ReleasePair first. A material that
// isn't found leaves the pair empty, and one without a base texture leaves only the texture null.
void SetupPair(BreakableMaterialPair& pair, const char* name, const char* group)
{
	pair.material = materials ? materials->LookupMaterial(name, group) : nullptr;
	if (!pair.material)
		return;
	pair.material->AddReference();
	IMaterialVar* base = ProxyFindVar(pair.material, "$basetexture", false);
	pair.texture = base ? base->GetTexture() : nullptr;
	if (pair.texture)
		pair.texture->AddReference();
}

void ReleasePair(BreakableMaterialPair& pair)
{
	if (pair.texture)
		pair.texture->ReleaseReference();
	if (pair.material)
		pair.material->ReleaseReference();
	// Clearing both pointers makes a second release do nothing.
	pair = BreakableMaterialPair();
}

// Base texture coordinates of a quad's four corners (corner, +R, +R+U, +U).
struct QuadUV
{
	float uv[4][2];
};
// Used for a run of any length, so one copy of the texture is stretched over the whole run.
const QuadUV kSolidUV = {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
// The same picture turned for each side: v = 1 lies along the solid neighbour, and u = 0 at the
// end where a clockwise walk enters the side. That matches the numbering of edge types 2 and 3, so
// one texture serves all four sides.
const QuadUV kEdgeUV[4] = {
	{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}}, // side 0, towards y-1
	{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}, // side 1, towards x+1
	{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, // side 2, towards y+1
	{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}, // side 3, towards x-1
};

struct Quad
{
	Vector corner, r, u;
	// Points at one of the constant tables above, not owned.
	const QuadUV* uv;
};

// One mesh of quads with the bound material; white unless a colour is given.
void DrawQuads(const std::vector<Quad>& quads, IBrushSurface* surface, const Vector& normal, const float* rgba = nullptr)
{
	if (quads.empty() || !materials)
		return;
	IMesh* mesh = materials->DynamicMeshFor(true);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, static_cast<int>(quads.size()));
	for (const Quad& quad : quads)
	{
		const Vector corners[4] = {quad.corner, quad.corner + quad.r, quad.corner + quad.r + quad.u,
								   quad.corner + quad.u};
		for (int i = 0; i < 4; ++i)
		{
			// Set 0 carries the panel's own picture, set 1 the lightmap and set 2 the brush's
			// texture mapping at that corner. The last two come from the surface, so they run on
			// unbroken from panel to panel.
			Vector2D texCoord, lightmapCoord;
			surface->ComputeTextureCoordinate(corners[i], texCoord);
			surface->ComputeLightmapCoordinate(corners[i], lightmapCoord);
			builder.Position3f(corners[i].x, corners[i].y, corners[i].z);
			if (rgba)
				builder.Color4f(rgba[0], rgba[1], rgba[2], rgba[3]);
			else
				builder.Color4ub(255, 255, 255, 255);
			builder.Normal3fv(&normal.x);
			builder.TexCoord2f(0, quad.uv->uv[i][0], quad.uv->uv[i][1]);
			builder.TexCoord2f(1, lightmapCoord.x, lightmapCoord.y);
			builder.TexCoord2f(2, texCoord.x, texCoord.y);
			builder.AdvanceVertex();
		}
	}
	builder.End(false, true);
}
} // namespace

C_BreakableSurface::~C_BreakableSurface() { ReleaseMaterials(); }

// Leaves m_CrackedMaterial holding one reference, or null. The material of an earlier call is
// released first, so it can be called again.
void C_BreakableSurface::InitMaterials()
{
	IMaterial* brushMaterial = nullptr;
	const int count = modelinfo && GetModel() ? modelinfo->GetModelMaterialCount(GetModel()) : 0;
	// The array passed has room for one material, so it is only asked for when the count is
	// exactly one.
	if (count == 1)
		modelinfo->GetModelMaterials(GetModel(), 1, &brushMaterial);
	if (m_CrackedMaterial)
		m_CrackedMaterial->ReleaseReference();
	if (count != 1 || !brushMaterial)
	{
		Warning("Encountered func_breakablesurf that has a material applied to more than one surface!\n");
		m_CrackedMaterial = materials ? materials->LookupMaterial("debug/debugempty", TEXTURE_GROUP_OTHER) : nullptr;
	}
	else
	{
		IMaterialVar* crack = ProxyFindVar(brushMaterial, "$crackmaterial", false);
		m_CrackedMaterial = crack && materials
								? materials->LookupMaterial(crack->GetStringValue(), TEXTURE_GROUP_CLIENT_EFFECTS)
								: brushMaterial;
	}
	if (m_CrackedMaterial)
		m_CrackedMaterial->AddReference();
}

// Loads the solid texture and the 4 x 3 table of edge looks, releasing what each slot held. The
// tile or glass set is fixed at this point by m_nSurfaceType.
void C_BreakableSurface::SetupEdgeMaterials()
{
	ReleasePair(m_SolidTexture);
	SetupPair(m_SolidTexture, "models/brokenglass/glassbroken_solid", "Model textures");
	const bool tile = m_nSurfaceType == 1;
	char name[128];
	for (int type = 0; type < 4; ++type)
		for (int style = 0; style < 3; ++style)
		{
			ReleasePair(m_EdgeMaterials[type][style]);
			EdgeMaterialName(tile, type, style, name, sizeof(name));
			SetupPair(m_EdgeMaterials[type][style], name, TEXTURE_GROUP_CLIENT_EFFECTS);
		}
}

void C_BreakableSurface::ReleaseMaterials()
{
	ReleasePair(m_SolidTexture);
	for (auto& row : m_EdgeMaterials)
		for (BreakableMaterialPair& pair : row)
			ReleasePair(pair);
	if (m_CrackedMaterial)
		m_CrackedMaterial->ReleaseReference();
	m_CrackedMaterial = nullptr;
	// Borrowed from one of the pairs without a reference of its own, so it mustn't outlive them.
	m_pCurrentTexture = nullptr;
}

int C_BreakableSurface::DrawModel(int flags)
{
	if (!WasInterpolatedThisFrame())
		return 0;
	if (m_bIsBroken && render)
	{
		// Installed only around this one draw, so that other brush models aren't sent to this
		// surface. The base class draw in between leads to RenderBrushModelSurface.
		render->InstallBrushSurfaceRenderer(this);
		// The top bit is set in unsigned arithmetic, as the constant doesn't fit a signed int.
		C_BaseEntity::DrawModel(static_cast<int>(static_cast<unsigned>(flags) | 0x80000000u));
		render->InstallBrushSurfaceRenderer(nullptr);
	}
	else
		C_BaseEntity::DrawModel(flags);
	return 0;
}

bool C_BreakableSurface::RenderBrushModelSurface(IClientEntity*, IBrushSurface* surface)
{
	if (!surface)
		return false;
	QAngle angles;
	// The angles look against the normal, into the surface. Right and up are then scaled to one
	// panel, so panel (x, y) starts at the corner plus x rights and y ups.
	VectorToAngles(m_vNormal * -1.0f, angles);
	Vector right, up;
	AnglesToVectors(angles, nullptr, &right, &up);
	right *= m_flPanelWidth;
	up *= m_flPanelHeight;
	// Tile draws its edges twice: first as tinted blocks with their own material, then below with
	// the crack material, as glass does.
	if (m_nSurfaceType == 1)
		DrawEdges(surface, right, up, true);
	DrawSolidRuns(surface, right, up);
	DrawEdges(surface, right, up, false);
	return false;
}

void C_BreakableSurface::DrawSolidRuns(IBrushSurface* surface, const Vector& right, const Vector& up)
{
	// Set before Bind, because the proxy copies it into the material while binding.
	m_pCurrentTexture = m_SolidTexture.texture;
	if (materials)
		materials->Bind(m_CrackedMaterial, static_cast<IClientRenderable*>(this));
	std::vector<Quad> quads;
	for (int x = 0; x < m_nNumWide; ++x)
	{
		int y = 0;
		// Joins solid panels up a column into one quad. In a column of 4 with y = 2 broken, the
		// runs are 0-1, two panels tall, and 3, one tall.
		while (y < m_nNumHigh)
		{
			if (!IsPanelSolid(x, y))
			{
				++y;
				continue;
			}
			const int start = y;
			// The bound is needed: IsPanelSolid is true beyond the grid, so the run would never
			// end without it.
			while (y < m_nNumHigh && IsPanelSolid(x, y))
				++y;
			quads.push_back({m_vCorner + right * static_cast<float>(x) + up * static_cast<float>(start), right,
							 up * static_cast<float>(y - start), &kSolidUV});
		}
	}
	DrawQuads(quads, surface, m_vNormal);
}

void C_BreakableSurface::DrawEdges(IBrushSurface* surface, const Vector& right, const Vector& up, bool tileBlocks)
{
	static const float kTileColour[4] = {0.41f, 0.35f, 0.24f, 1.0f};
	// Moves the tile blocks 0.3 units out along the normal, off the plane of the other quads.
	const Vector lift = tileBlocks ? m_vNormal * 0.3f : Vector(0, 0, 0);
	std::vector<Quad> quads;
	// No piece has type -1, so the first one always binds a material.
	int lastType = -1, lastStyle = -1;
	auto flush = [&]()
	{
		DrawQuads(quads, surface, m_vNormal, tileBlocks ? kTileColour : nullptr);
		quads.clear();
	};
	for (const BreakableEdge& edge : m_Edges)
	{
		if (edge.edgeType != lastType || edge.style != lastStyle)
		{
			// The collected quads belong to the material still bound, so they are drawn before the
			// next one replaces it.
			flush();
			lastType = edge.edgeType;
			lastStyle = edge.style;
			// The mask and the remainder keep both indices inside the 4 x 3 table.
			const BreakableMaterialPair& pair = m_EdgeMaterials[edge.edgeType & 3][edge.style % 3];
			if (tileBlocks)
			{
				// The tile's own edge material, drawn as it is.
				if (materials)
					materials->Bind(pair.material);
			}
			else
			{
				m_pCurrentTexture = pair.texture;
				if (materials)
					materials->Bind(m_CrackedMaterial, static_cast<IClientRenderable*>(this));
			}
		}
		quads.push_back({m_vCorner + right * static_cast<float>(edge.x) + up * static_cast<float>(edge.y) + lift, right,
						 up, &kEdgeUV[edge.side & 3]});
	}
	// Draws the last batch, which no change of look has flushed.
	flush();
}

// --- the proxy ----------------------------------------------------------------------------------------

namespace
{
class CBreakableSurfaceProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		m_pBaseTexture = ProxyFindVar(material, "$basetexture", false);
		// OnBindEntity uses the pointer untested, so a material without this variable is refused
		// here.
		return m_pBaseTexture != nullptr;
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		// An entity of another class leaves the texture as it was.
		if (auto* surface = dynamic_cast<C_BreakableSurface*>(entity))
			m_pBaseTexture->SetTexture(surface->m_pCurrentTexture);
	}

private:
	IMaterialVar* m_pBaseTexture = nullptr;
};
} // namespace

QV_MATERIAL_PROXY(CBreakableSurfaceProxy, "BreakableSurface");
