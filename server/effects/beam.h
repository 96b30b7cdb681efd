#pragma once
// The networked beam: a textured strip the client draws between two points,
// two entities, a point and an entity, along a spline of up to ten entities,
// or as a hose. The server keeps its geometry, look and attachment handles,
// decides whom it goes to, and deals the damage and sparks that map beams and
// lasers build on.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

struct TraceResult;

enum BeamType_t
{
	BEAM_TYPE_POINTS = 0,
	BEAM_TYPE_POINT_TO_ENTITY = 1,
	BEAM_TYPE_ENTITIES = 2,
	BEAM_TYPE_HOSE = 3,
	BEAM_TYPE_SPLINE = 4,
	BEAM_TYPE_LASER = 5,
};

enum
{
	BEAM_FLAG_SHADE_IN = 0x40,
	BEAM_FLAG_SHADE_OUT = 0x80,
};

enum
{
	SF_BEAM_SPARK_START = 0x10,
	SF_BEAM_SPARK_END = 0x20,
	SF_BEAM_DECALS = 0x40,
	SF_BEAM_TEMPORARY = 0x8000,
};

constexpr int kMaxBeamEnts = 10;
constexpr float kMaxBeamWidth = 102.3f;
constexpr float kMaxBeamNoise = 64.0f;

class CBeam : public CBaseEntity
{
public:
	QV_CLASS(CBeam, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	datadesc_t* GetPredictionDescMap() override;

	CBeam();

	int ShouldTransmit(const TransmitCheck* info) override;
	int UpdateTransmitState() override;
	void SetTransmit(TransmitCheck* info, bool always) override;
	void Spawn() override;
	void Precache() override;
	void SetModel(const char* modelName) override;
	int ObjectCaps() override;
	int DrawDebugTextOverlays() override;
	const Vector& WorldSpaceCenter() const override;

	// Null (with a warning) when the factory does not make a beam.
	static CBeam* BeamCreate(const char* spriteName, float width);
	// A beam the player's client also draws ahead of the server (its predicted copy keeps the
	// persist flag; the server's has no use for it); the player owns and simulates it.
	static CBeam* BeamCreatePredictable(const char* module, int line, bool persist, const char* spriteName,
										float width, CBasePlayer* player);
	void BeamInit(const char* spriteName, float width);
	void PointsInit(const Vector& start, const Vector& end);
	void HoseInit(const Vector& start, const Vector& direction);
	void PointEntInit(const Vector& start, CBaseEntity* endEntity);
	void EntsInit(CBaseEntity* startEntity, CBaseEntity* endEntity);
	void LaserInit(CBaseEntity* startEntity, CBaseEntity* endEntity);
	// Counts outside 2..10 print a message; at most the first 10 are kept, and none for a count below 1.
	void SplineInit(int count, CBaseEntity** entities, const int* attachments);

	void SetStartPos(const Vector& position) { SetLocalOrigin(position); }
	void SetEndPos(const Vector& position);
	void SetAbsStartPos(const Vector& position);
	void SetAbsEndPos(const Vector& position);
	Vector GetAbsStartPos() const;
	Vector GetAbsEndPos() const;
	void SetStartEntity(CBaseEntity* entity);
	void SetEndEntity(CBaseEntity* entity);
	void SetStartAttachment(int attachment);
	void SetEndAttachment(int attachment);
	CBaseEntity* GetStartEntityPtr() const { return m_hAttachEntity[0].Get(); }
	CBaseEntity* GetEndEntityPtr() const;
	void RelinkBeam();

	void SetTexture(int modelIndex) { SetModelIndex(modelIndex); }
	void SetHaloTexture(int index) { NetworkSet(m_nHaloIndex, index); }
	void SetHaloScale(float scale) { NetworkSet(m_fHaloScale, scale); }
	void SetWidth(float width);
	void SetEndWidth(float width);
	void SetFadeLength(float length) { NetworkSet(m_fFadeLength, length); }
	void SetNoise(float amplitude) { NetworkSet(m_fAmplitude, amplitude); }
	void SetColor(int r, int g, int b);
	void SetBrightness(int brightness);
	void SetFrame(float frame) { NetworkSet(m_fStartFrame, frame); }
	void SetScrollRate(int speed) { NetworkSet(m_fSpeed, static_cast<float>(speed)); }
	void SetFireTime(float time) { m_flFireTime = time; }
	void SetDamage(float damage) override { m_flDamage = damage; }
	void SetType(int type) { NetworkSet(m_nBeamType, type); }
	void SetBeamFlags(int flags) { NetworkSet(m_nBeamFlags, flags); }
	void AddBeamFlags(int flags) { NetworkSet(m_nBeamFlags, m_nBeamFlags | flags); }
	void SetNumBeamEnts(int count) { NetworkSet(m_nNumBeamEnts, count); }
	int GetType() const { return m_nBeamType; }
	int GetBeamFlags() const { return m_nBeamFlags; }
	float GetWidth() const { return m_fWidth; }
	float GetEndWidth() const { return m_fEndWidth; }
	float GetNoise() const { return m_fAmplitude; }
	float GetScrollRate() const { return m_fSpeed; }
	int GetBrightness() const { return m_clrRender.a; }

	void DoSparks(const Vector& start, const Vector& end);
	// Hurts what the trace hit for the time since the last call at m_flDamage a second.
	void BeamDamage(TraceResult* trace);
	void BeamDamageInstant(TraceResult* trace, float damage);
	void LiveForTime(float seconds);

	void InputWidth(InputData& data);
	void InputNoise(InputData& data);

	float m_flFrameRate = 0.0f;
	float m_flFireTime = 0.0f;
	float m_flDamage = 0.0f;
	int m_nNumBeamEnts = 0;
	int m_nHaloIndex = 0;
	int m_nBeamType = 0;
	int m_nBeamFlags = 0;
	EHANDLE m_hAttachEntity[kMaxBeamEnts];
	int m_nAttachIndex[kMaxBeamEnts] = {};
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	float m_fFadeLength = 0.0f;
	float m_fHaloScale = 0.0f;
	float m_fAmplitude = 0.0f;
	float m_fStartFrame = 0.0f;
	float m_fSpeed = 0.0f;
	float m_flFrame = 0.0f;
	Vector m_vecEndPos;
	EHANDLE m_hEndEntity;
	int m_nDissolveType = -1;

protected:
	Vector WorldToBeamSpace(const Vector& position) const;

private:
	// The set-up of the kinds that join a start and an end entity.
	void TwoEntitiesInit(int type, CBaseEntity* startEntity, CBaseEntity* endEntity);
};

// No move parent, and no model or a class of fixed marks ("info_target", "info_landmark", "path_corner").
bool IsFixedPointEntity(CBaseEntity* entity);
// One of the entities of that name, each as likely as the others; null when none has it.
CBaseEntity* PickRandomEntityByName(const char* name);
