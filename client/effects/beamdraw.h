#pragma once
// The lowest layer of every beam: a run of segments (points with colour, width
// and texture coordinate) becomes a strip facing the view, and the straight,
// forked, spline and quadratic beams are made of such runs.
#include "brodel1/math/vector.h"
#include "client/effects/meshbuilder.h"

class IMaterial;
struct model_t;

struct BeamSegment_t
{
	Vector m_vPos;
	Vector m_vColor; // 0..1
	float m_flTexCoord = 0.0f;
	float m_flWidth = 0.0f; // full width: half to each side
	float m_flAlpha = 1.0f;
};

// Beam flags the routines read.
constexpr int FBEAM_SINENOISE = 0x10;
constexpr int FBEAM_SHADEIN = 0x40;
constexpr int FBEAM_SHADEOUT = 0x80;
constexpr int FBEAM_NOTILE = 0x200;

class CBeamSegDraw
{
public:
	virtual ~CBeamSegDraw() = default;
	// With a caller's builder (already begun on a mesh large enough) the strip
	// writes into it from firstVertex on; otherwise it takes the dynamic mesh.
	void Start(int segments, IMaterial* material = nullptr, CMeshBuilder* builder = nullptr, int firstVertex = 0);
	virtual void NextSegment(const BeamSegment_t& segment);
	void End();

protected:
	void ComputeNormal(const Vector& start, const Vector& next, Vector* normal) const;
	void EmitSegment(const Vector& normal);

	CMeshBuilder* m_pMeshBuilder = nullptr;
	int m_nMeshVertOffset = 0;
	CMeshBuilder m_Mesh;
	BeamSegment_t m_Seg;
	int m_nTotalSegs = 0;
	int m_nSegsDrawn = 0;
	Vector m_vNormalLast;
};

// The material of a sprite model, bound with its frame and render mode; null
// when the sprite has none (nothing is drawn then).
IMaterial* SetupSpriteMaterial(const model_t* sprite, float frame, int renderMode);

void DrawSegments(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
				  const Vector& source, const Vector& delta, float startWidth, float endWidth, float scale,
				  float freq, float speed, int segments, int flags, const float* color, float fadeLength);
void DrawTeslaSegments(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
					   const Vector& source, const Vector& delta, float startWidth, float endWidth, float scale,
					   float freq, float speed, int segments, int flags, const float* color, float fadeLength);
void DrawSplineSegments(int noiseCount, const float* noise, const model_t* sprite, const model_t* halo,
						float haloScale, float frame, int renderMode, int pointCount, const Vector* points,
						float startWidth, float endWidth, float scale, float freq, float speed, int segments,
						int flags, const float* color, float fadeLength);
// The caller binds the material first.
void DrawBeamQuadratic(const Vector& start, const Vector& control, const Vector& end, float width,
					   const Vector& color, float scrollOffset);
