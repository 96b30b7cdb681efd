// Vehicle scripts as a vehicle reads them: the "vehicle" block into the
// controller's parameter record and the "vehicle_sounds" block into the sound
// lists, block by block until the walk ends. Every count stays within its
// record and each gear starts where the one before it ended. Then the sounds
// just read drive the engine-sound states through a short drive, with the
// state always one of the twenty and the sound gear one of the gears.
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "fuzz/fuzz_support.h"
#include "platform/host/world/host_physics.h"
#include "server/vehicles/vehicle_base.h"
#include "server/vehicles/vehicle_sounds.h"

namespace
{
class CountingKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void*, const char* key, const char* value) override
	{
		QV_FUZZ_CHECK(key && value);
		++keys;
	}
	void SetDefaults(void*) override {}
	int keys = 0;
};

// A server vehicle without an entity: its sound states run, nothing plays.
class CSilentVehicle final : public CBaseServerVehicle
{
public:
	vehiclesounds_t& Sounds() { return m_vehicleSounds; }
};

void Drive(CSilentVehicle& vehicle, const uint8_t* data, size_t size)
{
	vehicle.SoundStart();
	for (size_t i = 0; i < size && i < 64; ++i)
	{
		vehicle_sound_params params;
		params.flFrameTime = 0.1f;
		params.flCurrentSpeedFraction = static_cast<float>(data[i] & 0x0F) / 15.0f;
		params.flWorldSpaceSpeed = static_cast<float>(static_cast<int8_t>(data[i])) * 8.0f;
		params.bThrottleDown = data[i] & 0x10;
		params.bReverse = data[i] & 0x20;
		params.bTurbo = data[i] & 0x40;
		params.bVehicleInWater = (data[i] & 0xC0) == 0xC0;
		params.bExitVehicle = i + 1 == size;
		vehicle.SoundUpdate(params);
		QV_FUZZ_CHECK(vehicle.GetSoundState() >= 0 && vehicle.GetSoundState() < SS_NUM_STATES);
		QV_FUZZ_CHECK(vehicle.GetSoundGear() >= 0);
		QV_FUZZ_CHECK(vehicle.GetSoundGear() < std::max(1, vehicle.Sounds().pGears.Count()));
		QV_FUZZ_CHECK(vehicle.GetSoundSpeed() >= 0.0f && vehicle.GetSoundSpeed() <= 1.0f);
	}
	vehicle.SoundShutdown(0.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	static CHostPhysics physics;
	CountingKeys handler;
	CSilentVehicle vehicle;
	IPhysicsKeyParser* parser = physics.VPhysicsKeyParserCreate(text.c_str());
	size_t blocks = 0;
	while (!parser->Finished())
	{
		QV_FUZZ_CHECK(++blocks <= text.size());
		const char* name = parser->GetCurrentBlockName();
		if (!strcasecmp(name, "vehicle"))
		{
			vehicleparams_t params;
			parser->ParseVehicle(&params, &handler);
			QV_FUZZ_CHECK(params.axleCount >= 0 && params.axleCount <= vehicleparams_t::kMaxAxles);
			QV_FUZZ_CHECK(params.engine.gearCount >= 0 && params.engine.gearCount <= vehicle_engineparams_t::kMaxGears);
			QV_FUZZ_CHECK(std::isfinite(params.engine.maxSpeed) && std::isfinite(params.axles[0].wheelRadius));
		}
		else if (!strcasecmp(name, "vehicle_sounds"))
		{
			CVehicleSoundsParser sounds;
			parser->ParseCustom(&vehicle.Sounds(), &sounds);
		}
		else
		{
			parser->SkipBlock();
		}
	}
	physics.VPhysicsKeyParserDestroy(parser);
	const CUtlVector<vehicle_gear_t>& gears = vehicle.Sounds().pGears;
	for (int i = 1; i < gears.Count(); ++i)
		QV_FUZZ_CHECK(gears[i].flMinSpeed == gears[i - 1].flMaxSpeed || std::isnan(gears[i - 1].flMaxSpeed));
	Drive(vehicle, data, size);
	return 0;
}
