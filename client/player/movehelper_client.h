#pragma once
// The client's move helper: what the movement code asks of the client while it
// predicts the local player. It keeps the entities touched in one run, plays
// movement sounds to the local player only, and answers the questions of
// impacts and damage with fixed values, since the client applies neither.
// Beside it, the push-away that steers the local player around light props.
#include <vector>

#include "platform/engine/spatial_partition.h"
#include "shared/movement/imovehelper.h"
#include "shared/movement/movehelper_shared.h"

class C_BaseEntity;
class C_BasePlayer;
class CUserCmd;

class CMoveHelperClient final : public CMoveHelperShared<IMoveHelper, CMoveHelperClient>
{
public:
	// Registers itself as the movement's helper; the destructor takes that back.
	CMoveHelperClient();

	const char* GetName(const CHandleBase& handle) const override { return ""; }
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

	const TraceResult& Touch(int index) const { return m_TouchList[index].trace; }
};

// The client's one helper.
inline CMoveHelperClient* MoveHelperClient() { return CMoveHelperClient::TheHelper(); }


// The collision group of props the player is pushed away from.
constexpr int COLGROUP_PUSHAWAY = 17;

// Collects into an array (at most capacity) the push-away props among the
// partition's elements it is shown.
class CPushAwayEnumerator final : public IPartitionEnumerator
{
public:
	CPushAwayEnumerator(C_BaseEntity** entities, int capacity) : m_entities(entities), m_capacity(capacity) {}
	IterationReply EnumElement(IHandleEntity* handleEntity) override;
	int Count() const { return m_count; }

private:
	C_BaseEntity** m_entities;
	int m_capacity;
	int m_count = 0;
};

// Fills entities (at most capacity) with the push-away props whose partition
// entries (of the mask's lists) touch the player's box grown by extra; answers
// the count. A caller's enumerator collects them instead (into its own array, on
// top of what it holds), and its count is the answer.
int GetPushawayEnts(C_BasePlayer* player, C_BaseEntity** entities, int capacity, float extra, int partitionMask,
					CPushAwayEnumerator* enumerator = nullptr);
// Steers the command away from the props around the player.
void AvoidPushawayProps(C_BasePlayer* player, CUserCmd* command);

// Whether a command is being predicted again: its sounds were heard the first time.
bool IsRepeatedPrediction();
