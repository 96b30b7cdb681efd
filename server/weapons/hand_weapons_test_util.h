#pragma once
// What the hand-weapon tests share: a level under the host (a floor, a wall
// 1000 units along +x and a pool of water around (-2000, 0)) with a connected
// player, weapons given the way "give" gives them, a test NPC that passes its
// weapon events to its weapon, and the weapon sounds played since a clear.
#include <string>

#include "server/ai/npc_sample.h"
#include "server/entry/clients_test_util.h"

class CBaseCombatWeapon;
class CBasePlayer;

// A plain NPC whose relationship class the test sets.
class CWeaponTestNPC : public CNPC_Sample
{
public:
	QV_CLASS(CWeaponTestNPC, CNPC_Sample);
	int Classify() override { return m_class; }
	int m_class = 0;
};

class HandWeaponTest : public ClientsLevelTest
{
protected:
	void SetUp() override;
	void TearDown() override;

	static float Now();
	// The clock the player's commands run on, a few ticks ahead of the host's.
	float PlayerNow() const;
	// Gives the player the weapon by class name and makes it the active one.
	CBaseCombatWeapon* GiveActive(const char* className);
	// Puts the player's eye at a point, looking along the given angles.
	void EyeAt(const Vector& eye, const QAngle& angles);
	// A test NPC at the origin, facing +x unless told otherwise.
	CWeaponTestNPC* SpawnNPC(const Vector& origin, float yaw = 0.0f);
	// Runs the event through the NPC's animation-event handling.
	static void NPCEvent(CWeaponTestNPC* npc, int number, const char* options = "");
	// A solid box of the world, removed at the end of the test.
	void AddWall(const Vector& mins, const Vector& maxs, int contents = 1);
	// Six walls 1000 units out on each side (within a gun's range): every shot strikes something, as shot statistics count only those.
	void AddBackstopRoom();

	// The buttons the player's next commands hold.
	void Hold(int buttons);
	// Runs whole ticks for about that long.
	void RunSeconds(float seconds);
	// Runs until the player's commands count: a new game ignores them for its first seconds.
	void RunPastTheStart();

	// How often the sound-script entry was played since the last ClearSounds.
	int Played(const std::string& entry) const;
	void ClearSounds();

	CBasePlayer* player = nullptr;
};
