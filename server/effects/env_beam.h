#pragma once
// The map's beams: "env_beam", a lightning beam between named entities or
// random surfaces that stays lit and follows its ends or strikes again and
// again as temporary beams, with damage, sparks and a touch output; and
// "env_laser", a beam from its origin to a named target that hurts what it
// hits and can carry a glowing sprite at its end.
#include "server/effects/beam.h"
#include "server/entry/util_trace.h"

class CSprite;

enum
{
	SF_BEAM_STARTON = 0x1,
	SF_BEAM_RANDOM = 0x4,
	SF_BEAM_RING = 0x8,
	SF_BEAM_SHADEIN = 0x80,
	SF_BEAM_SHADEOUT = 0x100,
	SF_BEAM_TAPEROUT = 0x200,
};

enum
{
	TOUCH_NONE = 0,
	TOUCH_PLAYER_ONLY = 1,
	TOUCH_NPC_ONLY = 2,
	TOUCH_PLAYER_OR_NPC = 3,
	TOUCH_PLAYER_OR_NPC_OR_PHYSICS_PROP = 4,
};

// Entities only: players and NPCs, and with physicsProps also "prop_physics".
class CTraceFilterPlayersNPCs : public CTraceFilter
{
public:
	explicit CTraceFilterPlayersNPCs(bool physicsProps = false) : m_bPhysicsProps(physicsProps) {}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	int GetTraceType() const override { return TRACE_ENTITIES_ONLY; }

private:
	bool m_bPhysicsProps;
};

class CTraceFilterPlayersNPCsPhysicsProps : public CTraceFilterPlayersNPCs
{
public:
	CTraceFilterPlayersNPCsPhysicsProps() : CTraceFilterPlayersNPCs(true) {}
};

class CEnvBeam : public CBeam
{
public:
	QV_CLASS(CEnvBeam, CBeam);
	DATA_DECLARE();

	CEnvBeam();
	void Spawn() override;
	void Precache() override;
	void Activate() override;

	bool IsContinuous() const { return m_life == 0.0f && !(m_spawnflags & SF_BEAM_RING); }
	void TurnOn();
	void TurnOff();
	void ConfigureBeam();
	void Strike();
	void StrikeRandomArea();
	void StrikeRandomPoint(const Vector& source);
	void SendBolt(const Vector& start, const Vector& end);
	bool AcceptsToucher(CBaseEntity* entity);

	void StrikeThink();
	void UpdateThink();

	void InputTurnOn(InputData&);
	void InputTurnOff(InputData&);
	void InputToggle(InputData&);
	void InputStrikeOnce(InputData&);

	int m_active = 0;
	int m_spriteTexture = 0;
	string_t m_iszStartEntity;
	string_t m_iszEndEntity;
	float m_life = 0.0f;
	float m_boltWidth = 0.0f;
	float m_noiseAmplitude = 0.0f;
	int m_speed = 0;
	float m_restrike = 0.0f;
	string_t m_iszSpriteName;
	int m_frameStart = 0;
	float m_radius = 0.0f;
	int m_TouchType = 0;
	string_t m_iFilterName;
	EHANDLE m_hFilter;
	COutputEvent m_OnTouchedByEntity;

private:
	void RandomTrace(const Vector& start, const Vector& end, TraceResult* trace);
};

class CEnvLaser : public CBeam
{
public:
	QV_CLASS(CEnvLaser, CBeam);
	DATA_DECLARE();

	CEnvLaser();
	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }

	bool IsOn() const { return !IsEffectActive(EFFECTF_NODRAW); }
	void TurnOn();
	void TurnOff();
	void StrikeThink();
	// The beam ends where the trace did, with its sprite, and hurts there once
	// the fire time is a tenth of a second past; the mounted laser gun's shots go this way too.
	void FireAlongTrace(TraceResult& trace);
	CSprite* EndSprite() const;

	void InputTurnOn(InputData&);
	void InputTurnOff(InputData&);
	void InputToggle(InputData&);

	string_t m_iszLaserTarget;
	EHANDLE m_pSprite;
	string_t m_iszSpriteName;
	Vector m_firePosition;
	float m_flStartFrame = 0.0f;
};
