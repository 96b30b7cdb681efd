#pragma once
// Entities and helpers for the movement and touch tests, which run the server
// in-process under the host.
#include <string>

#include "server/entity/entity_test_util.h"

// A test entity with a box, that records its touches ("tag:start:other",
// "tag:touch:other", "tag:end:other") and has a few thinks of its own.
class CMoverEntity : public CTestEntity
{
public:
	QV_CLASS(CMoverEntity, CTestEntity);

	void StartTouch(CBaseEntity* other) override { Record("start", other); }
	void Touch(CBaseEntity* other) override;
	void EndTouch(CBaseEntity* other) override { Record("end", other); }
	void Record(const char* what, CBaseEntity* other);

	// Adds the context "late", due at once.
	void ThinkAddContext();
	// Jumps 500 units along x.
	void ThinkJump();

	bool m_recordTouch = true;
};

// A box entity of the given solidity, bounds and place; no movement yet.
CMoverEntity* CreateMover(const char* tag, const Vector& origin, int solidFlags = 0, float halfSize = 8.0f);
// The world's entity (edict 0).
CBaseEntity* WorldEntity();
// One pass of entity simulation at the next tick, without the rest of the frame
// (so entities removed by it are still there to look at).
void SimulateOneTick(float frameTime = 0.0f);
// Replaces the level's static world by boxes in the host's world file format.
void LoadWorldBoxes(const char* text);
