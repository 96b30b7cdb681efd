// The dog that plays fetch: which prop it picks, how the map's inputs steer it,
// the throw (spin, drag, target, catch window), the catch at the hand, the list
// of props it cannot reach, and a whole fetch, throw and catch with a player
// who throws the prop back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_dog.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/weapons/carry_test_util.h"
#include "server/weapons/player_pickup_controller.h"
#include "server/world/toss.h"
#include "shared/physics/physics_flags.h"

namespace
{
constexpr const char* kCrate = "models/props/crate.mdl";

class DogTest : public CarryTest
{
protected:
	void SetUp() override
	{
		CarryTest::SetUp();
		RunUntilNodeGraphReady(ClientsTestHost());
		// The player stays out of the search's way unless a test moves him.
		player->SetAbsOrigin(Vector(-600, -600, 0));
		// A single-player game: the dog throws to the local player and measures the pull from him.
		slots = g_engineGlobals->maxClients;
		g_engineGlobals->maxClients = 1;
	}
	void TearDown() override
	{
		player->ForceDropOfCarriedPhysObjects(nullptr);
		for (const EHANDLE& handle : spawned)
			if (CBaseEntity* entity = handle.Get())
				UTIL_Remove(entity);
		RunTicks(1);
		g_engineGlobals->maxClients = slots;
		CarryTest::TearDown();
	}
	CNPC_Dog* Dog(const Vector& origin = Vector(0, 0, 0), float yaw = 0.0f, const char* name = "rex")
	{
		qv::LogCapture latePrecache;
		auto* dog = dynamic_cast<CNPC_Dog*>(CreateEntityByName("npc_dog"));
		EXPECT_NE(dog, nullptr);
		if (!dog)
			return nullptr;
		dog->KeyValue("targetname", name);
		dog->SetAbsOrigin(origin);
		dog->SetAbsAngles(QAngle(0, yaw, 0));
		DispatchSpawn(dog);
		dog->Activate();
		spawned.push_back(EHANDLE(dog));
		return dog;
	}
	CPhysicsProp* Prop(const Vector& origin, const char* name = nullptr)
	{
		CPhysicsProp* prop = SpawnProp(kCrate, origin);
		EXPECT_NE(prop, nullptr);
		if (prop && name)
			prop->KeyValue("targetname", name);
		spawned.push_back(EHANDLE(prop));
		return prop;
	}
	static void Fire(CBaseEntity* target, const char* input, const char* value = "", CBaseEntity* caller = nullptr)
	{
		variant_t argument;
		argument.SetString(MAKE_STRING(value));
		target->AcceptInput(input, caller, caller, argument, 0);
	}
	static IPhysicsObject* Physics(CBaseEntity* prop) { return prop->VPhysicsGetObject(); }

	std::vector<EHANDLE> spawned;
	int slots = 1;
};

// --- the search --------------------------------------------------------------------------------------------------

TEST_F(DogTest, TheSearchTakesTheNearestSuitablePropAndSkipsTheOnesItMustNot)
{
	enum Change
	{
		NONE,
		MASS_250,
		MASS_251,
		ABOVE_EYES,
		PLAYER_HELD,
		DEBRIS,
		INTERACTIVE_DEBRIS,
		UNREACHABLE,
		FROZEN,
		HIDDEN,
	};
	const struct
	{
		const char* what;
		Change change;
		bool nearChosen;
	} cases[] = {
		{"a plain prop", NONE, true},
		{"mass exactly 250", MASS_250, true},
		{"mass 251", MASS_251, false},
		{"centre above the eyes", ABOVE_EYES, false},
		{"held by the player", PLAYER_HELD, false},
		{"collision group 1", DEBRIS, false},
		{"collision group 3", INTERACTIVE_DEBRIS, false},
		{"marked unreachable", UNREACHABLE, false},
		{"frozen in place", FROZEN, false},
		{"behind a wall", HIDDEN, false},
	};
	CNPC_Dog* dog = Dog();
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		CPhysicsProp* near = Prop(Vector(150, 0, 0));
		CPhysicsProp* far = Prop(Vector(0, 300, 0));
		switch (c.change)
		{
		case MASS_250:
			Physics(near)->SetMass(250.0f);
			break;
		case MASS_251:
			Physics(near)->SetMass(251.0f);
			break;
		case ABOVE_EYES:
			near->SetAbsOrigin(Vector(150, 0, 60));
			Physics(near)->SetPosition(Vector(150, 0, 60), QAngle(0, 0, 0), true);
			Physics(near)->EnableMotion(true);
			break;
		case PLAYER_HELD:
			Physics(near)->SetGameFlags(Physics(near)->GetGameFlags() | PHYSF_PLAYER_HELD);
			break;
		case DEBRIS:
			near->SetCollisionGroup(1);
			break;
		case INTERACTIVE_DEBRIS:
			near->SetCollisionGroup(3);
			break;
		case UNREACHABLE:
			dog->AddUnreachableObject(near);
			break;
		case FROZEN:
			Physics(near)->EnableMotion(false);
			break;
		case HIDDEN:
			AddWall(Vector(100, -40, 0), Vector(110, 40, 100));
			break;
		case NONE:
			break;
		}
		EXPECT_TRUE(dog->FindPhysicsObject(nullptr));
		EXPECT_EQ(dog->GetPhysicsEnt(), c.nearChosen ? near : far);
		EXPECT_FALSE(dog->m_bHasObject);
		UTIL_Remove(near);
		UTIL_Remove(far);
		RunTicks(1);
		if (c.change == HIDDEN)
		{
			ClientsTestHost().EngineTrace().ClearWorld();
			AddWall(Vector(-3000, -3000, -16), Vector(3000, 3000, 0));
		}
	}
}

TEST_F(DogTest, EqualManhattanDistancesGoToTheFirstPropInTheEntityList)
{
	CNPC_Dog* dog = Dog();
	// |dx| + |dy| is 200 for both, though the second is nearer in a straight line.
	CPhysicsProp* first = Prop(Vector(200, 0, 0));
	CPhysicsProp* second = Prop(Vector(100, 100, 0));
	dog->FindPhysicsObject(nullptr);
	EXPECT_EQ(dog->GetPhysicsEnt(), first);
	dog->FindPhysicsObject(nullptr, first);
	EXPECT_EQ(dog->GetPhysicsEnt(), second) << "the excluded prop is passed over";

	// "dog_debug" boxes the chosen prop in magenta for three seconds.
	std::vector<std::string>& overlays = ClientsTestHost().DebugOverlay().m_log;
	const auto boxes = [&overlays]
	{ return std::count_if(overlays.begin(), overlays.end(), [](const std::string& line)
						   { return line.rfind("box ", 0) == 0 && line.find("rgba 255 0 255 1 3") != std::string::npos; }); };
	overlays.clear();
	dog->FindPhysicsObject(nullptr);
	EXPECT_EQ(boxes(), 0);
	ConVarValue debug("dog_debug", "1");
	dog->FindPhysicsObject(nullptr);
	EXPECT_EQ(boxes(), 1);
}

TEST_F(DogTest, ANameChoosesThatEntityOrNothing)
{
	CNPC_Dog* dog = Dog();
	CPhysicsProp* ball = Prop(Vector(300, 0, 0), "ball");
	CPhysicsProp* nearer = Prop(Vector(100, 0, 0));
	EXPECT_TRUE(dog->FindPhysicsObject("ball"));
	EXPECT_EQ(dog->GetPhysicsEnt(), ball);
	EXPECT_FALSE(dog->FindPhysicsObject("nothing_by_this_name"));
	EXPECT_EQ(dog->GetPhysicsEnt(), nullptr) << "no search by class after a name that matches nothing";

	// A named prop the dog cannot reach: the class search starts after it in the entity list.
	dog->AddUnreachableObject(ball);
	EXPECT_TRUE(dog->FindPhysicsObject("ball"));
	EXPECT_EQ(dog->GetPhysicsEnt(), nearer);
	CPhysicsProp* before = nearer;
	UTIL_Remove(ball);
	RunTicks(1);
	CPhysicsProp* ball2 = Prop(Vector(900, 0, 0), "ball2");
	dog->AddUnreachableObject(ball2);
	EXPECT_FALSE(dog->FindPhysicsObject("ball2")) << "nothing comes after the last prop";
	EXPECT_NE(dog->GetPhysicsEnt(), before);
}

TEST_F(DogTest, AnUnreachablePropIsListedOnceAndForGood)
{
	CNPC_Dog* dog = Dog();
	CPhysicsProp* kept = Prop(Vector(100, 0, 0));
	dog->AddUnreachableObject(kept);
	for (int i = 0; i < 5; ++i)
	{
		CPhysicsProp* gone = Prop(Vector(200, 50.0f * i, 0));
		dog->AddUnreachableObject(gone);
		dog->AddUnreachableObject(gone);
		UTIL_Remove(gone);
		RunTicks(1);
	}
	CPhysicsProp* last = Prop(Vector(300, 0, 0));
	dog->AddUnreachableObject(last);
	ASSERT_EQ(dog->m_hUnreachableObjects.Count(), 7) << "each once, the removed ones too: the list is never cleared";
	EXPECT_EQ(dog->m_hUnreachableObjects[0].Get(), kept);
	EXPECT_EQ(dog->m_hUnreachableObjects[6].Get(), last);
	EXPECT_FALSE(dog->FindPhysicsObject(nullptr)) << "a live unreachable prop is never chosen again";
}

// A prop the player picks up while the dog runs to it fails the wait, yet in
// the same think the dog still goes after it; completing the task afterwards
// leaves it failed.
TEST_F(DogTest, APropThePlayerPicksUpFailsTheWaitThoughTheDogKeepsAfterIt)
{
	CNPC_Dog* dog = Dog();
	RunTicks(2);
	const struct
	{
		Vector dogAt;
		bool goal;
	} cases[] = {{Vector(-300, 0, 0), true}, {Vector(104, 0, 0), false}};
	for (const auto& c : cases)
	{
		CPhysicsProp* prop = Prop(Vector(200, 0, 0));
		RunTicks(1);
		dog->SetAbsOrigin(c.dogAt);
		dog->m_hPhysicsEnt = prop;
		IPhysicsObject* physics = Physics(prop);
		physics->SetGameFlags(physics->GetGameFlags() | PHYSF_PLAYER_HELD);
		physics->Wake();
		ASSERT_TRUE(dog->SetSchedule(CNPC_Dog::SCHED_DOG_FIND_OBJECT));
		dog->GetNavigator()->ClearGoal();
		dog->ClearCondition(COND_TASK_FAILED);
		const ScheduleTask wait = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
		dog->RunTask(&wait);
		EXPECT_TRUE(dog->HasCondition(COND_TASK_FAILED)) << c.dogAt.x;
		EXPECT_EQ(dog->GetNavigator()->IsGoalActive(), c.goal) << "the dog still sets out after the prop";
		EXPECT_FALSE(dog->TaskIsComplete()) << "a completion after the failure leaves the task failed";
		physics->SetGameFlags(physics->GetGameFlags() & ~PHYSF_PLAYER_HELD);
	}
}

TEST_F(DogTest, APropWithNoRouteToItIsMarkedUnreachableAndTheNextOneIsChosen)
{
	CNPC_Dog* dog = Dog();
	// The named crate stands in a closed cage; another lies in the open behind the dog.
	CPhysicsProp* caged = Prop(Vector(300, 0, 0), "caged");
	CPhysicsProp* open = Prop(Vector(-250, 0, 0));
	AddWall(Vector(180, -120, 0), Vector(190, 120, 200));
	AddWall(Vector(410, -120, 0), Vector(420, 120, 200));
	AddWall(Vector(180, -130, 0), Vector(420, -120, 200));
	AddWall(Vector(180, 120, 0), Vector(420, 130, 200));
	Fire(dog, "StartCatchThrowBehavior", "caged");
	ASSERT_EQ(dog->GetPhysicsEnt(), caged) << "a name needs no sight";

	const ScheduleTask route = {CNPC_Dog::TASK_DOG_GET_PATH_TO_PHYSOBJ, 0.0f};
	dog->StartTask(&route);
	EXPECT_FALSE(dog->TaskIsComplete());
	ASSERT_EQ(dog->m_hUnreachableObjects.Count(), 1);
	EXPECT_EQ(dog->m_hUnreachableObjects[0].Get(), caged);
	EXPECT_EQ(dog->GetPhysicsEnt(), open);
	EXPECT_NEAR(dog->m_flNextSwat, Now() + 0.1f, 1e-4f);
	EXPECT_NEAR(dog->m_flTimeToCatch, Now() + 0.1f, 1e-4f);

	// The next think routes to the open one; the caged one is never taken again, even by its name.
	dog->RunTask(&route);
	EXPECT_TRUE(dog->TaskIsComplete());
	EXPECT_EQ(dog->GetPhysicsEnt(), open);
	EXPECT_TRUE(dog->GetNavigator()->IsGoalSet());
	dog->FindPhysicsObject("caged");
	EXPECT_EQ(dog->GetPhysicsEnt(), open);
}

// --- inputs ------------------------------------------------------------------------------------------------------

TEST_F(DogTest, ItLikesOnlyTheRollerminesMarkedAsItsFriends)
{
	CNPC_Dog* dog = Dog();
	ASSERT_NE(dog, nullptr);
	for (const char* flags : {"65536", "0"})
	{
		qv::LogCapture latePrecache;
		CBaseEntity* mine = CreateEntityByName("npc_rollermine");
		ASSERT_NE(mine, nullptr);
		mine->KeyValue("spawnflags", flags);
		mine->SetAbsOrigin(Vector(200, 0, 16));
		DispatchSpawn(mine);
		spawned.push_back(EHANDLE(mine));
		EXPECT_EQ(dog->GetRelationshipDisposition(mine) == D_LI, std::string(flags) != "0") << flags;
	}
}

TEST_F(DogTest, InputsSetTheModesThePropAndTheThrow)
{
	CNPC_Dog* dog = Dog();
	CPhysicsProp* crate = Prop(Vector(150, 0, 0), "crate");
	CPhysicsProp* other = Prop(Vector(-150, 0, 0), "other");

	Fire(dog, "StartCatchThrowBehavior", "");
	EXPECT_TRUE(dog->m_bDoCatchThrowBehavior);
	EXPECT_EQ(dog->m_sObjectName, STRING_NONE);
	EXPECT_EQ(dog->GetPhysicsEnt(), crate) << "any prop when no name is given";

	// The player lifting another prop changes nothing while the dog plays with any prop...
	Fire(dog, "PlayerPickupObject", "", other);
	EXPECT_EQ(dog->GetPhysicsEnt(), crate);
	// ...but does when it plays with a named one,
	Fire(dog, "StartCatchThrowBehavior", "crate");
	EXPECT_STREQ(STRING(dog->m_sObjectName), "crate");
	Fire(dog, "PlayerPickupObject", "", other);
	EXPECT_EQ(dog->GetPhysicsEnt(), other);
	EXPECT_TRUE(dog->m_bDoCatchThrowBehavior);

	// and in wait-and-catch mode, where the modes are exclusive.
	Fire(dog, "StartWaitAndCatch");
	EXPECT_TRUE(dog->m_bDoWaitforObjectBehavior);
	EXPECT_FALSE(dog->m_bDoCatchThrowBehavior);
	EXPECT_EQ(dog->GetPhysicsEnt(), nullptr);
	Fire(dog, "PlayerPickupObject", "", crate);
	EXPECT_EQ(dog->GetPhysicsEnt(), crate);
	EXPECT_TRUE(dog->m_bDoWaitforObjectBehavior);
	Fire(dog, "StopWaitAndCatch");
	EXPECT_FALSE(dog->m_bDoWaitforObjectBehavior);
	EXPECT_EQ(dog->GetPhysicsEnt(), nullptr);
	Fire(dog, "PlayerPickupObject", "", crate);
	EXPECT_EQ(dog->GetPhysicsEnt(), nullptr) << "outside the modes the input does nothing";

	Fire(dog, "SetPickupTarget", "other");
	EXPECT_EQ(dog->GetPhysicsEnt(), other);
	Fire(dog, "StopCatchThrowBehavior");
	EXPECT_EQ(dog->GetPhysicsEnt(), nullptr);
	EXPECT_EQ(dog->m_sObjectName, STRING_NONE);

	const struct
	{
		const char* value;
		float arc;
	} arcs[] = {{"0.5", 0.5f}, {"2", 2.0f}, {"high", 0.0f}};
	for (const auto& a : arcs)
	{
		Fire(dog, "SetThrowArcModifier", a.value);
		EXPECT_FLOAT_EQ(dog->m_flThrowArcModifier, a.arc) << a.value;
	}
	Fire(dog, "SetThrowTarget", "crate");
	EXPECT_EQ(dog->m_hThrowTarget.Get(), crate);
	Fire(dog, "SetThrowTarget", "nobody");
	EXPECT_EQ(dog->m_hThrowTarget.Get(), nullptr);
}

// --- the throw -----------------------------------------------------------------------------------------------------

class DogThrowTest : public DogTest
{
protected:
	// A dog at the origin facing +x that holds a crate in its hand.
	CPhysicsProp* DogHolding(CNPC_Dog** outDog)
	{
		CNPC_Dog* dog = Dog();
		CPhysicsProp* crate = Prop(Vector(60, 0, 0), "crate");
		dog->FindPhysicsObject("crate");
		dog->PickupObject("");
		*outDog = dog;
		return crate;
	}
};

TEST_F(DogThrowTest, AThrowSpinsTheSameEveryTimeAndAddsBackTheDragOfItsFlight)
{
	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = DogHolding(&dog);
	ASSERT_TRUE(dog->m_bHasObject);
	EXPECT_EQ(crate->GetMoveParent(), dog);
	EXPECT_EQ(crate->GetMoveType(), MOVETYPE_NONE);

	CBaseEntity* target = SpawnEntity("info_target", Vector(600, 0, 0));
	spawned.push_back(EHANDLE(target));
	dog->m_hThrowTarget = target;
	const float mass = Physics(crate)->GetMass();
	Vector hand;
	QAngle handAngles;
	dog->GetAttachment(dog->m_iPhysGunAttachment, hand, handAngles);
	enginerandom->SetSeed(9142);
	dog->ThrowObject("");
	EXPECT_FALSE(dog->m_bHasObject);
	EXPECT_EQ(crate->GetMoveParent(), nullptr);
	EXPECT_EQ(crate->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_EQ(crate->GetOwnerEntity(), dog);

	Vector velocity, spin;
	Physics(crate)->GetVelocity(&velocity, &spin);
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(spin[axis], -250.0f / mass, 1e-3f) << axis;

	// The toss solver's answer for the same random draw, lengthened by k * k / (1000 / speed) along itself. The
	// spin's range has no width but still takes its three draws first.
	enginerandom->SetSeed(9142);
	for (int axis = 0; axis < 3; ++axis)
		enginerandom->RandomFloat(-250.0f, -250.0f);
	const Vector toss = ComputeTossVelocity(dog, hand, target->GetAbsOrigin(), 1.0f, 1.0f, true);
	ASSERT_GT(toss.Length(), 0.0f);
	const Vector direction = toss / toss.Length();
	const float drag = Physics(crate)->CalculateLinearDrag(direction);
	EXPECT_GT(drag, 0.0f) << "the crate meets the air";
	const Vector expected = toss + direction * (drag * drag * toss.Length() / 1000.0f);
	EXPECT_LT((velocity - expected).Length(), 0.01f);
	EXPECT_NEAR(dog->m_flTimeToPull - Now(), 1000.0f / velocity.Length(), 1e-3f);
	EXPECT_NEAR(dog->m_flTimeToCatch - Now(), 7.0f, 1e-3f) << "dog_max_wait_time";
}

TEST_F(DogThrowTest, WithSeveralPlayerSlotsTheThrowOnlyLetsGoButStillTellsTheMap)
{
	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = DogHolding(&dog);
	dog->KeyValue("OnDogThrow", "!self,FireUser1,,0,-1");
	const Vector still(0, 0, 0);
	Physics(crate)->SetVelocity(&still, &still);
	g_engineGlobals->maxClients = 2;
	DeveloperLevel developer(2);
	qv::LogCapture log;
	dog->ThrowObject("");
	EXPECT_FALSE(dog->IsPlayerWatching()) << "nobody to wait for";
	g_engineGlobals->maxClients = 1;
	Vector velocity, spin;
	Physics(crate)->GetVelocity(&velocity, &spin);
	EXPECT_EQ(velocity, still);
	EXPECT_EQ(dog->m_flTimeToCatch, 0.0f) << "no catch window";
	EXPECT_EQ(dog->m_hThrowTarget.Get(), nullptr);
	EXPECT_FALSE(dog->m_bHasObject);
	EXPECT_NE(log.Text().find("output: (npc_dog,rex) -> (!self,FireUser1)"), std::string::npos) << log.Text();
}

// --- pulling and catching ---------------------------------------------------------------------------------------

class DogCatchTest : public DogTest
{
protected:
	// A dog at the origin facing +x playing catch with a crate whose centre is at the hand plus offset; the
	// window is open and the pull allowed.
	CPhysicsProp* Waiting(CNPC_Dog** outDog, const Vector& offset)
	{
		CNPC_Dog* dog = Dog();
		const Vector centre = Hand(dog) + offset;
		CPhysicsProp* crate = Prop(centre - Vector(0, 0, 16));
		EXPECT_LT((crate->WorldSpaceCenter() - centre).Length(), 0.01f);
		Physics(crate)->Wake();
		dog->m_bDoCatchThrowBehavior = true;
		dog->m_hPhysicsEnt = crate;
		dog->m_flTimeToCatch = Now() + 5.0f;
		dog->m_flTimeToPull = 0.0f;
		*outDog = dog;
		return crate;
	}
	static Vector Hand(CNPC_Dog* dog)
	{
		Vector hand;
		QAngle angles;
		dog->GetAttachment(dog->m_iPhysGunAttachment, hand, angles);
		return hand;
	}
	static void Run(CNPC_Dog* dog, int task)
	{
		const ScheduleTask t = {task, 0.0f};
		dog->RunTask(&t);
	}
};

TEST_F(DogCatchTest, APropWithinFortyEightUnitsOfTheHandIsTakenOrCaught)
{
	const struct
	{
		float distance;
		bool reached;
	} cases[] = {{30.0f, true}, {48.0f, true}, {48.5f, false}, {120.0f, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.distance);
		for (const int task : {CNPC_Dog::TASK_DOG_PICKUP_ITEM, CNPC_Dog::TASK_DOG_WAIT_FOR_OBJECT})
		{
			CNPC_Dog* dog = nullptr;
			CPhysicsProp* crate = Waiting(&dog, Vector(c.distance, 0, 0));
			dog->KeyValue("OnDogPickup", "!self,FireUser1,,0,-1");
			dog->KeyValue("OnDogCatch", "!self,FireUser2,,0,-1");
			const Vector drift(0, 30, 0);
			Physics(crate)->SetVelocity(&drift, &drift);
			DeveloperLevel developer(2);
			qv::LogCapture log;
			Run(dog, task);
			EXPECT_EQ(dog->m_bHasObject, c.reached) << task;
			EXPECT_EQ(dog->TaskIsComplete(), c.reached) << task;
			const bool pickup = task == CNPC_Dog::TASK_DOG_PICKUP_ITEM;
			EXPECT_EQ(log.Contains("(npc_dog,rex) -> (!self,FireUser1)"), pickup && c.reached) << task;
			EXPECT_EQ(log.Contains("(npc_dog,rex) -> (!self,FireUser2)"), !pickup && c.reached) << task;
			Vector velocity;
			Physics(crate)->GetVelocity(&velocity, nullptr);
			if (c.reached && !pickup)
			{
				EXPECT_EQ(velocity, Vector(0, 0, 0)) << "a caught prop stops dead";
			}
			if (!c.reached && pickup)
			{
				// Slowed to a tenth, then drawn four times its distance a second toward the hand.
				const Vector expected = drift * 0.1f + (Hand(dog) - crate->WorldSpaceCenter()) * 4.0f;
				EXPECT_LT((velocity - expected).Length(), 0.01f);
			}
			UTIL_Remove(crate);
			UTIL_Remove(dog);
			RunTicks(1);
		}
	}
}

TEST_F(DogCatchTest, AtTwoHundredUnitsTheDogBothPullsAndRunsToMeetTheProp)
{
	const struct
	{
		float distance;
		bool pulls, intercepts;
	} cases[] = {{199.0f, true, false}, {200.0f, true, true}, {201.0f, false, true}, {401.0f, false, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.distance);
		CNPC_Dog* dog = nullptr;
		CPhysicsProp* crate = Waiting(&dog, Vector(c.distance, 0, 0));
		const Vector sideways(0, 100, 0);
		Physics(crate)->SetVelocity(&sideways, nullptr);
		dog->GetNavigator()->ClearGoal();
		Run(dog, CNPC_Dog::TASK_DOG_WAIT_FOR_OBJECT);
		Vector velocity;
		Physics(crate)->GetVelocity(&velocity, nullptr);
		EXPECT_EQ(velocity != sideways, c.pulls);
		if (c.pulls)
		{
			EXPECT_NEAR(velocity.x, -2.0f * c.distance, 0.5f);
		}
		EXPECT_EQ(dog->GetNavigator()->IsGoalSet(), c.intercepts);
		EXPECT_FALSE(dog->m_bHasObject);
		UTIL_Remove(crate);
		UTIL_Remove(dog);
		RunTicks(1);
	}
}

TEST_F(DogCatchTest, ThePullWaitsForThePropToBeNearerTheHandThanHalfItsWayFromThePlayerAndNeverTakesItFromHim)
{
	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = Waiting(&dog, Vector(150, 0, 0));
	const Vector flying(0, 100, 0);
	const auto pulled = [&]
	{
		Physics(crate)->SetVelocity(&flying, nullptr);
		Run(dog, CNPC_Dog::TASK_DOG_WAIT_FOR_OBJECT);
		Vector velocity;
		Physics(crate)->GetVelocity(&velocity, nullptr);
		return velocity != flying;
	};
	player->SetAbsOrigin(crate->WorldSpaceCenter() + Vector(250, 0, 0));
	EXPECT_FALSE(pulled()) << "not yet less than half as far from the hand as from the player";
	player->SetAbsOrigin(crate->WorldSpaceCenter() + Vector(350, 0, 0));
	EXPECT_TRUE(pulled());
	dog->m_flTimeToPull = Now() + 1.0f;
	EXPECT_FALSE(pulled()) << "still in flight";
	dog->m_flTimeToPull = 0.0f;
	Physics(crate)->SetGameFlags(Physics(crate)->GetGameFlags() | PHYSF_PLAYER_HELD);
	EXPECT_FALSE(pulled()) << "held by the player";
}

TEST_F(DogCatchTest, TheWindowEndsTheWaitAndAZeroWaitTimeClosesItAtTheNextThink)
{
	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = Waiting(&dog, Vector(150, 0, 0));
	dog->m_flTimeToCatch = Now() - 0.01f;
	Run(dog, CNPC_Dog::TASK_DOG_WAIT_FOR_OBJECT);
	EXPECT_STREQ(dog->ScheduleState().taskFailureText, "Done waiting!");
	EXPECT_EQ(dog->m_flTimeToCatch, 0.0f);
	EXPECT_EQ(crate->GetOwnerEntity(), nullptr);

	// Waiting for the prop the player lifted, the dog waits as long as it takes.
	Fire(dog, "StartWaitAndCatch");
	Fire(dog, "PlayerPickupObject", "", crate);
	ASSERT_EQ(dog->GetPhysicsEnt(), crate);
	EXPECT_EQ(dog->SelectSchedule(), CNPC_Dog::SCHED_DOG_CATCH_OBJECT);
	dog->ClearCondition(COND_TASK_FAILED);
	Run(dog, CNPC_Dog::TASK_DOG_WAIT_FOR_OBJECT);
	EXPECT_FALSE(dog->HasCondition(COND_TASK_FAILED)) << dog->ScheduleState().taskFailureText;
	Fire(dog, "StopWaitAndCatch");

	// A fresh throw with no time to wait: nothing is left of the window after one think.
	ConVarValue noWait("dog_max_wait_time", "0");
	dog->m_hPhysicsEnt = crate;
	dog->PickupObject("");
	dog->ThrowObject("");
	EXPECT_EQ(dog->m_flTimeToCatch, Now());
	const float thrown = Now();
	while (Now() < thrown + 0.3f && dog->m_flTimeToCatch != 0.0f)
		RunTicks(1);
	EXPECT_EQ(dog->m_flTimeToCatch, 0.0f);
	EXPECT_FALSE(dog->IsCurSchedule(CNPC_Dog::SCHED_DOG_CATCH_OBJECT));
}

// --- a whole game of fetch under the host --------------------------------------------------------------------------

class DogFetchTest : public DogTest
{
protected:
	void SetUp() override
	{
		DogTest::SetUp();
		noThinkLimits = std::make_unique<ConVarValue>("ai_use_frame_think_limits", "0");
		// Where the throws land does not depend on what the tests before drew from the random stream.
		enginerandom->SetSeed(9142);
		RunPastTheStart();
		// The player stands west of the dog looking east at it; the crate lies east of the dog.
		EyeAt(Vector(-300, 0, 64), QAngle(0, 0, 0));
		dog = Dog(Vector(0, 0, 0), 180.0f);
		crate = Prop(Vector(220, 0, 0), "crate");
		// Light enough for the player's throw to carry it back to the dog.
		Physics(crate)->SetMass(5.0f);
		dog->KeyValue("OnDogPickup", "!self,FireUser1,,0,-1");
		dog->KeyValue("OnDogThrow", "!self,FireUser2,,0,-1");
		dog->KeyValue("OnDogCatch", "!self,FireUser3,,0,-1");
	}
	// Runs ticks until the test holds or the time is up; true when it held.
	template <class Test> bool RunUntil(Test test, float seconds)
	{
		const float end = Now() + seconds;
		while (Now() < end)
		{
			RunTicks(1);
			if (test())
				return true;
		}
		return false;
	}
	// Runs until the thrown crate has come down and lies still, or nearly, on the floor or on the player.
	bool RunUntilLanded(float seconds)
	{
		return RunUntil(
			[&]
			{
				Vector velocity;
				Physics(crate)->GetVelocity(&velocity, nullptr);
				return crate->GetMoveParent() == nullptr && crate->WorldSpaceCenter().z < 120.0f &&
					   velocity.Length() < 20.0f;
			},
			seconds);
	}
	// Runs until the dog's output (FireUser1 pickup, 2 throw, 3 catch) shows in the log.
	bool RunUntilOutput(qv::LogCapture& log, int user, float seconds)
	{
		const std::string line = "(npc_dog,rex) -> (!self,FireUser" + std::to_string(user) + ")";
		const size_t from = log.Text().size();
		return RunUntil([&] { return log.Text().find(line, from) != std::string::npos; }, seconds);
	}
	// The player steps up to 250 units from the dog's hand, lifts the crate wherever it lies and throws it at
	// the dog.
	void ThrowBack()
	{
		Vector hand;
		QAngle angles;
		dog->GetAttachment(dog->m_iPhysGunAttachment, hand, angles);
		EyeAt(Vector(hand.x - 250.0f, hand.y, 64), QAngle(0, 0, 0));
		// Wherever it came down, he brings it to his feet first.
		const Vector atFeet(hand.x - 200.0f, hand.y, 0.0f);
		Physics(crate)->SetPosition(atFeet, QAngle(0, 0, 0), true);
		UTIL_SetOrigin(crate, atFeet);
		PlayerPickupObject(player, crate);
		auto* carry = dynamic_cast<CPlayerPickupController*>(player->m_hUseEntity.Get());
		ASSERT_NE(carry, nullptr);
		RunTicks(30);
		player->m_nButtons = 0x1; // attack: throw
		carry->Use(player, player, USEMODE_SET, 2.0f);
		player->m_nButtons = 0;
	}

	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = nullptr;
	std::unique_ptr<ConVarValue> noThinkLimits;
};

TEST_F(DogFetchTest, TheDogFetchesThrowsToThePlayerAndCatchesWhatHeThrowsBack)
{
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(dog, "StartCatchThrowBehavior", "");
	EXPECT_EQ(dog->GetPhysicsEnt(), crate);

	ASSERT_TRUE(RunUntilOutput(log, 1, 10.0f)) << "the dog never took the crate";
	EXPECT_TRUE(dog->m_bHasObject);
	EXPECT_LT((crate->WorldSpaceCenter() - dog->GetAbsOrigin()).Length(), 120.0f) << "at the dog's hand";

	ASSERT_TRUE(RunUntilOutput(log, 2, 10.0f)) << "the dog never threw";
	EXPECT_FALSE(dog->m_bHasObject);
	EXPECT_GT(dog->m_flTimeToCatch, Now());
	// The crate lands by the player.
	ASSERT_TRUE(RunUntilLanded(4.0f));
	EXPECT_LT((crate->GetAbsOrigin() - player->GetAbsOrigin()).Length2D(), 260.0f);

	ThrowBack();
	ASSERT_TRUE(RunUntilOutput(log, 3, 6.0f)) << "the dog never caught the crate";
	EXPECT_TRUE(dog->m_bHasObject);
	EXPECT_TRUE(RunUntilOutput(log, 2, 10.0f)) << "and throws it again";
}

TEST_F(DogFetchTest, ASavedGameKeepsTheCatchWindowThePropAndTheUnreachableOnes)
{
	CPhysicsProp* stuck = Prop(Vector(0, 900, 0), "stuck");
	dog->AddUnreachableObject(stuck);
	Fire(dog, "StartCatchThrowBehavior", "crate");
	DeveloperLevel developer(2);
	qv::LogCapture log;
	ASSERT_TRUE(RunUntilOutput(log, 2, 20.0f)) << "the dog never threw";
	RunTicks(10); // in flight

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	SwitchTheAIBackOnAfterTheLoad();
	dog = dynamic_cast<CNPC_Dog*>(gEntList.FindEntityByName(nullptr, "rex"));
	crate = dynamic_cast<CPhysicsProp*>(gEntList.FindEntityByName(nullptr, "crate"));
	ASSERT_NE(dog, nullptr);
	ASSERT_NE(crate, nullptr);
	spawned = {EHANDLE(dog), EHANDLE(crate), EHANDLE(gEntList.FindEntityByName(nullptr, "stuck"))};
	EXPECT_EQ(dog->GetPhysicsEnt(), crate);
	EXPECT_TRUE(dog->m_bDoCatchThrowBehavior);
	EXPECT_STREQ(STRING(dog->m_sObjectName), "crate");
	EXPECT_GT(dog->m_flTimeToCatch, Now()) << "the window is still open";
	ASSERT_EQ(dog->m_hUnreachableObjects.Count(), 1);
	ASSERT_NE(dog->m_hUnreachableObjects[0].Get(), nullptr);
	EXPECT_STREQ(STRING(dog->m_hUnreachableObjects[0].Get()->GetEntityName()), "stuck");
	EXPECT_EQ(dog->LookupAttachment("physgun"), dog->m_iPhysGunAttachment);

	// The client comes back to the restored player.
	player = dynamic_cast<CBasePlayer*>(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	ASSERT_EQ(Connect(1), player);
	g_engineGlobals->maxClients = 1;
	ASSERT_TRUE(RunUntilLanded(4.0f));
	ThrowBack();
	EXPECT_TRUE(RunUntilOutput(log, 3, 6.0f))
		<< "the restored dog catches the crate " << dog->m_flTimeToCatch << " " << Now() << " "
		<< crate->GetAbsOrigin().x << " " << crate->GetAbsOrigin().y << " " << crate->GetAbsOrigin().z << " "
		<< (dog->GetTask() ? dog->TaskName(dog->GetTask()->iTask) : "-") << " " << dog->GetAbsOrigin().x << " "
		<< dog->GetAbsOrigin().y << " " << dog->ScheduleState().taskFailureText;
}

// --- the picture of a throw ------------------------------------------------------------------------------------------

// build/bin/shots/dog_throw.png: a throw seen from the side (+x to the right, up is up), two pixels a unit. The
// floor is grey, the dog a blue box with its hand as a white square, the prop's centre at each tick a red dot and
// the point the dog aimed at a green cross.
TEST_F(DogThrowTest, APictureOfTheThrownPropsArcFromTheSide)
{
	CNPC_Dog* dog = nullptr;
	CPhysicsProp* crate = DogHolding(&dog);
	const Vector aim(600, 0, 0);
	CBaseEntity* target = SpawnEntity("info_target", aim);
	spawned.push_back(EHANDLE(target));
	dog->m_hThrowTarget = target;
	Vector hand;
	QAngle handAngles;
	dog->GetAttachment(dog->m_iPhysGunAttachment, hand, handAngles);
	dog->ThrowObject("");
	// Its flight, until it comes down on something and stops falling.
	std::vector<Vector> arc;
	bool falling = false;
	for (int tick = 0; tick < 400; ++tick)
	{
		arc.push_back(crate->WorldSpaceCenter());
		RunTicks(1);
		Vector velocity;
		Physics(crate)->GetVelocity(&velocity, nullptr);
		if (falling && velocity.z > -1.0f)
			break;
		falling = falling || velocity.z < 0.0f;
	}
	ASSERT_GT(arc.size(), 10u);
	float apex = 0.0f;
	for (const Vector& point : arc)
		apex = std::max(apex, point.z);
	// It rises above the hand and comes down near the aimed point.
	EXPECT_GT(apex, hand.z + 50.0f);
	EXPECT_LT(std::fabs(arc.back().x - aim.x), 120.0f) << arc.back().x;
	for (size_t i = 1; i < arc.size(); ++i)
		ASSERT_GT(arc[i].x, arc[i - 1].x) << "always forward in the air, tick " << i;

	constexpr float kScale = 2.0f;
	const float left = -100.0f, bottom = -40.0f;
	const int wide = static_cast<int>((aim.x + 200.0f - left) * kScale);
	const int tall = static_cast<int>((apex + 80.0f - bottom) * kScale);
	const auto px = [&](float x) { return static_cast<int>(std::lround((x - left) * kScale)); };
	const auto py = [&](float z) { return tall - static_cast<int>(std::lround((z - bottom) * kScale)); };
	CHostGui gui;
	gui.SetScreenSize(wide, tall);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(24, 24, 32, 255);
	surface.FillRect(0, 0, wide, tall);
	surface.SetDrawColor(110, 110, 110, 255);
	surface.FillRect(0, py(0.0f), wide, tall);
	surface.SetDrawColor(70, 110, 220, 255);
	surface.FillRect(px(-15.0f), py(72.0f), px(15.0f), py(0.0f));
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(px(hand.x) - 4, py(hand.z) - 4, px(hand.x) + 4, py(hand.z) + 4);
	surface.SetDrawColor(230, 50, 50, 255);
	for (const Vector& point : arc)
		surface.FillRect(px(point.x) - 2, py(point.z) - 2, px(point.x) + 2, py(point.z) + 2);
	surface.SetDrawColor(60, 220, 60, 255);
	surface.FillRect(px(aim.x) - 12, py(aim.z) - 2, px(aim.x) + 12, py(aim.z) + 2);
	surface.FillRect(px(aim.x) - 2, py(aim.z) - 12, px(aim.x) + 2, py(aim.z) + 12);
	CGuiRaster picture(wide, tall);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/dog_throw.png").c_str()));
}
} // namespace
