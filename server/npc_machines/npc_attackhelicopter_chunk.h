#pragma once
// One burning piece of a destroyed attack helicopter ("helicopter_chunk"): the
// body holds the cockpit and the tail with fixed constraints; when the first
// piece meets the world the constraints break where the body lies.
#include "server/animation/baseanimating.h"

class IPhysicsConstraint;

class CHelicopterChunk : public CBaseAnimating
{
public:
	QV_CLASS(CHelicopterChunk, CBaseAnimating);
	DATA_DECLARE();

	enum
	{
		CHUNK_COCKPIT = 0,
		CHUNK_BODY,
		CHUNK_TAIL,
	};

	void Spawn() override {}
	void UpdateOnRemove() override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;

	// None (after a warning) when the class made is not a chunk.
	static CHelicopterChunk* CreateHelicopterChunk(const Vector& position, const QAngle& angles,
												   const Vector& velocity, const char* model, int chunkId);
	IPhysicsConstraint* HoldPiece(CHelicopterChunk* piece);
	void FallThink();
	void CollisionCallback();
	// The body's end of the fall: constraints gone, fire and the crash sound.
	void BreakApart();

	bool m_bLanded = false;
	EHANDLE m_hMaster;
	int m_nChunkID = 0;
	IPhysicsConstraint* m_pTailConstraint = nullptr;
	IPhysicsConstraint* m_pCockpitConstraint = nullptr;
};
