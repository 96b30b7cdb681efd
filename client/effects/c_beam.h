#pragma once
// The client side of the server's beam entity: a laser, a rope of light
// between entities, a spline through up to ten entities, a hose. It draws
// nothing itself: the beam service builds a one-off beam from its fields.
#include "client/effects/pixelvisibility.h"
#include "client/entry/c_baseentity.h"

// Kinds of beam entity.
enum
{
	BEAM_POINTS = 0,
	BEAM_ENTPOINT = 1,
	BEAM_ENTS = 2,
	BEAM_HOSE = 3,
	BEAM_SPLINE = 4,
	BEAM_LASER = 5,
};

constexpr float MAX_BEAM_WIDTH = 102.3f;
constexpr int MAX_BEAM_ENTITIES = 10;

class C_Beam : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Beam);
	QV_RECV_TABLE_ACCESS(DT_BeamPredictableId);
	C_Beam();

	const char* GetNetworkClassName() const override { return "C_Beam"; }
	datadesc_t* GetPredictionDescMap() override;
	void Spawn() override;
	bool Simulate() override;
	bool OnPredictedEntityRemove(bool beingRemoved, C_BaseEntity* predicted) override;
	// A beam's model is a sprite; any other is taken with a message.
	virtual bool SetModel(const char* name);
	void OnDataChanged(DataUpdateKind updateType) override;
	int DrawModel(int flags) override;
	bool IsTransparent() override { return true; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	Vector GetAbsStartPos() const;
	Vector GetAbsEndPos() const;
	Vector WorldSpaceCenter() const override
	{
		const Vector start = GetAbsStartPos();
		const Vector end = GetAbsEndPos();
		return (start + end) * 0.5f;
	}
	void RelinkBeam();
	// The beam's entity ends after a spawn or restore.
	void RelinkEnds();

	void SetStartEntity(C_BaseEntity* entity);
	void SetEndEntity(C_BaseEntity* entity);
	void SetStartPos(const Vector& point);
	void SetEndPos(const Vector& point);
	void SetWidth(float width) { m_fWidth = width > MAX_BEAM_WIDTH ? MAX_BEAM_WIDTH : width; }
	void SetEndWidth(float width) { m_fEndWidth = width > MAX_BEAM_WIDTH ? MAX_BEAM_WIDTH : width; }
	void SetFadeLength(float length) { m_fFadeLength = length; }
	void SetNoise(float amplitude) { m_fAmplitude = amplitude; }
	void SetColor(int r, int g, int b);
	void SetBrightness(int brightness) { m_clrRender.a = static_cast<uint8_t>(brightness); }
	void SetFrame(float frame) { m_fStartFrame = frame; }
	void SetScrollRate(float speed) { m_fSpeed = speed; }
	void SetType(int type) { m_nBeamType = type; }
	void SetFlags(int flags) { m_nBeamFlags = flags; }

	void BeamInit(const char* spriteName, float width);
	void PointsInit(const Vector& start, const Vector& end);
	void HoseInit(const Vector& start, const Vector& direction);
	void PointEntInit(const Vector& start, C_BaseEntity* endEntity);
	void EntsInit(C_BaseEntity* startEntity, C_BaseEntity* endEntity);
	void LaserInit(C_BaseEntity* startEntity, C_BaseEntity* endEntity);
	void SplineInit(int count, C_BaseEntity** entities, int* attachments);
	static C_Beam* BeamCreate(const char* spriteName, float width);
	static C_Beam* BeamCreatePredictable(const char* module, int line, bool persist, const char* spriteName,
										 float width, C_BaseEntity* player);

	// The end's entity, null when gone; the count is kept to the arrays.
	C_BaseEntity* EndEntity(int i) const;
	int NumEnds() const;

	float m_flFrameRate = 0.0f;
	int m_nNumBeamEnts = 0;
	PixelVisHandle m_queryHandleHalo = 0;
	int m_nHaloIndex = 0;
	int m_nBeamType = 0;
	int m_nBeamFlags = 0;
	CHandleBase m_hAttachEntity[MAX_BEAM_ENTITIES];
	int m_nAttachIndex[MAX_BEAM_ENTITIES] = {};
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	float m_fFadeLength = 0.0f;
	float m_fHaloScale = 10.0f;
	float m_fAmplitude = 0.0f;
	float m_fStartFrame = 0.0f;
	float m_fSpeed = 0.0f;
	float m_flFrame = 0.0f;
	Vector m_vecEndPos;
	CHandleBase m_hEndEntity;

private:
	void ComputeRenderBox(Vector& mins, Vector& maxs) const;
};
