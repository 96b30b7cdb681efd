// The ".nav" file: golden bytes of a small mesh, every version the reader
// knows, and damaged files that must end the load cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/ifilesystem.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/engine_interfaces.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/nav_mesh/nav_test_util.h"

namespace
{
// SetUp and TearDown both remove this file, so no test finds one left by another. Read also passes
// the name along, and the expected log messages quote it.
constexpr const char* kNavFile = "maps/tests/nav_tables.nav";

// The size is measured, not written down as a number, so the expected bytes follow the entity file
// when it is edited. GoldenFile, Header and Written all have to use the same value, or the byte
// comparison fails.
uint32_t MapSize()
{
	FileRef file = filesystem->Open("maps/tests/nav_tables.ent", "rb");
	const uint32_t size = filesystem->Size(file);
	filesystem->Close(file);
	return size;
}

// The header every current file starts with: magic, version, map size, places "Lobby" and "Breakroom".
NavBytes Header(uint32_t version = 9)
{
	NavBytes b;
	b.U32(0xFEEDFACE).U32(version);
	// Fields appear with the version that brought them in: a version 3 header is 8 bytes, version
	// 4 adds the map size, and version 5 adds the place directory.
	if (version >= 4)
		b.U32(MapSize());
	// Each name is preceded by a length that counts its closing zero: "Lobby" is 5 letters and
	// stored as 6, "Breakroom" 9 and stored as 10.
	if (version >= 5)
		b.U16(2).U16(6).Text("Lobby").U16(10).Text("Breakroom");
	return b;
}

// Area 1 of the golden mesh as version 9 writes it.
void GoldenAreaOne(NavBytes& b)
{
	// Id, 16-bit attributes, the two corners, then the heights of the two remaining corners. 0x401
	// is the crouch and stand bits that BuildGoldenMesh sets.
	b.U32(1).U16(0x401).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0);
	b.U32(0).U32(1).U32(2).U32(0).U32(0); // north none, east [2], south none, west none
	// One hiding spot: id 7, its position, and flag 0x1 for a covered spot.
	b.U8(1).U32(7).Vec(12.5f, 12.5f, 0).U8(0x1);
	// One approach record: here area 1, previous area 0 for none, reached by 7, next area 2,
	// reached by 1. It matches the ApproachRecord that BuildGoldenMesh fills in.
	b.U8(1).U32(1).U32(0).U8(7).U32(2).U8(1);
	// No encounter paths; the golden mesh has its only one in area 2.
	b.U32(0);
	b.U16(1); // "Breakroom", the directory's first entry
	// Empty up and down ladder lists, followed by the two first arrival times.
	b.U32(0).U32(0);
	b.F32(1.5f).F32(2.5f);
}

void GoldenAreaTwo(NavBytes& b)
{
	b.U32(2).U16(0).Vec(100, 0, 0).Vec(200, 100, 10).F32(5).F32(5);
	b.U32(0).U32(0).U32(0).U32(1).U32(1); // west [1]
	b.U8(0);
	b.U8(0);
	// One encounter path: in from area 1 by direction 3 (west), out to area 1 by direction 3, with
	// one sighting of spot 7. The fraction is stored in a byte: 0.5 * 255 = 127.5, cut to 127.
	b.U32(1).U32(1).U8(3).U32(1).U8(3).U8(1).U32(7).U8(127);
	b.U16(0);
	b.U32(1).U32(1).U32(0); // up [ladder 1], down none
	b.F32(0).F32(0);
}

void GoldenLadder(NavBytes& b)
{
	// Id, width, top, bottom, length and facing, where 2 is south. Five area ids follow; the first
	// four are 0 for none and the last is the foot area, 2.
	b.U32(1).F32(64).Vec(150, 50, 100).Vec(150, 50, 0).F32(100).U32(2);
	b.U32(0).U32(0).U32(0).U32(0).U32(2);
}

std::vector<uint8_t> GoldenFile()
{
	// The directory holds only the places the areas use.
	NavBytes b;
	// Header() would not do here, because it always lists "Lobby" too, and no golden area uses
	// that place.
	b.U32(0xFEEDFACE).U32(9).U32(MapSize()).U16(1).U16(10).Text("Breakroom");
	b.U32(2);
	GoldenAreaOne(b);
	GoldenAreaTwo(b);
	b.U32(1);
	GoldenLadder(b);
	return b.Bytes();
}

class NavFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		StartNavTestLevel("tests/nav_tables");
		// Place indices count from 1 and 0 means no place, so "Lobby" is 1, "Breakroom" 2 and
		// "Stairwell" 3. A file numbers places by its own directory, which can differ from these.
		const std::string places = "Lobby\nBreakroom\nStairwell";
		Mesh().SetPlaceNamesFromText(places.data(), places.size());
		filesystem->RemoveFile(kNavFile, "MOD");
	}
	void TearDown() override
	{
		filesystem->RemoveFile(kNavFile, "MOD");
		// The mesh is one shared instance, so the three test names are replaced here and do not
		// stay behind for other tests.
		Mesh().LoadPlaceNames();
		EndNavTestLevel();
	}
	CNavMesh& Mesh() { return *NavMeshInstance; }

	// The golden mesh built by hand.
	void BuildGoldenMesh()
	{
		std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {100, 0, 200, 100, 0}});
		a[0]->m_attributeBits = NAV_ATTR_CROUCH | NAV_ATTR_STAND;
		// Index 2 is "Breakroom" in the list from SetUp, but the file stores 1, its position in
		// the file's own directory.
		a[0]->m_placeIndex = 2;
		a[0]->m_firstArrivalTime[0] = 1.5f;
		a[0]->m_firstArrivalTime[1] = 2.5f;
		a[1]->m_bounds[1].z = 10;
		a[1]->m_northEastZ = a[1]->m_southWestZ = 5;
		// A link goes one way, so the pair needs both calls. The golden bytes hold each side
		// separately.
		a[0]->AddConnection(a[1], NAV_EAST);
		a[1]->AddConnection(a[0], NAV_WEST);
		HidingSpot* spot = Mesh().NewHidingSpot();
		// The id is set by hand because the golden bytes name spot 7 in area 1 and again in the
		// sighting of area 2.
		spot->m_spotId = 7;
		spot->m_spotPos = Vector(12.5f, 12.5f, 0);
		spot->m_spotFlags = HidingSpot::SPOT_COVERED;
		a[0]->m_spotsInArea.push_back(spot);
		a[0]->m_approachRecordCount = 1;
		a[0]->m_approachRecords[0] = ApproachRecord{a[0], nullptr, 7, a[1], 1};
		EncounterPath* path = new EncounterPath;
		path->entryArea = path->exitArea = a[0];
		path->entryDir = path->exitDir = NAV_WEST;
		path->sightings.push_back(EncounterSighting{0.5f, spot});
		a[1]->m_encounterPaths.push_back(path);
		// No id is set here, yet GoldenLadder expects 1, so this must be the first ladder numbered
		// in the test level.
		CNavLadderSpan* ladder = new CNavLadderSpan;
		ladder->m_spanWidth = 64;
		ladder->m_topPoint = Vector(150, 50, 100);
		ladder->m_bottomPoint = Vector(150, 50, 0);
		ladder->m_climbLength = 100;
		ladder->m_facing = NAV_SOUTH;
		ladder->m_footArea = a[1];
		// The ladder has to be in both lists: the area's list gives the id stored with area 2, and
		// the mesh's list gives the ladder record itself. Without the second, the area would name
		// a ladder the file does not hold.
		a[1]->AppendUpLadder(ladder);
		Mesh().Ladders().push_back(ladder);
	}

	std::vector<uint8_t> Written()
	{
		std::vector<uint8_t> bytes;
		Mesh().SaveToBytes(MapSize(), &bytes);
		return bytes;
	}

	NavResult Read(const std::vector<uint8_t>& bytes)
	{
		return Mesh().LoadFromBytes(bytes.data(), bytes.size(), kNavFile);
	}

	// A refused load must leave no areas, ladders or spots and must not count as loaded. The text
	// in what names the case, since callers run this in loops.
	void ExpectEmpty(const std::string& what)
	{
		EXPECT_TRUE(AllNavAreas().empty()) << what;
		EXPECT_TRUE(Mesh().Ladders().empty()) << what;
		EXPECT_TRUE(AllHidingSpots().empty()) << what;
		EXPECT_FALSE(Mesh().IsLoaded()) << what;
	}
};

TEST_F(NavFileTest, TheGoldenMeshIsWrittenFieldByFieldAndReadsBackTheSame)
{
	BuildGoldenMesh();
	const std::vector<uint8_t> golden = GoldenFile();
	// The writer is checked against the hand-made bytes before the reader runs, so a matching
	// mistake in both cannot pass as a good round trip.
	ASSERT_EQ(Written(), golden);

	qv::LogCapture log;
	// The hand-built mesh is still in place here. The load has to replace it, which is why the
	// counts below are 2 areas and 1 ladder, not double.
	ASSERT_EQ(Read(golden), NAV_OK) << log.Text();
	EXPECT_EQ(log.Warnings(), "");
	ASSERT_EQ(AllNavAreas().size(), 2u);
	CNavArea* one = Mesh().FindAreaById(1);
	CNavArea* two = Mesh().FindAreaById(2);
	ASSERT_TRUE(one && two);
	EXPECT_EQ(one->m_attributeBits, NAV_ATTR_CROUCH | NAV_ATTR_STAND);
	// The stored 1 has to go through the file's directory to the name and from there to the mesh's
	// own index. Taken as it stands, it would give "Lobby".
	EXPECT_STREQ(Mesh().GetPlaceName(one->m_placeIndex), "Breakroom");
	EXPECT_EQ(two->m_placeIndex, 0u);
	EXPECT_EQ(one->NeighbourAt(NAV_EAST, 0), two);
	EXPECT_EQ(two->NeighbourAt(NAV_WEST, 0), one);
	ASSERT_EQ(one->m_spotsInArea.size(), 1u);
	EXPECT_EQ(one->m_spotsInArea[0]->m_spotId, 7u);
	// The file does not store a spot's owner; the load sets it from the area whose record holds
	// the spot.
	EXPECT_EQ(one->m_spotsInArea[0]->m_spotArea, one);
	ASSERT_EQ(one->ApproachRecordCount(), 1);
	EXPECT_EQ(one->ApproachRecordAt(0).toArea, two);
	EXPECT_EQ(one->ApproachRecordAt(0).fromHow, 7);
	ASSERT_EQ(two->m_encounterPaths.size(), 1u);
	// What comes back is 127 / 255, about 0.498, not the 0.5 the mesh was built with.
	EXPECT_NEAR(two->m_encounterPaths[0]->sightings[0].fraction, 127.0f / 255.0f, 1e-6);
	EXPECT_EQ(two->m_encounterPaths[0]->sightings[0].spot, one->m_spotsInArea[0]);
	ASSERT_EQ(Mesh().Ladders().size(), 1u);
	EXPECT_EQ(Mesh().Ladders()[0]->m_footArea, two);
	EXPECT_EQ(Mesh().Ladders()[0]->m_facing, NAV_SOUTH);
	EXPECT_EQ(two->LadderSpans(NAV_LADDER_UP).size(), 1u);
	EXPECT_FLOAT_EQ(one->m_firstArrivalTime[1], 2.5f);
	// After a load the counters stand one past the highest id read: areas 1 and 2 give 3, spot 7
	// gives 8. Otherwise a new area or spot could take an id already in use.
	EXPECT_EQ(CNavArea::s_nextAreaId, 3u);
	EXPECT_EQ(HidingSpot::s_nextSpotId, 8u);
	// Writing again must not lose more precision: 127 / 255 has to come out as 127 once more, not
	// 126.
	EXPECT_EQ(Written(), golden);
}

TEST_F(NavFileTest, SaveAndLoadThroughTheFileSystemAndTheChecker)
{
	// SetUp has removed the file, so both the loader and the checker must report that they cannot
	// open it.
	EXPECT_EQ(Mesh().Load(), NAV_CANT_ACCESS_FILE);
	EXPECT_EQ(CheckMapNavFile("tests/nav_tables.ent"), NAV_CANT_ACCESS_FILE);
	BuildGoldenMesh();
	ASSERT_TRUE(Mesh().Save());
	EXPECT_EQ(CheckMapNavFile("tests/nav_tables.ent"), NAV_OK);
	{
		qv::LogCapture log;
		EXPECT_EQ(Mesh().Load(), NAV_OK);
		EXPECT_EQ(log.Warnings(), "");
	}
	EXPECT_EQ(AllNavAreas().size(), 2u);

	struct Case
	{
		std::vector<uint8_t> bytes;
		int expected;
	};
	NavBytes otherBuild;
	// These files stop right after the header, so the checker has to reach its answer from the
	// header alone. It is stricter than the loader: another map size is out of date here, while
	// LoadFromBytes only warns about it.
	otherBuild.U32(0xFEEDFACE).U32(9).U32(MapSize() + 1);
	NavBytes old;
	// Version 3 is refused by the checker, although LoadFromBytes still reads it.
	old.U32(0xFEEDFACE).U32(3).U32(0);
	NavBytes notNav;
	notNav.U32(0xDEADBEEF).U32(9).U32(MapSize());
	const Case cases[] = {{otherBuild.Bytes(), NAV_FILE_OUT_OF_DATE},
						  {old.Bytes(), NAV_BAD_FILE_VERSION},
						  {notNav.Bytes(), NAV_INVALID_FILE},
						  {{0xCE, 0xFA}, NAV_INVALID_FILE}};
	for (const Case& c : cases)
	{
		// Each case overwrites the file of the one before, starting with the good file that Save
		// wrote.
		FileRef file = filesystem->Open(kNavFile, "wb", "MOD");
		filesystem->Write(c.bytes.data(), static_cast<int>(c.bytes.size()), file);
		filesystem->Close(file);
		EXPECT_EQ(CheckMapNavFile("tests/nav_tables.ent"), c.expected);
	}
	EXPECT_EQ(CheckMapNavFile(""), NAV_CANT_ACCESS_FILE);
}

TEST_F(NavFileTest, AMeshFromAnotherBuildOfTheMapLoadsWholeAndWarnsOnce)
{
	std::vector<uint8_t> bytes = GoldenFile();
	// Offset 8 is the lowest byte of the map size, after 4 bytes of magic and 4 of version.
	// Flipping a bit always changes the value, whatever size the map file has.
	bytes[8] ^= 0x40; // the stored map size
	qv::LogCapture log;
	EXPECT_EQ(Read(bytes), NAV_OK);
	// Comparing the whole warning text, not searching in it, is what proves that the warning comes
	// once and alone.
	EXPECT_EQ(log.Warnings(), "The Navigation Mesh was built using a different version of this map.\n");
	EXPECT_FALSE(Mesh().MatchesMapBuild());
	EXPECT_EQ(AllNavAreas().size(), 2u);
}

TEST_F(NavFileTest, HeadersOfOtherFilesAndVersionsAreRefusedWithTheirResults)
{
	struct Case
	{
		std::vector<uint8_t> bytes;
		NavResult result;
		const char* message;
	};
	NavBytes badMagic, version10, noVersion;
	badMagic.U32(0xFEEDFACF).U32(9);
	version10.U32(0xFEEDFACE).U32(10).U32(0);
	// One byte of the four-byte version is present. Its value 9 would be a known version, but an
	// incomplete field must not be taken for one.
	noVersion.U32(0xFEEDFACE).U8(9);
	const Case cases[] = {
		{{}, NAV_INVALID_FILE, "Invalid navigation file 'maps/tests/nav_tables.nav'.\n"},
		{badMagic.Bytes(), NAV_INVALID_FILE, "Invalid navigation file 'maps/tests/nav_tables.nav'.\n"},
		{version10.Bytes(), NAV_BAD_FILE_VERSION, "Unknown navigation file version.\n"},
		{noVersion.Bytes(), NAV_BAD_FILE_VERSION, "Unknown navigation file version.\n"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		EXPECT_EQ(Read(c.bytes), c.result);
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		ExpectEmpty(c.message);
	}
}

TEST_F(NavFileTest, OlderVersionsReadTheFieldsTheyHave)
{
	// Version 6: one-byte attributes, places, no ladder lists in areas, an extra byte in each ladder record.
	NavBytes v6 = Header(6);
	v6.U32(1).U32(4).U8(0x81).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0);
	// The area record ends with the place index: version 6 has no ladder lists and no arrival
	// times in it.
	v6.U32(0).U32(0).U32(0).U32(0).U8(0).U8(0).U32(0).U16(1);
	// The extra byte 0xEE sits between the facing and the five area ids. If it were not skipped,
	// the ids would shift by a byte and the foot area would not come out as 4.
	v6.U32(1).U32(3).F32(32).Vec(50, 50, 90).Vec(50, 50, 0).F32(90).U32(1).U8(0xEE);
	v6.U32(0).U32(0).U32(0).U32(0).U32(4);
	ASSERT_EQ(Read(v6.Bytes()), NAV_OK);
	CNavArea* area = Mesh().FindAreaById(4);
	ASSERT_NE(area, nullptr);
	EXPECT_EQ(area->m_attributeBits, 0x81);
	EXPECT_STREQ(Mesh().GetPlaceName(area->m_placeIndex), "Lobby");
	ASSERT_EQ(Mesh().Ladders().size(), 1u);
	EXPECT_EQ(Mesh().Ladders()[0]->m_facing, NAV_EAST);
	EXPECT_EQ(Mesh().Ladders()[0]->m_footArea, area);
	EXPECT_EQ(CNavLadderSpan::s_nextLadderId, 4u);

	// Version 3: no map size, no places, no ladders; encounters in the current form; occupy times 0.
	NavBytes v3 = Header(3);
	v3.U32(2);
	v3.U32(1).U8(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0).U32(0).U32(1).U32(2).U32(0).U32(0);
	// Spot 9 has flag 0x8, uncovered. The encounter enters from and leaves to area 2 by direction
	// 1, east, and sees spot 9 at 255, which reads back as exactly 1.0.
	v3.U8(1).U32(9).Vec(10, 10, 0).U8(0x8).U8(0).U32(1).U32(2).U8(1).U32(2).U8(1).U8(1).U32(9).U8(255);
	v3.U32(2).U8(0).Vec(100, 0, 0).Vec(200, 100, 0).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0);
	v3.U8(0).U8(0).U32(0);
	ASSERT_EQ(Read(v3.Bytes()), NAV_OK);
	ASSERT_EQ(AllNavAreas().size(), 2u);
	EXPECT_EQ(AllNavAreas()[0]->m_placeIndex, 0u);
	ASSERT_EQ(AllNavAreas()[0]->m_encounterPaths.size(), 1u);
	EXPECT_FLOAT_EQ(AllNavAreas()[0]->m_encounterPaths[0]->sightings[0].fraction, 1.0f);
	EXPECT_EQ(AllNavAreas()[0]->m_spotsInArea[0]->m_spotFlags, HidingSpot::SPOT_UNCOVERED);
	EXPECT_TRUE(Mesh().Ladders().empty()); // the level has no "info_ladder"

	// Version 2: old encounters read and dropped; version 1: spots are bare positions in cover.
	NavBytes v2 = Header(2);
	v2.U32(1).U32(1).U8(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0);
	// The old encounter holds two area ids, two points, and a counted list of positions with a
	// fraction. All of it must be consumed even though nothing is kept.
	v2.U8(0).U8(0).U32(1).U32(1).U32(1).Vec(1, 2, 3).Vec(4, 5, 6).U8(1).Vec(7, 8, 9).F32(0.5f);
	ASSERT_EQ(Read(v2.Bytes()), NAV_OK);
	EXPECT_TRUE(AllNavAreas()[0]->m_encounterPaths.empty());
	NavBytes v1 = Header(1);
	v1.U32(1).U32(1).U8(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0);
	// Two spots with only a position each. The file gives no ids or flags, so the reader has to
	// number them, and differently, as the last check of this test shows.
	v1.U8(2).Vec(10, 10, 0).Vec(90, 90, 0).U8(0).U32(0);
	ASSERT_EQ(Read(v1.Bytes()), NAV_OK);
	ASSERT_EQ(AllHidingSpots().size(), 2u);
	EXPECT_EQ(AllHidingSpots()[1]->m_spotFlags, HidingSpot::SPOT_COVERED);
	EXPECT_NE(AllHidingSpots()[0]->m_spotId, AllHidingSpots()[1]->m_spotId);
}

TEST_F(NavFileTest, ACutShortFileEndsTheLoadWithNothingKept)
{
	const std::vector<uint8_t> golden = GoldenFile();
	// Every length short of the whole file is tried, so the cut falls inside each field once. The
	// full length is left out because it loads.
	for (size_t length = 0; length < golden.size(); ++length)
	{
		qv::LogCapture log;
		const std::vector<uint8_t> cut(golden.begin(), golden.begin() + static_cast<long>(length));
		const NavResult result = Read(cut);
		// Under 4 bytes the magic is incomplete, under 8 the version is. From 8 on the header is
		// recognised and whatever is missing counts as damage: a cut at 7 is a bad version, at 8
		// corrupt data.
		const NavResult expected = length < 4 ? NAV_INVALID_FILE : length < 8 ? NAV_BAD_FILE_VERSION : NAV_CORRUPT_DATA;
		EXPECT_EQ(result, expected) << "cut at " << length;
		if (result == NAV_CORRUPT_DATA)
		{
			EXPECT_TRUE(log.Contains("Damaged navigation file 'maps/tests/nav_tables.nav'")) << length;
		}
		ExpectEmpty("cut at " + std::to_string(length));
	}
}

TEST_F(NavFileTest, CountsLargerThanTheFileAndCoordinatesOutOfTheWorldAreDamage)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// Writes a well-formed area except for the values passed in. The counts are claims only: no
	// links, spots or encounters follow them.
	auto area = [](NavBytes& b, float loX, float hiZ, uint32_t eastCount, uint8_t spots, uint32_t encounters)
	{
		b.U32(1).U16(0).Vec(loX, 0, 0).Vec(100, 100, hiZ).F32(0).F32(0);
		b.U32(0).U32(eastCount).U32(0).U32(0);
		b.U8(spots).U8(0).U32(encounters).U16(0).U32(0).U32(0).F32(0).F32(0);
	};
	struct Case
	{
		const char* name;
		NavBytes bytes;
	};
	std::vector<Case> cases;
	{
		Case c{"area count", Header()};
		c.bytes.U32(0xFFFFFFFF);
		cases.push_back(c);
	}
	{
		Case c{"connection count", Header()};
		c.bytes.U32(1);
		// 0x40000000 ids of 4 bytes make 2^32 bytes, a product that wraps to 0 in 32 bits. The
		// count must be held against the bytes left without such a wrap.
		area(c.bytes, 0, 0, 0x40000000, 0, 0);
		cases.push_back(c);
	}
	{
		Case c{"hiding-spot count", Header()};
		c.bytes.U32(1);
		// 200 spots of 17 bytes would need 3400 bytes, and only 23 follow the count.
		area(c.bytes, 0, 0, 0, 200, 0);
		cases.push_back(c);
	}
	{
		Case c{"encounter count", Header()};
		c.bytes.U32(1);
		area(c.bytes, 0, 0, 0, 0, 0x7FFFFFFF);
		cases.push_back(c);
	}
	{
		Case c{"ladder count", Header()};
		c.bytes.U32(1);
		area(c.bytes, 0, 0, 0, 0, 0);
		c.bytes.U32(1000000);
		cases.push_back(c);
	}
	{
		Case c{"NaN bounds", Header()};
		c.bytes.U32(1);
		area(c.bytes, nan, 0, 0, 0, 0);
		// An empty ladder list completes the file, so the bounds are the only reason left to
		// refuse it. The cases below end the same way.
		c.bytes.U32(0);
		cases.push_back(c);
	}
	{
		Case c{"infinite height", Header()};
		c.bytes.U32(1);
		area(c.bytes, 0, inf, 0, 0, 0);
		c.bytes.U32(0);
		cases.push_back(c);
	}
	{
		Case c{"far out of the world", Header()};
		c.bytes.U32(1);
		// This value is finite, so a test for NaN and infinity alone would let it through; the
		// coordinates need a range as well.
		area(c.bytes, -1.0e30f, 0, 0, 0, 0);
		c.bytes.U32(0);
		cases.push_back(c);
	}
	{
		// West edge east of the east edge: the span is negative, and a grid
		// sized from it once asked for more cells than a vector can hold.
		Case c{"inverted extent", Header()};
		c.bytes.U32(1);
		// Both edges are ordinary numbers taken singly. Only comparing them shows the damage: 100
		// - 2421 = -2321.
		area(c.bytes, 2421.0f, 0, 0, 0, 0);
		c.bytes.U32(0);
		cases.push_back(c);
	}
	{
		// 0 is no area: a link to nothing is written as 0, so an area of that id would take such links for its own.
		Case c{"area id 0", Header()};
		c.bytes.U32(1);
		c.bytes.U32(0).U16(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0);
		c.bytes.U32(0).U32(1).U32(0).U32(0).U32(0);
		c.bytes.U8(0).U8(0).U32(0).U16(0).U32(0).U32(0).F32(0).F32(0);
		c.bytes.U32(0);
		cases.push_back(c);
	}
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		EXPECT_EQ(Read(c.bytes.Bytes()), NAV_CORRUPT_DATA) << c.name;
		EXPECT_TRUE(log.Contains("Damaged navigation file 'maps/tests/nav_tables.nav'")) << c.name;
		ExpectEmpty(c.name);
	}
}

// A stored link whose area or ladder is gone stays, as a link to nothing: counted, passed over by every user, and
// written again as 0.
TEST_F(NavFileTest, DanglingIdsStayAsLinksToNothingAndSay)
{
	NavBytes b = Header();
	b.U32(1);
	b.U32(1).U16(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0);
	b.U32(1).U32(1).U32(1).U32(99).U32(0).U32(0); // to itself (dropped), then to 99 (missing)
	b.U8(0).U8(0);
	// The path enters from area 1, which exists, and leaves to 77, which does not. The path itself
	// is kept with an empty exit.
	b.U32(1).U32(1).U8(0).U32(77).U8(2).U8(1).U32(55).U8(10); // encounter to 77, sighting of spot 55
	b.U16(0).U32(1).U32(42).U32(0).F32(0).F32(0);             // up ladder 42
	b.U32(0);
	qv::LogCapture log;
	ASSERT_EQ(Read(b.Bytes()), NAV_OK);
	CNavArea* area = AllNavAreas()[0];
	EXPECT_EQ(area->NeighbourCount(NAV_NORTH), 0) << "a link to itself is not read";
	ASSERT_EQ(area->NeighbourCount(NAV_EAST), 1);
	EXPECT_EQ(area->NeighbourAt(NAV_EAST, 0), nullptr);
	EXPECT_EQ(area->ConnectionCount(), 1);
	ASSERT_EQ(area->LadderSpans(NAV_LADDER_UP).size(), 1u);
	EXPECT_EQ(area->LadderSpans(NAV_LADDER_UP)[0], nullptr);
	// The east list does hold a null entry, but asking for a link to null must not match it.
	EXPECT_FALSE(area->HasConnectionTo(nullptr, NAV_DIRECTIONS));
	EXPECT_TRUE(area->HasNoTwoWayNeighbour(NAV_EAST));
	EXPECT_TRUE(log.Contains("CNavArea::PostLoad: Corrupt navigation data. Cannot connect Navigation Areas.\n"));
	EXPECT_TRUE(log.Contains("CNavArea::PostLoad: Corrupt navigation ladder data. Cannot connect Navigation Areas.\n"));
	EXPECT_TRUE(log.Contains(
		"CNavArea::PostLoad: Corrupt navigation data. Missing \"to\" Navigation Area for Encounter Spot.\n"));
	EXPECT_TRUE(log.Contains("CNavArea::PostLoad: Corrupt navigation data. Missing Hiding Spot\n"));
	ASSERT_EQ(area->m_encounterPaths.size(), 1u);
	EXPECT_EQ(area->m_encounterPaths[0]->exitArea, nullptr);
	// Writing it again names nothing that is gone: the links to nothing come back as such, and say nothing.
	std::vector<uint8_t> again = Written();
	// Drops the messages of the first load, so that the check below sees only what the second one
	// logs.
	log.Clear();
	ASSERT_EQ(Read(again), NAV_OK);
	EXPECT_FALSE(log.Contains("Cannot connect Navigation Areas")) << log.Text();
	EXPECT_EQ(AllNavAreas()[0]->NeighbourCount(NAV_EAST), 1);
	EXPECT_EQ(AllNavAreas()[0]->LadderSpans(NAV_LADDER_UP).size(), 1u);
	EXPECT_EQ(Written(), again);
}

TEST_F(NavFileTest, ALinkStoredTwiceIsReadBackTwice)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {0, 100, 100, 200, 0}});
	// Pushed straight onto the list, so the duplicate is there whatever AddConnection does with a
	// link that already exists.
	a[0]->m_adjacent[NAV_SOUTH].push_back(a[1]);
	a[0]->m_adjacent[NAV_SOUTH].push_back(a[1]);
	const std::vector<uint8_t> bytes = Written();
	ASSERT_EQ(Read(bytes), NAV_OK);
	ASSERT_EQ(AllNavAreas().size(), 2u);
	EXPECT_EQ(AllNavAreas()[0]->NeighbourCount(NAV_SOUTH), 2) << "the stored links stand as they are";
	EXPECT_EQ(Written(), bytes);
}

TEST_F(NavFileTest, ListsTooLongForTheirFieldsAreCutWithTheWarnings)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}});
	// The spot count is stored in one byte, so 255 is the most it can hold. Without the cut, 300
	// would be stored as 44 and the rest of the file would be misread.
	for (int i = 0; i < 300; ++i)
	{
		HidingSpot* spot = Mesh().NewHidingSpot();
		spot->m_spotPos = Vector(1, 1, 0);
		a[0]->m_spotsInArea.push_back(spot);
	}
	EncounterPath* path = new EncounterPath;
	path->entryArea = path->exitArea = a[0];
	// The sighting count is a byte too. Every sighting names the first spot, which is among the
	// 255 kept, so its id still resolves after the cut.
	for (int i = 0; i < 260; ++i)
		path->sightings.push_back(EncounterSighting{0.25f, AllHidingSpots()[0]});
	a[0]->m_encounterPaths.push_back(path);
	qv::LogCapture log;
	const std::vector<uint8_t> bytes = Written();
	EXPECT_TRUE(log.Contains("Warning: NavArea #1: Truncated hiding spot list to 255\n"));
	EXPECT_TRUE(log.Contains("Warning: NavArea #1: Truncated encounter spot list to 255\n"));
	ASSERT_EQ(Read(bytes), NAV_OK);
	EXPECT_EQ(AllNavAreas()[0]->m_spotsInArea.size(), 255u);
	EXPECT_EQ(AllNavAreas()[0]->m_encounterPaths[0]->sightings.size(), 255u);
	// 0.25 * 255 = 63.75, stored as 63.
	EXPECT_NEAR(AllNavAreas()[0]->m_encounterPaths[0]->sightings[0].fraction, 63.0f / 255.0f, 1e-6);
}

TEST_F(NavFileTest, ApproachRecordsPastSixteenAndLongPlaceNamesAreDropped)
{
	std::string longName(300, 'x');
	NavBytes b;
	b.U32(0xFEEDFACE).U32(9).U32(MapSize());
	// Unknown names are dropped, so "Stairwell" moves up to the first entry.
	b.U16(3)
		.U16(static_cast<uint16_t>(longName.size() + 1))
		.Text(longName)
		.U16(8)
		.Text("Nowhere")
		.U16(10)
		.Text("Stairwell");
	b.U32(1);
	b.U32(1).U16(0).Vec(0, 0, 0).Vec(100, 100, 0).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U8(0);
	// All 20 records must be read, though 16 are kept. Stopping early would leave 4 * 14 = 56
	// bytes to be taken for the encounter count and what follows.
	b.U8(20);
	for (int i = 0; i < 20; ++i)
		b.U32(1).U32(0).U8(7).U32(1).U8(static_cast<uint8_t>(i));
	b.U32(0).U16(1).U32(0).U32(0).F32(0).F32(0);
	b.U32(0);
	ASSERT_EQ(Read(b.Bytes()), NAV_OK);
	CNavArea* area = AllNavAreas()[0];
	EXPECT_EQ(area->ApproachRecordCount(), 16);
	// The last byte of each record is its number, so 15 in the last slot shows that the first
	// sixteen were kept, in order.
	EXPECT_EQ(area->ApproachRecordAt(15).toHow, 15);
	EXPECT_STREQ(Mesh().GetPlaceName(area->m_placeIndex), "Stairwell");
}
} // namespace
