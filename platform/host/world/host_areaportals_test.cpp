// Area-portal planes from the map's portal brushes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/world/host_areaportals.h"
#include "platform/host/world/host_lights.h"

namespace
{
std::vector<CHostEngineTrace::BrushBox> Brushes()
{
	// Brush 2 is a doorway 16 thick along x, made of two boxes.
	return {{1, {Vector(0, 0, 0), Vector(64, 64, 64), 1}},
			{2, {Vector(-8, -32, 0), Vector(8, 0, 128), 1}},
			{2, {Vector(-8, 0, 0), Vector(8, 32, 96), 1}}};
}
} // namespace

TEST(HostAreaPortals, PortalEntitiesWithANumberAndABrushGiveTheirBox)
{
	const char* text =
		"{ \"classname\" \"worldspawn\" }\n"
		"// the doorway\n"
		"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" \"*2\" \"origin\" \"100 0 0\" }\n"
		"{ \"classname\" \"func_areaportalwindow\" \"portalnumber\" \"5\" \"model\" \"*1\" }\n"
		"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"6\" }\n"                  // no brush
		"{ \"classname\" \"func_areaportal\" \"model\" \"*1\" }\n"                        // no number
		"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"7\" \"model\" \"*9\" }\n" // no such brush
		"{ \"classname\" \"func_door\" \"portalnumber\" \"8\" \"model\" \"*1\" }\n";
	std::vector<HostPortalBox> portals = HostAreaPortals_Find(text, Brushes());
	ASSERT_EQ(portals.size(), 2u);
	EXPECT_EQ(portals[0].portal, 4);
	EXPECT_EQ(portals[0].mins, Vector(92, -32, 0));
	EXPECT_EQ(portals[0].maxs, Vector(108, 32, 128));
	EXPECT_EQ(portals[1].portal, 5);
}

TEST(HostAreaPortals, TextThatDoesNotReadEndsTheSearchAndBadValuesGiveNoPortal)
{
	struct Case
	{
		const char* text;
		size_t portals;
	};
	const Case cases[] = {
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" \"*2\"", 0}, // never closed
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" }", 0},      // no value
		{"stray { \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" \"*2\" }", 0},
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"-4\" \"model\" \"*2\" }", 0},
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" \"*99999\" }", 0},
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4x\" \"model\" \"*2\" }", 1}, // reads 4
		{"{ \"classname\" \"func_areaportal\" \"portalnumber\" \"4\" \"model\" \"*2\" \"origin\" \"1e99 nan\" }", 1},
		{"", 0},
	};
	for (const Case& c : cases)
	{
		std::vector<HostPortalBox> portals = HostAreaPortals_Find(c.text, Brushes());
		EXPECT_EQ(portals.size(), c.portals) << c.text;
		for (const HostPortalBox& box : portals)
			EXPECT_TRUE(std::isfinite(box.mins.x) && std::isfinite(box.maxs.x)) << c.text;
	}
}

TEST(HostAreaPortals, ThePlaneCrossesTheThinnestExtentAndFacesTheViewer)
{
	HostPortalBox box{4, Vector(92, -32, 0), Vector(108, 32, 128)};
	Vector normal;
	float distance = 0.0f;
	HostAreaPortals_Plane(box, Vector(300, 0, 50), &normal, &distance);
	EXPECT_EQ(normal, Vector(1, 0, 0));
	EXPECT_FLOAT_EQ(distance, 100.0f);
	HostAreaPortals_Plane(box, Vector(-300, 0, 50), &normal, &distance);
	EXPECT_EQ(normal, Vector(-1, 0, 0));
	EXPECT_FLOAT_EQ(distance, -100.0f);
	// A viewer always stands in front of the plane it is given.
	EXPECT_GT(normal.Dot(Vector(-300, 0, 50)) - distance, 0.0f);
}

// --- the map's point lights ---------------------------------------------------------------------

TEST(HostLights, LightsComeFromTheEntityTextAndFallOffWithDistance)
{
	const char* text = R"(
{ "classname" "worldspawn" }
{ "classname" "light" "origin" "0 0 100" "_light" "255 0 0 255" }
{ "classname" "light_spot" "origin" "500 0 0" }
{ "classname" "info_target" "origin" "1 2 3" "_light" "9 9 9 9" }
{ "classname" "light" }
)";
	const std::vector<HostPointLight> lights = HostLights_Find(text);
	ASSERT_EQ(lights.size(), 2u); // the target is no light; a light without an origin is nowhere
	EXPECT_FLOAT_EQ(lights[0].colour.x, 1.0f);
	EXPECT_FLOAT_EQ(lights[0].colour.y, 0.0f);
	EXPECT_NEAR(lights[1].colour.x, 200.0f / 255.0f, 1e-6f); // white 200 by default

	// 100 units away the light gives its own colour, 200 units away a quarter.
	EXPECT_NEAR(HostLight_Share(lights[0], Vector(0, 0, 0), nullptr).x, 1.0f, 1e-5f);
	EXPECT_NEAR(HostLight_Share(lights[0], Vector(0, 0, -100), nullptr).x, 0.25f, 1e-5f);
	// Facing away from the light, a surface receives none of it; at 60 degrees, half.
	const Vector down(0, 0, -1), up(0, 0, 1);
	EXPECT_FLOAT_EQ(HostLight_Share(lights[0], Vector(0, 0, 0), &down).x, 0.0f);
	const Vector slanted(0.0f, std::sqrt(3.0f) / 2.0f, 0.5f);
	EXPECT_NEAR(HostLight_Share(lights[0], Vector(0, 0, 0), &slanted).x, 0.5f, 1e-5f);
	EXPECT_NEAR(HostLight_Share(lights[0], Vector(0, 0, 0), &up).x, 1.0f, 1e-5f);
	// At the light itself the share stays finite.
	EXPECT_TRUE(std::isfinite(HostLight_Share(lights[0], Vector(0, 0, 100), nullptr).x));
}

TEST(HostLights, BrokenTextEndsTheSearchWithoutHarm)
{
	const char* cases[] = {"", "{", "{ \"classname\" \"light\" \"origin\"", "{ \"classname\" \"light\" \"_light\" \"nan inf x\" \"origin\" \"0 0 0\" }",
						   "}{", "{ { } }"};
	for (const char* text : cases)
	{
		SCOPED_TRACE(text);
		for (const HostPointLight& light : HostLights_Find(text))
			EXPECT_TRUE(std::isfinite(light.colour.x) && std::isfinite(light.colour.y) && std::isfinite(light.colour.z));
	}
}
