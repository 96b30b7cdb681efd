#pragma once
// Map entities the client draws from a few networked values.
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"

class CPrecipitation : public CBaseEntity
{
public:
	QV_CLASS(CPrecipitation, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;

	int m_nPrecipType = 0;
};

class CEmbers : public CBaseEntity
{
public:
	QV_CLASS(CEmbers, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	void EmberUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);

	int m_nDensity = 0;
	int m_nLifetime = 0;
	int m_nSpeed = 0;
	bool m_bEmit = false;
};

// The game's ember emitter: its own defaults, pointing up, switched directly.
class QVEmber : public CEmbers
{
public:
	QV_CLASS(QVEmber, CEmbers);
	DATA_DECLARE();

	QVEmber();
	void enableEffect(InputData&);
	void disableEffect(InputData&);
};

class CEnvQuadraticBeam : public CPointEntity
{
public:
	QV_CLASS(CEnvQuadraticBeam, CPointEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;

	Vector m_targetPosition{0.0f, 0.0f, 0.0f};
	Vector m_controlPosition{0.0f, 0.0f, 0.0f};
	float m_scrollRate = 0.0f;
	float m_flWidth = 0.0f;
};

// A beam from start to end, bent towards the control point, drawn with the sprite.
CEnvQuadraticBeam* MakeQuadraticBeam(const char* spriteName, const Vector& start, const Vector& control,
									 const Vector& end, float width, CBaseEntity* owner);

class CPhysicsWire : public CBaseEntity
{
public:
	QV_CLASS(CPhysicsWire, CBaseEntity);
	DATA_DECLARE();

	int m_nDensity = 0;
};
