// Surface properties from their manifest, solids from collision key text and
// the override text, in the server under the host.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "server/physics/physics_test_util.h"

namespace
{
// A game folder of its own with the given manifest and scripts.
struct ManifestFolder
{
	explicit ManifestFolder(const std::string& name) : root(qv::BinaryDir() + "/surfaceprops_test/" + name)
	{
		// The folder is emptied first, so a script left by an earlier run can't stand in for one
		// the test leaves out.
		EXPECT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + root + "/scripts'").c_str()), 0);
		fs.AddSearchPath(root.c_str(), "GAME");
	}
	void Write(const std::string& relative, const std::string& text) { std::ofstream(root + "/" + relative) << text; }
	std::string root;
	CHostFileSystem fs;
};

class PhysicsSolidsTest : public EntityLevelTest
{
};
} // namespace

TEST(SurfaceProps, TheManifestIsRequiredAndItsBogusKeysAreWarnedAbout)
{
	{
		ManifestFolder folder("missing");
		CHostPhysics props;
		// The folder has no manifest at all, which must stop the setup instead of leaving an empty
		// set of surfaces.
		EXPECT_THROW(surfaceprops::Init(&props, &folder.fs), qv::FatalError);
	}
	{
		ManifestFolder folder("bogus");
		folder.Write("scripts/surfaceproperties_manifest.txt",
					 "\"m\"\n{\n\"file\" \"scripts/a.txt\"\n\"files\" \"scripts/b.txt\"\n}\n");
		// Only a.txt is written. A listed script that can't be loaded is fatal, so Init returning
		// here also shows that the entry under the bogus key was not loaded.
		folder.Write("scripts/a.txt", "tin { base default density 7300 gamematerial M }\n");
		CHostPhysics props;
		qv::LogCapture log;
		surfaceprops::Init(&props, &folder.fs);
		EXPECT_NE(props.GetSurfaceIndex("tin"), -1);
		EXPECT_TRUE(log.Contains("surfaceprops::Init:  Manifest 'scripts/surfaceproperties_manifest.txt' with bogus "
								 "file type 'files', expecting 'file'"));
	}
	{
		ManifestFolder folder("unlisted");
		folder.Write("scripts/surfaceproperties_manifest.txt", "\"m\"\n{\n\"file\" \"scripts/nowhere.txt\"\n}\n");
		CHostPhysics props;
		// Caught by hand because the message matters too: it must name both the script and the
		// manifest that lists it.
		try
		{
			surfaceprops::Init(&props, &folder.fs);
			ADD_FAILURE() << "a listed script that is missing is fatal";
		}
		catch (const qv::FatalError& e)
		{
			EXPECT_NE(std::string(e.what()).find("Unable to load surface prop file 'scripts/nowhere.txt' (referenced by "
												 "manifest file 'scripts/surfaceproperties_manifest.txt')"),
					  std::string::npos) << e.what();
		}
	}
}

TEST_F(PhysicsSolidsTest, SolidsComeFromTheModelAndTheOverrideText)
{
	int bottle = CBaseEntity::PrecacheModel("models/props/bottle.mdl");
	solid_t solid;
	ASSERT_TRUE(PhysModelParseSolid(solid, nullptr, bottle));
	EXPECT_EQ(solid.index, 0);
	EXPECT_STREQ(solid.surfaceprop, "glassbottle");
	EXPECT_FLOAT_EQ(solid.params.mass, 1.0f);
	// The bottle's first solid has index 0, and asking for index 3 must fail rather than fall back
	// to another solid.
	EXPECT_FALSE(PhysModelParseSolidByIndex(solid, nullptr, bottle, 3)) << "no solid of that index";

	// The override stops at its first empty token.
	solid = solid_t();
	solid.params = g_PhysDefaultObjectParams;
	// Switched off beforehand, so an override that reset the parameters to their defaults would
	// show up below.
	solid.params.enableCollisions = false;
	// Mass 50 is read, then the empty token between the two commas ends the parsing, so inertia
	// keeps its default of 1 instead of becoming 2.
	PhysSolidOverride(solid, "mass,50,,inertia,2");
	EXPECT_FLOAT_EQ(solid.params.mass, 50.0f);
	EXPECT_FLOAT_EQ(solid.params.inertia, 1.0f);
	EXPECT_FALSE(solid.params.enableCollisions) << "the override keeps the collision switch";
	// The quote is never closed. The mass pair before it must still count; what inertia becomes is
	// not checked.
	PhysSolidOverride(solid, "mass,5,inertia,\"2");
	EXPECT_FLOAT_EQ(solid.params.mass, 5.0f);
	PhysSolidOverride(solid, nullptr);
	EXPECT_FLOAT_EQ(solid.params.mass, 5.0f);

	// A model's object is made from its piece with its solid's parameters.
	IPhysicsObject* object = PhysModelCreate(nullptr, bottle, Vector(0, 0, 500), QAngle(0, 0, 0));
	ASSERT_NE(object, nullptr);
	// The mass is 1, from the model's own text, and not the 5 written into the local solid above:
	// overrides on a copy don't reach the model.
	EXPECT_FLOAT_EQ(object->GetMass(), 1.0f);
	EXPECT_EQ(object->GetMaterialIndex(), physprops->GetSurfaceIndex("glassbottle"));
	PhysDestroyObject(object);
	EXPECT_EQ(PhysModelCreate(nullptr, CBaseEntity::PrecacheModel("models/nothing.mdl"), Vector(), QAngle()), nullptr);
}

TEST_F(PhysicsSolidsTest, TheVehicleTracesSeeTheWorldAndItsWater)
{
	// Two boxes with their tops at z 0: a solid one from x -100 to 100 and water from x 200 to
	// 300. The points tested at z -8 lie inside one each.
	LoadWorldBoxes("-100 -100 -16 100 100 0 1\n200 -100 -16 300 100 0 0x20\n");
	IPhysicsGameTrace* trace = PhysGetGameTrace();
	EXPECT_TRUE(trace->VehiclePointInWater(Vector(250, 0, -8)));
	EXPECT_FALSE(trace->VehiclePointInWater(Vector(0, 0, -8)));
	Ray ray;
	// Straight down through the water box. Its top is halfway along the ray, so the trace that
	// sees water should stop near fraction 0.5, and the plain one should run to its end.
	ray.Init(Vector(250, 0, 50), Vector(250, 0, -50));
	TraceResult dry, wet;
	trace->VehicleTraceRay(ray, nullptr, &dry);
	trace->VehicleTraceRayWithWater(ray, nullptr, &wet);
	EXPECT_EQ(dry.fraction, 1.0f) << "water does not stop a plain vehicle trace";
	EXPECT_LT(wet.fraction, 1.0f);
}
