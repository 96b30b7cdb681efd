#pragma once
// The yard the vehicle tests drive in, and a way to place a vehicle of any class in it.
#include <initializer_list>
#include <utility>

#include "brodel1/math/vector.h"
#include "server/entry/clients_test_util.h"

class CBaseEntity;
class CBasePlayer;

class VehicleYardTest : public ClientsLevelTest
{
protected:
	using Keys = std::initializer_list<std::pair<const char*, const char*>>;

	// The player takes damage at its full amount, as on the middle skill.
	void SetUp() override;
	void TearDown() override;
	// The level the test starts in (under the tests' own game folder).
	virtual const char* MapName() const { return "tests/car_yard"; }
	// Created with the keys, placed at origin and spawned (and activated, as a map's entities are).
	static CBaseEntity* SpawnVehicle(const char* className, const Vector& origin, Keys keys);
	// Client 1's player put straight into the driver's seat, past the first
	// seconds of a game in which nobody acts.
	CBasePlayer* SeatDriver(CBaseEntity* vehicle);
	// The named entity of the level, or null.
	static CBaseEntity* Named(const char* name);
	// Sets a console variable by name.
	static void SetConVar(const char* name, const char* value);
	// Seconds of the game clock now.
	static float Now();
};
