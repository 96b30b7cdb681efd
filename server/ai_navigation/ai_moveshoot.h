#pragma once
// Lets an armed NPC keep firing at its enemy while it walks or runs a route:
// it switches to the aiming variants of its movement activities, fires the
// bursts its shot regulator allows as gestures, and keeps facing the enemy.
#include "server/ai/ai_component.h"
#include "shared/entity/datadesc.h"

class CAI_ShotRegulator;

class CAI_MoveAndShootOverlay : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();
	explicit CAI_MoveAndShootOverlay(CAI_BaseNPC* outer = nullptr) : CAI_Component(outer) {}

	// How long after a move starts the first shot may go.
	void SetInitialDelay(float delay) { m_initialDelay = delay; }

	// A move that permits shooting begins: only NPCs that can aim on the move take part.
	void StartShootWhileMove();
	// For an NPC without the capability: nothing happens during this move.
	// Each think of that move.
	void RunShootWhileMove();
	// The move ends; answers the NPC's own end-of-shooting hook, false when it was not shooting.
	bool EndShootWhileMove();

	bool IsMovingAndShooting() const { return m_bMovingAndShooting; }
	bool CanShootWhileMoving() const { return !m_bNoShootWhileMove; }
	bool CanAimAtEnemy();
	// Trades walking and running for their aiming variants (or back); a change holds the next shot 0.3 s.
	void SetAimingMovement(bool aim);

private:
	bool HasAimedMovement() const;
	// The NPC's own: the shots on the move follow its bursts and rests.
	CAI_ShotRegulator& Regulator() const;

	bool m_bMovingAndShooting = false;
	bool m_bNoShootWhileMove = false;
	float m_initialDelay = 0.0f;
};
