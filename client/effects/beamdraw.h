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

class CClientSpriteModel;
class IClientRenderable;

// The record of a sprite model with its material bound at that frame and render mode; null when
// the sprite has no material (nothing is drawn then).
CClientSpriteModel* SetupSpriteMaterial(const model_t* sprite, float frame, int renderMode);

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

// --- shapes that are no single strip, and sprite quads --------------------------------------

// One point of a follow trail, newest first.
struct BeamTrail_t
{
	BeamTrail_t* next = nullptr;
	float die = 0.0f;
	Vector org;
	Vector vel;
};

// A flat disk in the xy plane of radius freq × delta.z (width and noise scale are not read).
void DrawDisk(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
			  const Vector& centre, const Vector& delta, float width, float scale, float freq, float speed,
			  int segments, const float* color);
// An open band: black inner rim, coloured outer rim.
void DrawCylinder(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
				  const Vector& centre, const Vector& delta, float width, float scale, float freq, float speed,
				  int segments, const float* color);
typedef void (*pfnBeamNoise)(float* noise, int count, float scale);
// A noisy ring through start and start + delta, facing the view.
void DrawRing(int noiseCount, float* noise, pfnBeamNoise regenerate, const model_t* sprite, float frame,
			  int renderMode, const Vector& start, const Vector& delta, float width, float scale, float freq,
			  float speed, int segments, const float* color);
// A ribbon from start back through the trail's points, fading with their age; a life of 0 draws
// as fully aged. Three values in the list are not read.
void DrawBeamFollow(const model_t* sprite, BeamTrail_t* trail, float frame, int renderMode, const Vector& start,
					const Vector& screenNext, const Vector& screenStart, float dieTime, float, float, float width,
					float life, float, const float* color);
void DrawHalo(const model_t* sprite, float frame, int renderMode, const Vector& position, float halfSize,
			  const float* color);
// A quad of the bound material facing the view, 2 × halfSize across.
void DrawHaloQuad(IMaterial* material, const Vector& position, float halfSize, const float* color);
void DrawSpriteQuad(const CClientSpriteModel* record, const Vector& origin, float scale, unsigned char r,
					unsigned char g, unsigned char b, unsigned char a, const Vector& right, const Vector& up);
void DrawSpriteModel(IClientRenderable* owner, CClientSpriteModel* record, const Vector& origin, float scale,
					 float frame, int renderMode, unsigned char r, unsigned char g, unsigned char b, unsigned char a,
					 const Vector& forward, const Vector& right, const Vector& up);
