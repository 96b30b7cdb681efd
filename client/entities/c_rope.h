#pragma once
// Ropes on the client. The server sends a rope's description; the client hangs
// it as a chain of up to ten nodes that gravity, wind, shakes and the world
// move, stops simulating it once it rests, and draws it as a strip through its
// nodes, batched by material through the rope manager.
#include <cstdint>

#include "client/effects/beamdraw.h"
#include "client/entry/c_baseentity.h"
#include "shared/physics/ropephysics.h"

class CEffectData;
class ConVar;
class IMaterial;
class KeyValues;

// "mat_fullbright": ropes, and the detail objects too, are lit white while it is on.
extern ConVar mat_fullbright;

// Rope flags ("m_RopeFlags").
enum : int32_t
{
	ROPE_RESIZE = 0x1,        // the spring length follows length and slack before each draw
	ROPE_BARBED = 0x2,
	ROPE_COLLIDE = 0x4,
	ROPE_SIMULATE = 0x8,      // simulated and drawn
	ROPE_NO_WIND = 0x20,
	ROPE_INITIAL_HANG = 0x40, // five seconds simulated at set-up
	ROPE_PLAYER_WPN_ATTACH = 0x80,
	ROPE_NO_GRAVITY = 0x100,
};

// Lock bits ("m_fLockedPoints").
enum : int32_t
{
	ROPE_LOCK_START_POINT = 0x1,
	ROPE_LOCK_END_POINT = 0x2,
	ROPE_LOCK_START_DIRECTION = 0x4,
	ROPE_LOCK_END_DIRECTION = 0x8,
};

constexpr int ROPE_MAX_NODES = 10;
constexpr int ROPE_MAX_SUBDIVS = 8;
// Every node plus the subdivisions of every span.
constexpr int ROPE_MAX_SEGMENTS = ROPE_MAX_NODES + (ROPE_MAX_NODES - 1) * ROPE_MAX_SUBDIVS;

// One rope's strip for one frame.
struct RopeStrip
{
	int m_nSegments = 0;
	BeamSegment_t m_Segments[ROPE_MAX_SEGMENTS];
	// The width of each segment in the front strip when the rope is smoothed.
	float m_flFrontWidths[ROPE_MAX_SEGMENTS] = {};
};

class C_RopeKeyframe : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_RopeKeyframe();
	~C_RopeKeyframe() override;

	class CPhysicsDelegate final : public CSimplePhysics::IHelper
	{
	public:
		void ComputeNodeAcceleration(SimpleNode_t* nodes, int nodeIndex, Vector* force) override;
		void EnforceNodeConstraints(SimpleNode_t* nodes, int nodeCount) override;

		C_RopeKeyframe* m_pKeyframe = nullptr;
	};

	// A rope of the client's own between two entities (either may be null).
	static C_RopeKeyframe* CreateClientRope(C_BaseEntity* start, C_BaseEntity* end, int startAttachment,
											int endAttachment, float width, const char* materialName, int segments,
											int32_t flags);
	// A rope a model's key values ask for, hung from the model's own attachments.
	static C_RopeKeyframe* CreateRopeFromKeys(C_BaseEntity* model, KeyValues* keys);

	const char* GetNetworkClassName() const override { return "C_RopeKeyframe"; }
	Vector WorldSpaceCenter() const override { return GetAbsOrigin(); }
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override;
	bool ShouldDraw() override;
	int DrawModel(int flags) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	void ClientThink() override;

	void FinishSetup(const char* materialName);
	// Whether the rope can be simulated; sets it up the first time.
	bool PrepareSimulation();
	bool GetEndPoint(int end, Vector& position, QAngle& angles);
	bool CalculateEndPointAttachment(C_BaseEntity* entity, int attachment, Vector& position, QAngle& angles);
	void ShakeRope(const Vector& centre, float radius, float magnitude);
	bool IsAtRest();
	void StepSimulation(float frameTime);
	void UpdateBounds();
	void ComputeNodeLighting();

	// Drawing (rope_render.cpp).
	void BuildRopeSegments(RopeStrip* record);
	// At most ROPE_MAX_SUBDIVS values.
	void GetSubdivisionValues(const float** values, int* count) const;
	void DrawRopeNow();
	IMaterial* GetSolidMaterial() const { return m_pRopeMaterial; }
	IMaterial* GetBackMaterial() const { return m_pSmoothMaterial; }

	int NodeCount() const { return m_Simulator.NumNodes(); }
	const SimpleNode_t& Node(int index) const { return m_Simulator.GetNodes()[index]; }
	bool IsPhysicsReady() const { return m_bPhysicsReady; }
	float SpringLength() const { return m_Simulator.GetSpringDistance(); }
	int TouchingNodes() const { return m_nTouchingNodes; }
	const Vector& ShakeImpulse() const { return m_vShakeImpulse; }
	const Vector& NodeLighting(int index) const { return m_NodeLighting[index]; }

	// The ropes now in the world, newest first.
	static C_RopeKeyframe* First() { return s_pFirst; }
	C_RopeKeyframe* Next() const { return m_pNextRope; }

	bool m_bNetworkUpdated = false;
	uint32_t m_TouchingNodeBits = 0;
	int m_nTouchingNodes = 0;
	bool m_bWindThisStep = false;
	int32_t m_fLastLockedPoints = 0;
	int m_nForcedSteps = 0;
	bool m_bEndPointKnown[2] = {false, false};
	Vector m_vLastEndPoint[2];
	float m_flScrollOffset = 0.0f;
	float m_flScrollSpeed = 0.0f;
	int32_t m_RopeFlags = 0;
	int32_t m_iRopeMaterialModel = 0;
	bool m_bPhysicsReady = false;
	Vector m_NodeLighting[ROPE_MAX_NODES];
	int32_t m_nSegments = 0;
	CHandleBase m_hStartPoint;
	CHandleBase m_hEndPoint;
	int16_t m_iStartAttachment = 0;
	int16_t m_iEndAttachment = 0;
	uint8_t m_Subdiv = 0;
	int32_t m_RopeLength = 0;
	int32_t m_Slack = 0;
	float m_TextureScale = 4.0f;
	int32_t m_fLockedPoints = 0;
	float m_Width = 0.0f;
	IMaterial* m_pRopeMaterial = nullptr;
	IMaterial* m_pSmoothMaterial = nullptr;
	int m_nMaterialHeight = 1;
	Vector m_vShakeImpulse;
	float m_flGustAge = 0.0f;
	float m_flGustLength = 0.0f;
	float m_flNextGustIn = 0.0f;
	Vector m_vGustForce;
	Vector m_vTint{1.0f, 1.0f, 1.0f};
	bool m_bEndPointsStale = true;
	bool m_bEndPointValid[2] = {false, false};
	// Whether the end's cached place was ever taken from its entity.
	bool m_bEndPointPlaced[2] = {false, false};
	Vector m_vEndPointPos[2];
	QAngle m_angEndPoint[2];

	// The spring length of one link from the rope's length and slack.
	void RecomputeSpringLength();

private:
	// Whether a locked end point moved since the last check (and remembers where it is).
	bool EndPointMoved(int end);
	void BendLinksToward(SimpleNode_t* nodes, int from, int step, const Vector& forward);

	CRopePhysics<ROPE_MAX_NODES> m_Simulator;
	CPhysicsDelegate m_Delegate;
	C_RopeKeyframe* m_pNextRope = nullptr;
	static C_RopeKeyframe* s_pFirst;
};

// The "ShakeRopes" client effect: every rope near the effect's origin is pushed up.
void ShakeRopesCallback(const CEffectData& data);

// Batches the ropes the view draws, one mesh per material for all of them.
class IRopeManager
{
public:
	virtual void ResetRenderCache() = 0;
	virtual void AddToRenderCache(C_RopeKeyframe* rope) = 0;
	virtual void DrawRenderCache() = 0;

protected:
	~IRopeManager() = default;
};

class CRopeManager final : public IRopeManager
{
public:
	static constexpr int kMaxRopesPerEntry = 128;

	CRopeManager();
	~CRopeManager();
	CRopeManager(const CRopeManager&) = delete;
	CRopeManager& operator=(const CRopeManager&) = delete;

	void ResetRenderCache() override;
	void AddToRenderCache(C_RopeKeyframe* rope) override;
	void DrawRenderCache() override;
	// A rope going away leaves this frame's batch.
	void RemoveFromRenderCache(C_RopeKeyframe* rope);
	// The nodes the ropes simulated since the frame began; the client's frame clears it.
	void ResetFrameCounters() { m_nSimulatedNodes = 0; }
	void AddSimulatedNodes(int count) { m_nSimulatedNodes += count; }
	int SimulatedNodes() const { return m_nSimulatedNodes; }

private:
	struct Entry;
	struct Cache;
	RopeStrip* GetNextSegmentFromCache();
	Cache* m_pCache;
	int m_nSimulatedNodes = 0;
};

CRopeManager* RopeManager();
// Whether the view batches ropes through the manager ("r_ropebatch").
bool RopesBatched();
