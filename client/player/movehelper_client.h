#pragma once
// The client's move helper: what the movement code asks of the client while it
// predicts the local player. It keeps the entities touched in one run, plays
// movement sounds to the local player only, and answers the questions of
// impacts and damage with fixed values, since the client applies neither.
// Beside it, the push-away that steers the local player around light props.
#include <vector>

#include "shared/movement/imovehelper.h"

class C_BaseEntity;
class C_BasePlayer;
class CUserCmd;

class CMoveHelperClient final : public IMoveHelper
{
public:
	// Registers itself as the movement's helper; the destructor takes that back.
	CMoveHelperClient();
	~CMoveHelperClient() override;

	const char* GetName(const CHandleBase& handle) const override { return ""; }
	void ResetTouchList() override { m_TouchList.clear(); }
	// False when the trace's entity is already in the list.
	bool AddToTouched(const TraceResult& trace, const Vector& velocity) override;
	void ProcessImpacts() override {}
	void PrintOnConsoleLine(int line, const char* format, ...) override;
	void StartSound(const Vector& origin, const char* soundName) override;
	void StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel, int flags,
					int pitch) override;
	bool PlayerFallingDamage() override { return true; }
	void PlayerSetAnimation(int animation) override {}
	IPhysicsSurfaceTable* GetSurfaceProps() override;
	bool IsWorldEntity(const CHandleBase& handle) override;

	int TouchCount() const { return static_cast<int>(m_TouchList.size()); }
	const TraceResult& Touch(int index) const { return m_TouchList[index].trace; }

private:
	struct TouchRecord
	{
		Vector velocity;
		TraceResult trace;
	};
	std::vector<TouchRecord> m_TouchList;
};

// The client's one helper.
CMoveHelperClient* MoveHelperClient();


// The collision group of props the player is pushed away from.
constexpr int COLGROUP_PUSHAWAY = 17;

// Fills entities (at most capacity) with the push-away props whose partition
// entries (of the mask's lists) touch the player's box grown by extra; answers
// the count.
int GetPushawayEnts(C_BasePlayer* player, C_BaseEntity** entities, int capacity, float extra, int partitionMask);
// Steers the command away from the props around the player.
void AvoidPushawayProps(C_BasePlayer* player, CUserCmd* command);

// The attenuation a sound level plays with, as the server's helper reckons it.
float SoundLevelAttenuation(int soundLevel);
// Whether a command is being predicted again: its sounds were heard the first time.
bool IsRepeatedPrediction();
