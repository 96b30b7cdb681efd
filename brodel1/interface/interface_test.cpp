/*
 * Checks the interface registry from inside one program. Static registrations file small test
 * objects under version strings before any test runs, and each object answers Which() with its own
 * number, so a lookup reveals which one it reached. The last test covers the separate set of
 * global factories.
 */
#include "brodel1/interface/interface.h"

#include <gtest/gtest.h>

namespace
{
struct ITestThing
{
	virtual ~ITestThing() = default;
	virtual int Which() const = 0;
};

template <int N> struct CTestThing : ITestThing
{
	int Which() const override { return N; }
};

CTestThing<1> g_thingV1;
CTestThing<2> g_thingV2;
CTestThing<3> g_thingOlder;
CTestThing<4> g_thingNewer;

// The cast to ITestThing* comes before the loss of type, because Lookup turns the void* straight
// back into an ITestThing*.
void* GetThingV1() { return static_cast<ITestThing*>(&g_thingV1); }
void* GetThingV2() { return static_cast<ITestThing*>(&g_thingV2); }
void* GetThingOlder() { return static_cast<ITestThing*>(&g_thingOlder); }
void* GetThingNewer() { return static_cast<ITestThing*>(&g_thingNewer); }

// Within one file static initialisers run in order of definition, so the
// second "TestDuplicate001" registration is the newer one.
CInterfaceRegistration g_regV1(GetThingV1, "TestThing001");
CInterfaceRegistration g_regV2(GetThingV2, "TestThing002");
CInterfaceRegistration g_regOlder(GetThingOlder, "TestDuplicate001");
CInterfaceRegistration g_regNewer(GetThingNewer, "TestDuplicate001");

class CMacroThing : public ITestThing
{
public:
	int Which() const override { return 5; }
};
QV_INTERFACE_SINGLETON(CMacroThing, ITestThing, "TestMacroThing001");

// Returns 0 for a name not found, so no test object may use 0 as its number.
int Lookup(const char* name, int* rc)
{
	auto* thing = static_cast<ITestThing*>(CreateInterface(name, rc));
	return thing ? thing->Which() : 0;
}
} // namespace

TEST(InterfaceRegistry, LookupByExactVersionString)
{
	struct Case
	{
		const char* name;
		int which; // 0: not found
	};
	const Case cases[] = {
		{"TestThing001", 1},      {"TestThing002", 2},
		{"TestThing000", 0},  // another version
		{"testthing001", 0},  // case matters
		{"TestThing00", 0},   // a prefix is not a match
		{"TestThing0011", 0}, // nor a longer name
		{"TestMacroThing001", 5}, {"", 0},
	};
	for (const Case& c : cases)
	{
		// Neither result code, so a lookup that failed to write rc would show.
		int rc = -7;
		EXPECT_EQ(Lookup(c.name, &rc), c.which) << c.name;
		EXPECT_EQ(rc, c.which ? IFACE_OK : IFACE_FAILED) << c.name;
	}
}

TEST(InterfaceRegistry, NullReturnCodeAndNullName)
{
	EXPECT_EQ(Lookup("TestThing001", nullptr), 1);
	EXPECT_EQ(Lookup("Missing001", nullptr), 0);
	int rc = -7;
	EXPECT_EQ(CreateInterface(nullptr, &rc), nullptr);
	EXPECT_EQ(rc, IFACE_FAILED);
}

TEST(InterfaceRegistry, NewestRegistrationOfANameWins) { EXPECT_EQ(Lookup("TestDuplicate001", nullptr), 4); }

TEST(InterfaceRegistry, SameNameGivesSamePointer)
{
	EXPECT_EQ(CreateInterface("TestMacroThing001", nullptr), CreateInterface("TestMacroThing001", nullptr));
	// The pointer is the registered object itself, not a copy made for the caller.
	EXPECT_EQ(CreateInterface("TestThing002", nullptr), static_cast<ITestThing*>(&g_thingV2));
}

namespace
{
// Never called; the round trip only compares the addresses of these two.
void* FactoryA(const char*, int*) { return nullptr; }
void* FactoryB(const char*, int*) { return nullptr; }
} // namespace

TEST(InterfaceRegistry, GlobalFactoriesRoundTrip)
{
	FactorySet set = {FactoryA, nullptr, FactoryB};
	SetGlobalFactories(set);
	// Filled with the opposite pattern, so a field that was not copied, even the null one, fails
	// its check.
	FactorySet out = {nullptr, FactoryA, nullptr};
	GetGlobalFactories(out);
	EXPECT_EQ(out.engineFactory, FactoryA);
	EXPECT_EQ(out.physicsFactory, nullptr);
	EXPECT_EQ(out.fileSystemFactory, FactoryB);
	// The set outlives the test, so it is put back to its initial nulls.
	SetGlobalFactories(FactorySet{nullptr, nullptr, nullptr});
}
