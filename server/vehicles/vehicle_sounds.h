#pragma once
// What a vehicle sounds like, as its script's "vehicle_sounds" block names it:
// the numbered one-off sounds, the gears the engine sound steps through, the
// crash sounds and the looping sound of each engine state.
#include <string>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/physics_engine.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/string_t.h"

enum vehiclesound
{
	VS_SKID_FRICTION_LOW = 0,
	VS_SKID_FRICTION_NORMAL,
	VS_SKID_FRICTION_HIGH,
	VS_ENGINE2_START,
	VS_ENGINE2_STOP,
	VS_MISC1,
	VS_MISC2,
	VS_MISC3,
	VS_MISC4,
	VS_NUM_SOUNDS
};

enum sound_states
{
	SS_NONE = 0,
	SS_SHUTDOWN,
	SS_SHUTDOWN_WATER,
	SS_START_WATER,
	SS_START_IDLE,
	SS_IDLE,
	SS_GEAR_0,
	SS_GEAR_1,
	SS_GEAR_2,
	SS_GEAR_3,
	SS_GEAR_4,
	SS_SLOWDOWN,
	SS_SLOWDOWN_HIGHSPEED,
	SS_GEAR_0_RESUME,
	SS_GEAR_1_RESUME,
	SS_GEAR_2_RESUME,
	SS_GEAR_3_RESUME,
	SS_GEAR_4_RESUME,
	SS_TURBO,
	SS_REVERSE,
	SS_NUM_STATES
};

// The state's name; numbers out of range are clamped.
const char* SoundStateIndexToName(int state);
// -1 for a name that is no state's (case does not matter).
int SoundStateNameToIndex(const char* name);

// Speeds are shares of the vehicle's top speed.
struct vehicle_gear_t
{
	DATA_DECLARE_PLAIN();
	virtual ~vehicle_gear_t() = default;
	float flMinSpeed = 0.0f;
	float flMaxSpeed = 0.0f;
	float flSpeedApproachFactor = 0.0f;
};

struct vehicle_crashsound_t
{
	DATA_DECLARE_PLAIN();
	virtual ~vehicle_crashsound_t() = default;
	float flMinSpeed = 0.0f;
	float flMinDeltaSpeed = 0.0f;
	int gearLimit = 0; // 0: any gear
	string_t iszCrashSound = STRING_NONE;
};

struct vehiclesounds_t
{
	DATA_DECLARE_PLAIN();
	virtual ~vehiclesounds_t() = default;
	CUtlVector<vehicle_gear_t> pGears;
	CUtlVector<vehicle_crashsound_t> crashSounds;
	string_t iszSound[VS_NUM_SOUNDS] = {};
	string_t iszStateSounds[SS_NUM_STATES] = {};
	float minStateTime[SS_NUM_STATES] = {};
};

// What the vehicle reports to its sounds every update.
struct vehicle_sound_params
{
	float flFrameTime = 0.0f;
	float flCurrentSpeedFraction = 0.0f;
	float flWorldSpaceSpeed = 0.0f; // units per second, signed
	bool bThrottleDown = false;
	bool bReverse = false;
	bool bTurbo = false;
	bool bVehicleInWater = false;
	bool bExitVehicle = false;
};

// Reads a "vehicle_sounds" block into a vehiclesounds_t, key by key in text order.
class CVehicleSoundsParser final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void* data, const char* key, const char* value) override;
	void SetDefaults(void* data) override;

private:
	int m_iCurrentGear = -1;
	int m_iCurrentState = -1;
	int m_iCurrentCrashSound = -1;
};

// The text of a vehicle script named by a map, read through the game's file
// system; false when the file cannot be read, and false with a warning naming
// the entity and the file when the name leaves the game folder.
bool ReadVehicleScript(const char* path, const char* entityName, std::string* text);
