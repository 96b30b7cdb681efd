// Area-portal planes from the map's portal brushes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/world/host_areaportals.h"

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
