#pragma once
// The client's temporary beams: a fixed pool of 128 beams between points or
// entities, rings, disks, cylinders and trails that follow a moving entity.
// Temporary entities and effects create them; the service updates them once a
// frame and the leaf system draws them. The beam entity draws through the same
// service with a beam built for one draw.
#include "brodel1/math/vector.h"
#include "client/effects/beamdraw.h"
#include "client/effects/defaultclientrenderable.h"
#include "client/effects/pixelvisibility.h"

class C_BaseEntity;
class C_Beam;

// Beam kinds (shared with the beam temporary entities).
enum
{
	BEAMKIND_POINTS = 0,
	BEAMKIND_DISK = 2,
	BEAMKIND_CYLINDER = 3,
	BEAMKIND_FOLLOW = 4,
	BEAMKIND_RING = 5,
	BEAMKIND_SPLINE = 6,
	BEAMKIND_RINGPOINT = 7,
	BEAMKIND_LASER = 8,
	BEAMKIND_TESLA = 9,
};

// Beam flags beyond the drawing's own (client/effects/beamdraw.h).
constexpr int FBEAM_STARTENTITY = 0x1;
constexpr int FBEAM_ENDENTITY = 0x2;
constexpr int FBEAM_FADEIN = 0x4;
constexpr int FBEAM_FADEOUT = 0x8;
constexpr int FBEAM_SOLID = 0x20;
constexpr int FBEAM_ONLYNOISEONCE = 0x100;
constexpr int FBEAM_USE_HITBOXES = 0x400;
constexpr int FBEAM_STARTVISIBLE = 0x800;
constexpr int FBEAM_ENDVISIBLE = 0x1000;
constexpr int FBEAM_FOREVER = 0x4000;
constexpr int FBEAM_HALOBEAM = 0x8000;

constexpr int MAX_BEAM_ENTS = 10;
constexpr int NOISE_DIVISIONS = 128;

// What a create operation is given.
struct BeamInfo_t
{
	int kind = -1;
	C_BaseEntity* startEntity = nullptr;
	int startAttachment = 0;
	C_BaseEntity* endEntity = nullptr;
	int endAttachment = 0;
	Vector start;
	Vector end;
	int modelIndex = -1;
	const char* modelName = nullptr;
	int haloIndex = -1;
	const char* haloName = nullptr;
	float haloScale = 0.0f;
	float life = 0.0f;
	float width = 0.0f;
	float endWidth = 0.0f;
	float fadeLength = 0.0f;
	float amplitude = 0.0f;
	float brightness = 0.0f;
	float speed = 0.0f;
	int startFrame = 0;
	float frameRate = 0.0f;
	float red = 0.0f, green = 0.0f, blue = 0.0f;
	bool renderable = true;
	int segments = -1;
	int flags = 0;
	Vector centre;
	float startRadius = 0.0f;
	float endRadius = 0.0f;
};

// One pooled beam; the leaf system draws it as a renderable.
class Beam_t final : public CDefaultClientRenderable
{
public:
	Beam_t() { Reset(); }
	void Reset();

	const Vector& GetRenderOrigin() override;
	const QAngle& GetRenderAngles() override;
	bool ShouldDraw() override { return true; }
	bool IsTransparent() override { return true; }
	int DrawModel(int flags) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		mins = m_Mins;
		maxs = m_Maxs;
	}
	void ComputeBounds();

	Vector m_Mins, m_Maxs;
	PixelVisHandle* m_queryHandleHalo = nullptr;
	float m_haloProxySize = 0.0f;
	Beam_t* next = nullptr;
	int kind = 0;
	int flags = 0;
	int numAttachments = 0;
	Vector attachment[MAX_BEAM_ENTS];
	Vector delta;
	float t = 0.0f; // the fade fraction over the life
	float freq = 0.0f;
	float die = 0.0f;
	float width = 0.0f;
	float endWidth = 0.0f;
	float fadeLength = 0.0f;
	float amplitude = 0.0f;
	float life = 0.0f;
	float r = 0.0f, g = 0.0f, b = 0.0f, brightness = 0.0f;
	float speed = 0.0f;
	float frameRate = 0.0f;
	float frame = 0.0f;
	int segments = 0;
	CHandleBase entity[MAX_BEAM_ENTS];
	int attachmentIndex[MAX_BEAM_ENTS];
	int modelIndex = -1;
	int haloIndex = -1;
	float haloScale = 0.0f;
	int frameCount = 1;
	float rgNoise[NOISE_DIVISIONS + 1];
	BeamTrail_t* trail = nullptr;
	float startRadius = 0.0f;
	float endRadius = 0.0f;
	bool calculatedNoise = false;
};

class IViewRenderBeams
{
public:
	virtual void InitBeams() = 0;
	virtual void ShutdownBeams() = 0;
	virtual void ClearBeams() = 0;
	virtual void UpdateTempEntBeams() = 0;
	virtual void DrawBeam(Beam_t* beam) = 0;
	virtual void DrawBeam(C_Beam* beam) = 0;
	virtual void KillBeamsOfEntity(C_BaseEntity* entity) = 0;
	// Entity numbers: the index in the low 12 bits, the attachment in bits 12..15.
	virtual void CreateBeamEnts(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
								float width, float endWidth, float fadeLength, float amplitude, float brightness,
								float speed, int startFrame, float frameRate, float r, float g, float b,
								int kind = -1) = 0;
	virtual Beam_t* CreateBeamEnts(BeamInfo_t& info) = 0;
	virtual void CreateBeamEntPoint(int startEnt, const Vector* start, int endEnt, const Vector* end, int modelIndex,
									int haloIndex, float haloScale, float life, float width, float endWidth,
									float fadeLength, float amplitude, float brightness, float speed, int startFrame,
									float frameRate, float r, float g, float b) = 0;
	virtual Beam_t* CreateBeamEntPoint(BeamInfo_t& info) = 0;
	virtual void CreateBeamPoints(const Vector& start, const Vector& end, int modelIndex, int haloIndex,
								  float haloScale, float life, float width, float endWidth, float fadeLength,
								  float amplitude, float brightness, float speed, int startFrame, float frameRate,
								  float r, float g, float b) = 0;
	virtual Beam_t* CreateBeamPoints(BeamInfo_t& info) = 0;
	virtual void CreateBeamRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
								float width, float endWidth, float fadeLength, float amplitude, float brightness,
								float speed, int startFrame, float frameRate, float r, float g, float b,
								int flags = 0) = 0;
	virtual Beam_t* CreateBeamRing(BeamInfo_t& info) = 0;
	virtual void CreateBeamRingPoint(const Vector& centre, float startRadius, float endRadius, int modelIndex,
									 int haloIndex, float haloScale, float life, float width, float endWidth,
									 float fadeLength, float amplitude, float brightness, float speed, int startFrame,
									 float frameRate, float r, float g, float b, int flags = 0) = 0;
	virtual Beam_t* CreateBeamRingPoint(BeamInfo_t& info) = 0;
	virtual void CreateBeamCircle(int kind, const Vector& start, const Vector& end, int modelIndex, int haloIndex,
								  float haloScale, float life, float width, float endWidth, float fadeLength,
								  float amplitude, float brightness, float speed, int startFrame, float frameRate,
								  float r, float g, float b) = 0;
	virtual Beam_t* CreateBeamCircle(BeamInfo_t& info) = 0;
	virtual void CreateBeamFollow(int startEnt, int modelIndex, int haloIndex, float haloScale, float life,
								  float width, float endWidth, float fadeLength, float r, float g, float b,
								  float brightness) = 0;
	virtual Beam_t* CreateBeamFollow(BeamInfo_t& info) = 0;
	virtual void FreeBeam(Beam_t* beam) = 0;
	virtual void UpdateBeamInfo(Beam_t* beam, BeamInfo_t& info) = 0;
	virtual ~IViewRenderBeams() = default;
};

extern IViewRenderBeams* beams;

// What the pool holds, for tests and the benchmark.
int ViewBeams_ActiveCount();
int ViewBeams_TrailNodeCount();
int ViewBeams_FreeTrailNodes();
// Where a beam end lies on an entity: its attachment, a player's centre, else its render origin;
// false without the entity.
bool BeamGetAttachmentPoint(C_BaseEntity* entity, int attachment, bool useHitboxes, Vector& point);
// Fills noise[0..count] by halving: each midpoint is the mean of its ends plus up to ±scale.
void Noise_Divide(float* noise, int count, float scale);
