// The seats on the client: the dead-zone curve and its hold, the driver's eye
// blending into the seat and out again frame by frame on the host clock, the
// per-command view limits, the warning icons' pulse, and what the cannon, the
// crane and the pod do beyond a plain seat.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_vehicle.h"
#include "client/gameplay/c_prop_vehicle_seats.h"
#include "client/gameplay/vehicle_view.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/clientthinklist.h"
#include "client/view/viewrender.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/qvhost.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entry/usercmd.h"

extern ConVar r_VehicleViewClamp;

namespace
{
// A seat of the client's own, without a model: its eyes are its own origin and
// angles, and its sequence lasts the 0.1 s an animating entity without a model gives.
template <class T> struct Loose
{
	explicit Loose(const Vector& origin = Vector(100.0f, 0.0f, 50.0f), const QAngle& angles = QAngle(0, 90, 0))
	{
		seat = new T;
		EXPECT_TRUE(seat->InitializeAsClientEntity(nullptr, 0));
		seat->SetAbsOrigin(origin);
		seat->SetAbsAngles(angles);
	}
	~Loose() { seat->Release(); }
	T* operator->() const { return seat; }
	T* seat;
};

constexpr float kSequence = 0.1f;
constexpr float kFrame = 0.02f;

float Smooth(float t) { return 3.0f * t * t - 2.0f * t * t * t; }

void ExpectNear(const Vector& a, const Vector& b, float tolerance, const std::string& what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectNear(const QAngle& a, const QAngle& b, float tolerance, const std::string& what)
{
	EXPECT_NEAR(AngleDifference(a.x, b.x), 0.0f, tolerance) << what;
	EXPECT_NEAR(AngleDifference(a.y, b.y), 0.0f, tolerance) << what;
	EXPECT_NEAR(AngleDifference(a.z, b.z), 0.0f, tolerance) << what;
}

// Runs the host's frame time at kFrame while the test lives.
struct FrameClock
{
	FrameClock() : globals(ClientTestHost().ClientGlobalsRecord()), saved(globals.frametime)
	{
		globals.frametime = kFrame;
	}
	~FrameClock() { globals.frametime = saved; }
	ClientGlobals& globals;
	float saved;
};

float DefaultFov()
{
	ConVar* var = cvar ? cvar->FindVar("default_fov") : nullptr;
	return var ? var->GetFloat() : 75.0f;
}
} // namespace

// The curve: nothing inside the dead zone, an S from there to full follow that
// meets the identity there, the angle whole beyond. A curve of no width (both
// angles equal) follows fully past the dead zone and never divides by zero.
TEST(VehicleViewDeadZone, RemapsTheAngleByBand)
{
	struct Row
	{
		float dead, full, angle, expect;
		int band;
	} rows[] = {
		{10, 45, 9, 0, VIEW_BAND_DEAD},
		{10, 45, -9.9f, 0, VIEW_BAND_DEAD},
		{10, 45, 10, 0, VIEW_BAND_EASING},
		{10, 45, 27.5f, 22.5f, VIEW_BAND_EASING},
		{10, 45, -27.5f, -22.5f, VIEW_BAND_EASING},
		{10, 45, 45, 45, VIEW_BAND_EASING},
		{10, 45, 60, 60, VIEW_BAND_FOLLOW},
		{10, 45, 360 + 27.5f, 22.5f, VIEW_BAND_EASING},
		{20, 20, 15, 0, VIEW_BAND_DEAD},
		{20, 20, 20, 20, VIEW_BAND_FOLLOW},
		{20, 20, -25, -25, VIEW_BAND_FOLLOW},
		{0, 0, 0, 0, VIEW_BAND_FOLLOW},
	};
	for (const Row& row : rows)
	{
		int band = -1;
		const float got = RemapAngleByDeadZone(row.dead, row.full, row.angle, &band);
		EXPECT_TRUE(std::isfinite(got)) << row.dead << " " << row.full << " " << row.angle;
		EXPECT_NEAR(got, row.expect, 1e-4f) << row.dead << " " << row.full << " " << row.angle;
		EXPECT_EQ(band, row.band) << row.dead << " " << row.full << " " << row.angle;
	}
}

// The hold: once the vehicle leaves the dead zone the view stays locked to it
// until the hold ends back in the dead zone, then eases to the softened angle
// over the release time; no hold time means the softened angle always.
TEST(VehicleViewDeadZone, HoldsThenReleasesOverTheBlendTime)
{
	ViewHoldData off;
	EXPECT_EQ(BlendViewHold(30, 20, off, VIEW_BAND_FOLLOW, 1.0f), 20.0f);

	ViewHoldData hold;
	hold.flHoldTime = 1.0f;
	hold.flReleaseBlendTime = 2.0f;
	struct Step
	{
		float now, raw, softened;
		int band;
		float expect;
		bool held;
	} steps[] = {
		{0.0f, 5, 0, VIEW_BAND_DEAD, 0, false},     // never held: softened
		{1.0f, 50, 50, VIEW_BAND_FOLLOW, 50, true}, // arms, hold ends at 2
		{1.5f, 30, 25, VIEW_BAND_EASING, 30, true}, // re-arms, hold ends at 2.5
		{2.0f, 5, 0, VIEW_BAND_DEAD, 5, true},      // in the dead zone before the end: still raw
		{3.0f, 8, 0, VIEW_BAND_DEAD, 8, false},     // released at 3: the blend starts at raw
		{4.0f, 8, 0, VIEW_BAND_DEAD, 4, false},     // half way
		{5.0f, 8, 0, VIEW_BAND_DEAD, 0, false},     // done: the blend stops
		{6.0f, 8, 2, VIEW_BAND_DEAD, 2, false},
	};
	for (const Step& step : steps)
	{
		EXPECT_NEAR(BlendViewHold(step.raw, step.softened, hold, step.band, step.now), step.expect, 1e-4f)
			<< "at " << step.now;
		EXPECT_EQ(hold.bHeld, step.held) << "at " << step.now;
	}
	EXPECT_EQ(hold.flHoldEnd, 0.0f) << "the finished release leaves no blend running";
}

// Through the whole routine, a seated driver looking straight ahead: the
// vehicle's pitch reaches his view through the driveable's dead zone, and its
// roll through the roll curve, which fades out as the vehicle pitches past 60.
TEST(VehicleDriverView, PitchAndRollPassThroughTheDeadZones)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	Loose<C_PropVehicleDriveable> car;
	struct Row
	{
		QAngle vehicle;
		QAngle view;
	} rows[] = {
		{QAngle(9, 90, 0), QAngle(0, 90, 0)},       {QAngle(27.5f, 90, 0), QAngle(22.5f, 90, 0)},
		{QAngle(45, 90, 0), QAngle(45, 90, 0)},     {QAngle(-50, 90, 0), QAngle(-50, 90, 0)},
		{QAngle(0, 90, 15), QAngle(0, 90, 0)},      {QAngle(0, 90, 55), QAngle(0, 90, 45)},
		{QAngle(0, 90, 120), QAngle(0, 90, 120)},
	};
	for (const Row& row : rows)
	{
		car->SetAbsAngles(row.vehicle);
		QAngle eyes = row.vehicle; // looking straight out of the seat
		Vector origin;
		float fov = -1.0f;
		ComputeVehicleDriverView(nullptr, &origin, &eyes, false, false, Vector(), car->m_ViewSmoothingData, &fov);
		ExpectNear(eyes, row.view, 1e-2f, "vehicle pitch " + std::to_string(row.vehicle.x) + " roll " +
											 std::to_string(row.vehicle.z));
		ExpectNear(origin, car->GetAbsOrigin(), 1e-4f, "the eye is on the seat");
		EXPECT_EQ(fov, 0.0f) << "the driveable has no field of view of its own";
	}

	// The driver's free look stays relative to the seat: 20 degrees left of a level seat.
	car->SetAbsAngles(QAngle(0, 90, 0));
	QAngle eyes(0, 110, 0);
	Vector origin;
	ComputeVehicleDriverView(nullptr, &origin, &eyes, false, false, Vector(), car->m_ViewSmoothingData, nullptr);
	ExpectNear(eyes, QAngle(0, 110, 0), 1e-3f, "free look");
}

// Entering: the first frame sits (almost) on the previous frame's view, every
// frame moves along the smooth step toward the seat, and as the sequence ends
// the eye is on the seat and the engine's view angles are the seat's.
// Leaving: the eye slides from the seat to the exit point and the engine's
// angles are left alone.
TEST(VehicleDriverView, EnterAndExitBlendFrameByFrame)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	FrameClock clock;
	Loose<C_PropVehicleDriveable> car;
	C_PropVehicleDriveable* seat = car.seat;
	ViewSmoothingData_t& data = seat->m_ViewSmoothingData;
	const Vector from = PrevMainViewOrigin();
	const Vector seatEyes = seat->GetAbsOrigin();
	engine->SetViewAngles(QAngle(1, 2, 3));

	float elapsed = 0.01f;
	int frame = 0;
	for (; frame < 20 && (frame == 0 || data.bRunningEnterExit); ++frame)
	{
		QAngle eyes(0, 0, 0);
		Vector origin;
		ComputeVehicleDriverView(nullptr, &origin, &eyes, true, false, Vector(), data, nullptr);
		const float t = std::fmin(elapsed / kSequence, 1.0f);
		const std::string what = "entering, frame " + std::to_string(frame);
		ExpectNear(origin, from + (seatEyes - from) * Smooth(t), 1e-3f, what);
		if (frame == 0)
		{
			EXPECT_LT((origin - from).Length(), 0.03f * (seatEyes - from).Length()) << what;
		}
		QAngle engineAngles;
		engine->GetViewAngles(engineAngles);
		if (t < 1.0f)
		{
			EXPECT_EQ(engineAngles, QAngle(1, 2, 3)) << what;
		}
		else
		{
			ExpectNear(origin, seatEyes, 1e-4f, what);
			ExpectNear(eyes, seat->GetAbsAngles(), 1e-3f, what);
			ExpectNear(engineAngles, seat->GetAbsAngles(), 1e-4f, what);
		}
		elapsed += kFrame;
	}
	EXPECT_EQ(frame, 6) << "0.01 s, then five frames of 0.02 s reach the 0.1 s sequence";
	EXPECT_FALSE(data.bRunningEnterExit);

	// The enter flag drops: the driver looks out of the seat.
	QAngle eyes(0, 90, 0);
	Vector origin;
	ComputeVehicleDriverView(nullptr, &origin, &eyes, false, false, Vector(), data, nullptr);
	EXPECT_FALSE(data.bWasRunningAnim);
	ExpectNear(origin, seatEyes, 1e-4f, "seated");

	const Vector exitPoint(100, 100, 50);
	engine->SetViewAngles(QAngle(4, 5, 6));
	elapsed = 0.01f;
	for (frame = 0; frame < 20 && (frame == 0 || data.bRunningEnterExit); ++frame)
	{
		eyes = QAngle(0, 90, 0);
		ComputeVehicleDriverView(nullptr, &origin, &eyes, false, true, exitPoint, data, nullptr);
		const float t = std::fmin(elapsed / kSequence, 1.0f);
		ExpectNear(origin, seatEyes + (exitPoint - seatEyes) * Smooth(t), 1e-3f, "leaving, frame " + std::to_string(frame));
		elapsed += kFrame;
	}
	ExpectNear(origin, exitPoint, 1e-4f, "the eye ends on the exit point");
	QAngle engineAngles;
	engine->GetViewAngles(engineAngles);
	EXPECT_EQ(engineAngles, QAngle(4, 5, 6)) << "leaving sets no engine angles";
}

// The pod's seat: 90 degrees while seated; during the enter blend the field of
// view moves from "default_fov" to 90 over 85 % of the animation, and back out
// on the way out.
TEST(VehicleDriverView, PodFieldOfViewGlidesOverMostOfTheAnimation)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	FrameClock clock;
	Loose<C_PropVehiclePrisonerPod> pod;
	ViewSmoothingData_t& data = pod->m_ViewSmoothingData;
	const float f = DefaultFov();
	float elapsed = 0.01f;
	for (int frame = 0; frame < 6; ++frame)
	{
		QAngle eyes(0, 90, 0);
		Vector origin;
		float fov = -1.0f;
		ComputeVehicleDriverView(nullptr, &origin, &eyes, true, false, Vector(), data, &fov);
		const float tf = std::fmin(elapsed / (kSequence * 0.85f), 1.0f);
		EXPECT_NEAR(fov, f + (90.0f - f) * tf, 1e-3f) << "frame " << frame;
		elapsed += kFrame;
	}
	QAngle eyes(0, 90, 0);
	pod->SeatViewPosition(0, nullptr, &eyes);
	float fov = 0.0f;
	pod->SeatFieldOfView(fov);
	EXPECT_EQ(fov, 90.0f) << "seated";

	elapsed = 0.01f;
	for (int frame = 0; frame < 6; ++frame)
	{
		Vector origin;
		float out = -1.0f;
		eyes = QAngle(0, 90, 0);
		ComputeVehicleDriverView(nullptr, &origin, &eyes, false, true, Vector(), data, &out);
		const float tf = std::fmin(elapsed / (kSequence * 0.85f), 1.0f);
		EXPECT_NEAR(out, 90.0f + (f - 90.0f) * tf, 1e-3f) << "leaving, frame " << frame;
		elapsed += kFrame;
	}
}

// Per command: the driveable keeps the pitch within -85..+25 of the seat's
// unless "r_VehicleViewClamp" is 0; the pod keeps the yaw within 60 either side
// and the pitch within -90..+38; the seat's own angles count, not the world's.
// Walked into "seat", the player drives the jeep: the frame's view takes the seat's near clip
// plane (6), where on foot it is the view's own 7.
TEST(VehicleDriverView, TheSeatsNearPlaneIsTheViews)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(5);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(player->GetVehicle(), nullptr);
	EXPECT_EQ(ViewRender().GetViewSetup()->zNear, 7.0f) << "on foot";
	// Nobody moves in a new game's first 200 ticks; then he walks east from -160 into the volume.
	host.SetCommandScript("201-260 forward 150 yaw 0\n", "seat.cmds");
	host.RunTicks(270);
	ASSERT_NE(player->GetVehicle(), nullptr) << "the volume put him in the jeep";
	EXPECT_EQ(ViewRender().GetViewSetup()->zNear, 6.0f) << "seated";
	host.SetCommandScript("", "seat.cmds");
}

TEST(VehicleCommandView, ClampsTheCommandToTheSeat)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	Loose<C_PropVehicleDriveable> car(Vector(), QAngle(10, 90, 0));
	Loose<C_PropVehiclePrisonerPod> pod(Vector(), QAngle(0, 180, 0));
	Loose<C_PropCannon> cannon;
	struct Row
	{
		IClientVehicle* vehicle;
		int clamp;
		QAngle in, out;
	} rows[] = {
		{car.seat, 1, QAngle(50, 0, 0), QAngle(35, 0, 0)},
		{car.seat, 1, QAngle(-100, 0, 0), QAngle(-75, 0, 0)},
		{car.seat, 1, QAngle(20, 170, 5), QAngle(20, 170, 5)},
		{car.seat, 0, QAngle(50, 0, 0), QAngle(50, 0, 0)},
		{pod.seat, 1, QAngle(0, 100, 0), QAngle(0, 120, 0)},
		{pod.seat, 1, QAngle(0, -100, 0), QAngle(0, -120, 0)},
		{pod.seat, 1, QAngle(60, 200, 0), QAngle(38, 200, 0)},
		{pod.seat, 0, QAngle(-95, 180, 0), QAngle(-90, 180, 0)},
		{cannon.seat, 1, QAngle(89, 0, 0), QAngle(89, 0, 0)},
	};
	int index = 0;
	for (const Row& row : rows)
	{
		r_VehicleViewClamp.SetValueInt(row.clamp);
		CUserCmd cmd;
		cmd.viewAngles = row.in;
		row.vehicle->AdjustCommandView(0, &cmd);
		ExpectNear(cmd.viewAngles, row.out, 1e-3f, "row " + std::to_string(index++));
	}
	r_VehicleViewClamp.SetValueInt(1);
}

// The warning icons pulse one step per paint: 255 on the first, then 255 down
// to 65, 55 up to 245, and round again.
TEST(VehicleHud, WarningIconPulse)
{
	int counter = 0;
	bool fading = false, shown = false;
	std::vector<int> got;
	for (int paint = 0; paint < 42; ++paint)
		got.push_back(StepWarningIconPulse(counter, fading, shown));
	std::vector<int> expect = {255};
	for (int i = 0; i < 20; ++i)
		expect.push_back(255 - 10 * i);
	for (int i = 0; i < 20; ++i)
		expect.push_back(55 + 10 * i);
	expect.push_back(255);
	EXPECT_EQ(got, expect);
}

namespace
{
// The driveable vehicle, the three seats and a prop that is no vehicle, each of
// the client's own, with the vehicle each should answer as (none for the prop).
struct EveryKind
{
	struct Row
	{
		const char* what;
		C_BaseEntity* entity;
		IClientVehicle* vehicle;
	};
	std::vector<Row> Rows() const
	{
		return {{"driveable", car.seat, car.seat},
				{"cannon", cannon.seat, cannon.seat},
				{"crane", crane.seat, crane.seat},
				{"pod", pod.seat, pod.seat},
				{"plain prop", prop.seat, nullptr}};
	}
	Loose<C_PropVehicleDriveable> car;
	Loose<C_PropCannon> cannon;
	Loose<C_PropCrane> crane;
	Loose<C_PropVehiclePrisonerPod> pod;
	Loose<C_BaseAnimating> prop;
};

// The jeep sample running, its player connected.
class VehicleSeats : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level = std::make_unique<ClientLevel>("jeep_demo");
		ASSERT_TRUE(m_level->Started());
		ClientTestHost().RunTicks(2);
		player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(player, nullptr);
	}
	C_BasePlayer* player = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};
} // namespace

// The driveable and the three seats answer themselves as the client vehicle the
// player finds through his vehicle handle; an entity that is no vehicle answers none.
TEST_F(VehicleSeats, EachVehicleIsItsOwnClientVehicle)
{
	EveryKind kinds;
	const CHandleBase saved = player->m_hVehicle;
	for (const EveryKind::Row& row : kinds.Rows())
	{
		EXPECT_EQ(row.entity->GetClientVehicle(), row.vehicle) << row.what;
		player->m_hVehicle = row.entity->GetRefEHandle();
		EXPECT_EQ(player->GetVehicle(), row.vehicle) << row.what;
		if (!row.vehicle)
			continue;
		// Every seat brings the near plane in to 6 but the pod, which leaves both planes alone.
		float nearPlane = 7.0f, farPlane = 9.0f;
		row.vehicle->GetClipPlanes(nearPlane, farPlane);
		EXPECT_EQ(nearPlane, row.entity == kinds.pod.seat ? 7.0f : 6.0f) << row.what;
		EXPECT_EQ(farPlane, 9.0f) << row.what;
	}
	player->m_hVehicle.Term();
	EXPECT_EQ(player->GetVehicle(), nullptr) << "no vehicle";
	player->m_hVehicle = saved;
}

// An update stamps an entity's animation time with the packet's time stamp, for
// the table to overwrite when the packet carries it; a vehicle's keeps the time
// the server last sent, even moving as a physics object (which would take the
// stamp from an animating entity).
// The driveable's own history map holds the crosshair's and chains to its base's, which does not.
TEST_F(VehicleSeats, TheDriveablesOwnMapHoldsTheCrosshairsHistory)
{
	Loose<C_PropVehicleDriveable> vehicle;
	InterpVarMap* own = vehicle->GetVarMapping();
	InterpVarMap* base = vehicle->C_BaseAnimating::GetVarMapping();
	ASSERT_NE(own, base);
	EXPECT_EQ(own->m_pBaseClassVarMapping, base);
	auto holds = [&](InterpVarMap* map) {
		for (int i = 0; i < map->m_Entries.Count(); ++i)
			if (map->m_Entries[i].data == &vehicle->m_vecGunCrosshair)
				return true;
		return false;
	};
	EXPECT_TRUE(holds(own));
	EXPECT_FALSE(holds(base));
}

TEST_F(VehicleSeats, AnUpdateLeavesAVehiclesAnimationTimeTheNetworkedOne)
{
	const float stamp = engine->GetLastTimeStamp();
	constexpr float kNetworked = 0.125f;
	ASSERT_NE(stamp, kNetworked);
	EveryKind kinds;
	for (const EveryKind::Row& row : kinds.Rows())
	{
		row.entity->SetMoveType(MOVETYPE_VPHYSICS);
		row.entity->SetAnimTime(kNetworked);
		row.entity->PreDataUpdate(UPDATE_KIND_CHANGED);
		row.entity->PostDataUpdate(UPDATE_KIND_CHANGED);
		EXPECT_EQ(row.entity->GetAnimTime(), row.vehicle ? kNetworked : stamp) << row.what;
	}
}

// A driven vehicle thinks every frame (its shadow follows it); once the driver has gone it
// leaves the think list.
TEST_F(VehicleSeats, ADrivenVehicleThinksUntilItsDriverLeaves)
{
	Loose<C_PropVehicleDriveable> car;
	car->OnPreDataChanged(UPDATE_KIND_CHANGED);
	car->m_hPlayer = player->GetRefEHandle();
	car->OnDataChanged(UPDATE_KIND_CHANGED);
	ASSERT_NE(car->GetThinkHandle(), INVALID_THINK_HANDLE);
	EXPECT_EQ(ClientThinkList()->NextThinkTime(car->GetThinkHandle()), CLIENT_THINK_ALWAYS);
	car->OnPreDataChanged(UPDATE_KIND_CHANGED);
	car->m_hPlayer.Term();
	car->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(car->GetThinkHandle(), INVALID_THINK_HANDLE);
}

// A game saved in any seat keeps the seat's enter/exit blend: each writes its view record with
// its own fields and reads it back into a fresh seat of its kind.
template <class T> void ExpectSeatKeepsItsBlend(const char* className)
{
	Loose<T> saved, restored;
	ASSERT_NE(saved->GetDataDescMap(), nullptr);
	EXPECT_STREQ(saved->GetDataDescMap()->dataClassName, className);
	ViewSmoothingData_t& data = saved->m_ViewSmoothingData;
	data.bRunningEnterExit = true;
	data.bWasRunningAnim = true;
	data.flAnimTimeElapsed = 0.25f;
	data.flEnterExitDuration = 1.5f;
	data.vecAnglesSaved = QAngle(10, 20, 30);
	data.vecOriginSaved = Vector(1, 2, 3);
	CTestSaveRecord record(64 * 1024);
	{
		CSave save(record.Get());
		ASSERT_TRUE(saved->Save(save)) << className;
	}
	record.RewindForReading();
	CRestore restore(record.Get());
	ASSERT_TRUE(restored->Restore(restore)) << className;
	const ViewSmoothingData_t& back = restored->m_ViewSmoothingData;
	EXPECT_TRUE(back.bRunningEnterExit) << className;
	EXPECT_TRUE(back.bWasRunningAnim) << className;
	EXPECT_EQ(back.flAnimTimeElapsed, 0.25f) << className;
	EXPECT_EQ(back.flEnterExitDuration, 1.5f) << className;
	EXPECT_EQ(back.vecAnglesSaved, QAngle(10, 20, 30)) << className;
	EXPECT_EQ(back.vecOriginSaved, Vector(1, 2, 3)) << className;
}

TEST_F(VehicleSeats, EverySeatSavesItsViewBlend)
{
	ExpectSeatKeepsItsBlend<C_PropVehicleDriveable>("C_PropVehicleDriveable");
	ExpectSeatKeepsItsBlend<C_PropCannon>("C_PropCannon");
	ExpectSeatKeepsItsBlend<C_PropCrane>("C_PropCrane");
	ExpectSeatKeepsItsBlend<C_PropVehiclePrisonerPod>("C_PropVehiclePrisonerPod");
}

// The crane's cab: while driven the shadows fall straight down, and leaving
// puts the old direction back. The cannon and the crane reach 660 units higher
// than their bodies.
TEST_F(VehicleSeats, CraneShadowDirectionAndTallBounds)
{
	Loose<C_PropCrane> crane;
	const Vector sun(0.5f, 0.0f, -0.866f);
	ClientShadowMgr()->SetShadowDirection(sun);

	crane->PreDataUpdate(UPDATE_KIND_CHANGED);
	crane->m_hPlayer = player->GetRefEHandle();
	crane->PostDataUpdate(UPDATE_KIND_CHANGED);
	ExpectNear(ClientShadowMgr()->GetShadowDirection(), Vector(0, 0, -1), 1e-5f, "driven");

	crane->PreDataUpdate(UPDATE_KIND_CHANGED);
	crane->m_hPlayer.Term();
	crane->PostDataUpdate(UPDATE_KIND_CHANGED);
	ExpectNear(ClientShadowMgr()->GetShadowDirection(), sun, 1e-4f, "restored (the manager keeps it normalised)");

	Loose<C_PropCannon> cannon;
	Vector mins, maxs, baseMins, baseMaxs;
	for (C_BaseAnimating* tall : {static_cast<C_BaseAnimating*>(cannon.seat), static_cast<C_BaseAnimating*>(crane.seat)})
	{
		tall->GetRenderBounds(mins, maxs);
		tall->C_BaseAnimating::GetRenderBounds(baseMins, baseMaxs);
		EXPECT_EQ(maxs.y, baseMaxs.y + 660.0f);
		EXPECT_EQ(mins, baseMins);
	}
}
