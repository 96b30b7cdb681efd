#pragma once
// A window pane or tiled wall of up to 16 x 16 panels that break one by one.
// The server sends one bit per panel (1 intact); the client keeps per panel
// whether it is solid, whether its edges need working out again and the style
// of its edge pieces, and a list of the jagged edge pieces that border the
// broken panels, kept grouped by piece so that each material binds once.
#include <cstdint>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "platform/engine/iclientrender.h"

class IMaterial;
class ITexture;

struct BreakableEdge
{
	uint8_t x = 0, y = 0;
	uint8_t side = 0; // 0 towards y-1, 1 towards x+1, 2 towards y+1, 3 towards x-1
	uint8_t edgeType = 0; // 0 plain, 1 notched at both ends, 2 and 3 at one end
	uint8_t style = 0; // 0-2, one of three looks of the piece
};

// A material and the base texture it draws with, each holding a reference.
struct BreakableMaterialPair
{
	IMaterial* material = nullptr;
	ITexture* texture = nullptr;
};

class C_BreakableSurface : public C_BaseEntity, public IBrushRenderer
{
public:
	QV_CLIENT_CLASS();
	static constexpr int kMaxPanels = 16;

	C_BreakableSurface();
	~C_BreakableSurface() override;

	// Broken, it draws itself in place of the engine: intact runs, then the edge pieces.
	int DrawModel(int flags) override;
	bool ShouldReceiveProjectedTextures(int) override { return false; }
	bool RenderBrushModelSurface(IClientEntity* baseEntity, IBrushSurface* brushSurface) override;
	// The crack material (the brush's "$crackmaterial", the brush material, or
	// "debug/debugempty" for a brush of more than one material).
	void InitMaterials();
	IMaterial* CrackedMaterial() const { return m_CrackedMaterial; }
	// The base texture of the batch being drawn, which the "BreakableSurface" proxy hands on.
	ITexture* m_pCurrentTexture = nullptr;

	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void OnRestore() override;
	bool IsTransparent() override;

	// Outside the grid a panel is solid and never stale; setting it changes nothing.
	bool IsPanelSolid(int x, int y) const;
	bool IsPanelStale(int x, int y) const;
	void SetPanelSolid(int x, int y, bool solid);
	void SetPanelStale(int x, int y, bool stale);
	// The edge pieces of a broken panel from the shape of the break around it.
	void UpdateEdgeType(int x, int y, int style = -1);
	// Replaces the piece on that side (-1 edge type: none), keeping its style
	// unless one is given.
	void SetEdgeType(int x, int y, int side, int edgeType, int style);
	const std::vector<BreakableEdge>& Edges() const { return m_Edges; }

	int m_nNumWide = kMaxPanels;
	int m_nNumHigh = kMaxPanels;
	float m_flPanelWidth = 0.0f;
	float m_flPanelHeight = 0.0f;
	Vector m_vNormal;
	Vector m_vCorner;
	uint8_t m_bIsBroken = 0;
	int m_nSurfaceType = 0; // 1 tile, anything else glass
	uint8_t m_RawPanelBitVec[kMaxPanels * kMaxPanels];
	uint8_t m_PrevRawPanelBitVec[kMaxPanels * kMaxPanels];

private:
	// The grid the network sent, kept within 16 x 16 (with one warning).
	void ClampGrid();
	bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < m_nNumWide && y < m_nNumHigh; }
	void SetupEdgeMaterials();
	void ReleaseMaterials();
	void DrawSolidRuns(IBrushSurface* surface, const Vector& right, const Vector& up);
	void DrawEdges(IBrushSurface* surface, const Vector& right, const Vector& up, bool tileBlocks);
	IMaterial* m_CrackedMaterial = nullptr;
	BreakableMaterialPair m_SolidTexture;
	BreakableMaterialPair m_EdgeMaterials[4][3];
	// Bit 0 solid, bit 1 stale, bits 2-3 edge style.
	uint8_t m_PanelState[kMaxPanels][kMaxPanels];
	std::vector<BreakableEdge> m_Edges;
};
