// The camera file: bytes per tag, the version, inherited fields, damaged files,
// saving through the engine's file system, and the sample map's file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_camera_test_util.h"
#include "client/game_layer/qv_camerainfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
using namespace qvcam;

// Iterating as unsigned char matters: a negative char would be widened with its sign and print as
// ffffff80 rather than 80, which the small buffer would truncate.
std::string Hex(const std::string& bytes)
{
	std::string out;
	char two[4];
	for (unsigned char c : bytes)
	{
		snprintf(two, sizeof(two), "%02x", c);
		out += two;
	}
	return out;
}

// Pins the layout against literal bytes first, so the helpers that build test files are themselves
// checked before ParseFile and BuildFile are compared with them. Floats appear lowest byte first:
// 1.0f is 0x3f800000 and so reads 0000803f.
TEST(CameraFile, EachTagsBytesExactly)
{
	Look fixed;
	fixed.id = 7;
	fixed.pos = Vector(1, 2, 3);
	fixed.fov = 60;
	fixed.angles = QAngle(10, 90, 0);
	fixed.spare = 400;
	fixed.move2Next = true;
	// tag, id, position, fov, angles, spare, Move2Next, MoveFromPrev: 42 bytes.
	EXPECT_EQ(Hex(Fixed(fixed)), "02000000"
								 "07000000"
								 "0000803f0000004000004040"
								 "00007042"
								 "000020410000b44200000000"
								 "0000c843"
								 "01"
								 "00");

	// Starts as a copy of the fixed camera, so the expected bytes differ only in the tag, the two
	// limits and the last flag.
	Look look = fixed;
	look.maxYaw = 30;
	look.maxPitch = 20;
	look.moveFromPrev = true;
	// tag, id, position, fov, angles, spare, Move2Next, max yaw, max pitch, MoveFromPrev: 50 bytes.
	EXPECT_EQ(Hex(LookAt(look)), "01000000"
								 "07000000"
								 "0000803f0000004000004040"
								 "00007042"
								 "000020410000b44200000000"
								 "0000c843"
								 "01"
								 "0000f041"
								 "0000a041"
								 "01");
	// One point in each list gives 50 + 12 * 2 = 74 bytes. The spare value and the two drags are
	// not set here, so the expected 400, 5 and 10 are the helper's defaults.
	RailCam small;
	small.id = 7;
	small.pos = Vector(1, 2, 3);
	small.fov = 60;
	small.move2Next = true;
	small.rail = {Vector(0, 0, 0)};
	small.track = {Vector(0, 50, 0)};
	small.forceLead = 0.25f;
	// tag, id, position, fov, spare, Move2Next, MoveFromPrev, n and the rail, m and the track,
	// forceLead, movingDrag, stillDrag: 50 + 12 (n + m) bytes.
	EXPECT_EQ(Hex(Rail(small)), "04000000"
								"07000000"
								"0000803f0000004000004040"
								"00007042"
								"0000c843"
								"01"
								"00"
								"01000000"
								"000000000000000000000000"
								"01000000"
								"0000000000004842"
								"00000000"
								"0000803e"
								"0000a040"
								"00002041");
	RailCam rail;
	rail.rail = {Vector(0, 0, 0), Vector(100, 0, 0)};
	rail.track = {Vector(0, 50, 0)};
	struct Case
	{
		std::string record;
		size_t size;
		int32_t type;
	} cases[] = {
		{LookAt(look), 50, 1},
		{Fixed(fixed), 42, 2},
		{Security(), 4, 3},
		{Rail(rail), 50 + 12 * 3, 4},
	};
	// Each record follows a fixed camera, so that it has fields to inherit. Writing back must not
	// let these leak out: the security camera holds the fixed camera's id and position in memory
	// but must still be written as four bytes.
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.record.size(), c.size) << c.type;
		QVCameraInfo info;
		qv::LogCapture log;
		info.ParseFile(File({Fixed(fixed), c.record}), "cams");
		EXPECT_EQ(log.Warnings(), "") << c.type;
		ASSERT_EQ(info.Cameras().size(), 2u) << c.type;
		EXPECT_EQ(info.Cameras()[1].type, c.type);
		EXPECT_EQ(info.BuildFile(), File({Fixed(fixed), c.record})) << "written back as read: tag " << c.type;
	}

	// Fields in their places.
	QVCameraInfo info;
	info.ParseFile(File({LookAt(look), Rail(rail)}), "cams");
	const QVCameraRecord& a = info.Cameras()[0];
	EXPECT_EQ(a.id, 7);
	EXPECT_EQ(a.position, Vector(1, 2, 3));
	EXPECT_EQ(a.fov, 60);
	EXPECT_EQ(a.angles, QAngle(10, 90, 0));
	EXPECT_EQ(a.maxYaw, 30);
	EXPECT_EQ(a.maxPitch, 20);
	EXPECT_TRUE(a.move2Next);
	EXPECT_TRUE(a.moveFromPrev);
	const QVCameraRecord& r = info.Cameras()[1];
	EXPECT_EQ(r.rail.size(), 2u);
	EXPECT_EQ(r.track.size(), 1u);
	// Exact comparison is right here because the reader copies the float's bits without any
	// arithmetic.
	EXPECT_EQ(r.forceLead, 0.1f);
	EXPECT_EQ(r.stillDrag, 10);
	EXPECT_FALSE(r.move2Next);
	EXPECT_EQ(r.rail[1].t, 1.0f) << "t values are prepared after loading";
}

TEST(CameraFile, TheVersionIsOnePointOneExactly)
{
	// The first value is the float next above 1.1f, so even a comparison with the smallest
	// tolerance would fail this test.
	for (float version : {1.1000001f, 1.0f, 1.2f, 0.0f})
	{
		QVCameraInfo info;
		qv::LogCapture log;
		info.ParseFile(File({Fixed(Look())}, version), "cams");
		EXPECT_EQ(log.Warnings(), "CAMERA:  Camera file version is not supported anymore! \n") << version;
		EXPECT_TRUE(info.Cameras().empty());
	}
	QVCameraInfo info;
	qv::LogCapture log;
	// A bare header of eight bytes with a count of zero is a valid file.
	info.ParseFile(File({}), "cams");
	EXPECT_EQ(log.Warnings(), "") << "no records is no fault";
	EXPECT_TRUE(info.Cameras().empty());
}

TEST(CameraFile, FieldsATagDoesNotStoreKeepThePreviousRecords)
{
	Look look;
	look.id = 1;
	look.angles = QAngle(5, 45, 0);
	look.maxYaw = 30;
	look.maxPitch = 10;
	RailCam rail;
	rail.id = 2;
	rail.fov = 90;
	rail.rail = {Vector(0, 0, 0), Vector(10, 0, 0)};
	rail.track = {Vector(0, 5, 0), Vector(10, 5, 0)};
	QVCameraInfo info;
	// The order matters, as each record shows what it takes from the one before. The security
	// camera appears first, with nothing to inherit, and again after the rail camera; the bare tag
	// 9 stands for an unknown type.
	info.ParseFile(File({Security(), LookAt(look), Rail(rail), Security(), Bytes().I(9), Fixed(Look())}), "cams");
	const std::vector<QVCameraRecord>& c = info.Cameras();
	ASSERT_EQ(c.size(), 6u);
	// Before any record: id -1, field of view 75, the rest 0.
	EXPECT_EQ(c[0].type, 3);
	EXPECT_EQ(c[0].id, -1);
	EXPECT_EQ(c[0].fov, 75);
	EXPECT_EQ(c[0].position, Vector());
	// The rail camera keeps the look-at camera's angles and limits.
	EXPECT_EQ(c[2].angles, QAngle(5, 45, 0));
	EXPECT_EQ(c[2].maxYaw, 30);
	// The security camera after it is a copy of it but for its type.
	EXPECT_EQ(c[3].id, 2);
	EXPECT_EQ(c[3].fov, 90);
	EXPECT_EQ(c[3].rail.size(), 2u);
	// An unknown tag: id -1 and field of view 75, the rest inherited; the next record inherits that.
	EXPECT_EQ(c[4].type, 9);
	EXPECT_EQ(c[4].id, -1);
	EXPECT_EQ(c[4].fov, 75);
	EXPECT_EQ(c[4].rail.size(), 2u);
	// A fixed record does not store a rail, so the points have passed through the security and
	// unknown records from the rail camera at index 2.
	EXPECT_EQ(c[5].rail.size(), 2u);
	// Saved as it was read: the unknown record as its tag alone.
	EXPECT_EQ(info.BuildFile(), File({Security(), LookAt(look), Rail(rail), Security(), Bytes().I(9), Fixed(Look())}));
}

TEST(CameraFile, DamagedFilesKeepTheWholeRecordsBeforeTheDamage)
{
	Look one;
	RailCam rail;
	rail.rail = {Vector(0, 0, 0), Vector(10, 0, 0)};
	rail.track = {Vector(0, 5, 0), Vector(10, 5, 0)};
	// Placed behind the bad counts so that there is plenty of data to read, and only the count
	// itself can cause the refusal.
	std::string good = Fixed(one) + Rail(rail);
	// A rail record up to its rail count, 30 bytes in all. The cases append a count of their own
	// to it.
	std::string head = Bytes().I(4).I(4).V(Vector()).F(75).F(400).B(false).B(false);
	struct Case
	{
		const char* what;
		std::string file;
		// The number of cameras expected to remain, those read completely before the damage.
		size_t kept;
		// The tail of the expected warning; for an empty one the log is not compared.
		const char* message;
	} cases[] = {
		{"a negative count", Bytes().F(1.1f).I(-1).Raw(good), 0, "at byte 4 (record 0)"},
		{"a count past the bytes", Bytes().F(1.1f).I(0x7FFFFFFF).Raw(good), 0, "at byte 4 (record 0)"},
		{"one record too many", File({Fixed(one), Fixed(one)}).substr(0, 8 + 42 + 41), 1, "at byte 50 (record 1)"},
		{"bytes after the last record", File({Fixed(one), Security()}) + std::string("\x02\0\0\0", 4), 2, ""},
		{"a rail count past the bytes", File({Fixed(one), Bytes().Raw(head).I(1000000).Str()}), 1,
		 "at byte 50 (record 1)"},
		{"a negative rail count", File({Fixed(one), Bytes().Raw(head).I(-5).Str()}), 1, "at byte 50 (record 1)"},
		{"a track count past the bytes",
		 File({Fixed(one), Bytes().Raw(head).Points({Vector()}).I(0x10000000).F(0).F(0).F(0).Str()}), 1,
		 "at byte 50 (record 1)"},
		{"a rail cut before its drags", File({Fixed(one), Rail(rail)}).substr(0, 8 + 42 + 50 + 48 - 4), 1,
		 "at byte 50 (record 1)"},
	};
	// The reported offset is where the damaged record starts, not the field that failed: 8 header
	// bytes plus a 42-byte fixed record give 50. In the last case only four bytes are missing, yet
	// the track count already fails: 32 bytes follow it, 12 are reserved for the closing floats,
	// and the remaining 20 hold one point, not two. Bytes after the last counted record are never
	// looked at.
	for (const Case& c : cases)
	{
		QVCameraInfo info;
		qv::LogCapture log;
		info.ParseFile(c.file, "maps/x_cameraInfo.binary");
		EXPECT_EQ(info.Cameras().size(), c.kept) << c.what;
		if (*c.message)
		{
			EXPECT_EQ(log.Warnings(),
					  std::string("CAMERA:  Camera file maps/x_cameraInfo.binary is damaged ") + c.message + "\n")
				<< c.what;
		}
	}
	// The count says three records but only two follow.
	QVCameraInfo info;
	qv::LogCapture log;
	std::string file = File({Fixed(one), Security()});
	// Overwrites the low byte of the count, turning 2 into 3. This passes the first check, since
	// 46 bytes could hold up to 11 bare tags, so the damage shows only at the third record. That
	// would start at 8 + 42 + 4 = 54, the end of the file.
	file[4] = 3;
	info.ParseFile(file, "f");
	EXPECT_EQ(info.Cameras().size(), 2u);
	EXPECT_EQ(log.Warnings(), "CAMERA:  Camera file f is damaged at byte 54 (record 2)\n");
}

TEST(CameraFile, MutatedFilesNeverReadPastTheirBytes)
{
	RailCam rail;
	rail.rail = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0)};
	rail.track = {Vector(0, 5, 0), Vector(10, 5, 0)};
	Look look;
	look.maxYaw = 30;
	std::vector<std::string> seeds = {File({LookAt(look), Fixed(look), Security(), Rail(rail)}),
									  qv::ReadSourceFile("game/maps/gamelayer_bridges_cameraInfo.binary")};
	// An empty string would mean the sample could not be read, and the campaign would lose its
	// real-world seed.
	ASSERT_FALSE(seeds[1].empty());
	qvfuzz::Campaign campaign(seeds);
	// Captures the warnings that damaged inputs produce.
	qv::LogCapture quiet;
	int inputs = campaign.Run(qvfuzz::Iterations(2000),
							  [](const std::string& input, qvfuzz::Rng& rng)
							  {
								  QVCameraInfo info;
								  info.ParseFile(input, "fuzz");
								  // Every camera costs at least its four-byte tag, so a longer
								  // list would mean records were made from bytes that are not
								  // there.
								  ASSERT_LE(info.Cameras().size(), input.size() / 4);
								  // What was read is written back and read again the same.
								  QVCameraInfo again;
								  // Compares only the number of cameras, because BuildFile may
								  // replace a field of view outside its range, so the contents can
								  // differ.
								  again.ParseFile(info.BuildFile(), "again");
								  ASSERT_EQ(again.Cameras().size(), info.Cameras().size());
								  bool moved = false;
								  // Running a few frames takes the odd values that parsing lets
								  // through into the zone switch, the track projection and the
								  // rail mover.
								  for (int frame = 0; frame < 4; ++frame)
									  info.Update(0.05f, static_cast<int32_t>(rng.Below(6)) - 1,
												  Vector(static_cast<float>(rng.Below(200)), 5, 0), QAngle(),
												  Vector(rng.OneIn(2) ? 100.0f : 0.0f, 0, 0), moved);
							  });
	// A replay runs chosen inputs rather than a full campaign, so the minimum count applies only
	// outside it.
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 2000);
	}
}

// The camera file through the engine's file system: read from the write folder
// first, written there by a rename over the old file.
class CameraFileOnDisk : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Must be a writable array, because mkdtemp replaces the X characters in place.
		char folder[] = "/tmp/qvcam_XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		m_dir = folder;
		mkdir((m_dir + "/write").c_str(), 0755);
		// The order of the search paths matters: the write folder comes first, so a saved file
		// hides the one shipped in the game folder. Its maps folder is not made here, which leaves
		// that to Save.
		m_files.AddSearchPath((m_dir + "/write").c_str(), "MOD");
		m_files.AddSearchPath((qv::SourceDir() + "/game").c_str(), "MOD");
		filesystem = &m_files;
	}
	void TearDown() override
	{
		// The global must stop pointing at m_files before the fixture, which owns it, is
		// destroyed.
		filesystem = nullptr;
		ASSERT_EQ(system(("rm -rf '" + m_dir + "'").c_str()), 0);
	}
	std::string WriteFolderFile(const char* name)
	{
		// A missing file yields an empty string, which the tests use to show that nothing was
		// written.
		std::ifstream in(m_dir + "/write/maps/" + name, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}

	std::string m_dir;
	CHostFileSystem m_files;
};

TEST_F(CameraFileOnDisk, TheSampleFileLoadsSavesAndLoadsTheSame)
{
	const std::string original = qv::ReadSourceFile("game/maps/gamelayer_bridges_cameraInfo.binary");
	QVCameraInfo info;
	qv::LogCapture log;
	info.Load("gamelayer_bridges");
	EXPECT_EQ(log.Text(), "CAMERA: Loading Camera Info") << "no line end: the next message runs on from it";
	EXPECT_EQ(info.FilePath(), "maps/gamelayer_bridges_cameraInfo.binary");
	ASSERT_EQ(info.Cameras().size(), 4u);
	EXPECT_EQ(info.Cameras()[1].type, QV_CAMERA_LOOK_AT);
	EXPECT_EQ(info.Cameras()[1].maxYaw, 30);
	EXPECT_EQ(info.Cameras()[3].rail.size(), 3u);

	EXPECT_TRUE(info.Save());
	EXPECT_EQ(WriteFolderFile("gamelayer_bridges_cameraInfo.binary"), "") << "nothing changed, nothing written";
	// Putting a camera back unchanged is enough to mark the list as changed, so the save really
	// writes, and the result can still be compared byte for byte with the original.
	info.ReplaceCamera(info.GetCamera(0));
	EXPECT_TRUE(info.IsChanged());
	EXPECT_TRUE(info.Save());
	EXPECT_TRUE(info.IsChanged()) << "changed means replaced since loading; a save does not clear it";
	EXPECT_EQ(WriteFolderFile("gamelayer_bridges_cameraInfo.binary"), original);
	// The rename has consumed the temporary file, so it must no longer exist.
	EXPECT_EQ(access((m_dir + "/write/maps/gamelayer_bridges_cameraInfo.binary.tmp").c_str(), F_OK), -1);

	// A zone without a camera gets a fixed one, which the next save writes as well.
	bool moved = false;
	// Zone 7 has no camera, so SwitchZone appends one at the player's position. The earlier
	// replacement still counts as a change, which is why the following Save does not return early.
	info.Update(0.02f, 7, Vector(10, 20, 30), QAngle(0, 90, 0), Vector(0, 0, 0), moved);
	EXPECT_TRUE(info.Save());
	QVCameraInfo withNew;
	withNew.Load("gamelayer_bridges");
	ASSERT_EQ(withNew.Cameras().size(), 5u);
	EXPECT_EQ(withNew.Cameras()[4].id, 7);
	EXPECT_EQ(withNew.Cameras()[4].type, QV_CAMERA_FIXED);

	// The write folder's copy comes first at the next load.
	QVCameraRecord changed = info.GetCamera(0);
	// Lies between the two upper limits, 140 when writing and 200 when running, so memory and file
	// are expected to differ.
	changed.fov = 150; // kept while running, written as 75
	changed.position = Vector(1, 2, 3);
	info.ReplaceCamera(changed);
	ASSERT_TRUE(info.Save());
	QVCameraInfo again;
	again.Load("gamelayer_bridges");
	EXPECT_EQ(again.GetCamera(0).position, Vector(1, 2, 3));
	EXPECT_EQ(again.GetCamera(0).fov, 75);
	EXPECT_EQ(info.GetCamera(0).fov, 150);
}

// Keeps the binary sample and its text description in step: the script rebuilds the file from the
// text, and the result must match byte for byte. Without python3 the test is skipped rather than
// failed.
TEST_F(CameraFileOnDisk, TheSampleFileIsWhatItsDescriptionMakes)
{
	if (system("python3 --version > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "python3 is not installed";
	const std::string out = m_dir + "/made.binary";
	ASSERT_EQ(system(("python3 '" + qv::SourceDir() + "/scripts/camera_file.py' '" + qv::SourceDir() +
					  "/game/maps/gamelayer_bridges_cameraInfo.txt' '" + out + "'")
						 .c_str()),
			  0);
	std::ifstream in(out, std::ios::binary);
	std::stringstream made;
	made << in.rdbuf();
	EXPECT_EQ(made.str(), qv::ReadSourceFile("game/maps/gamelayer_bridges_cameraInfo.binary"))
		<< "run scripts/camera_file.py game/maps/gamelayer_bridges_cameraInfo.txt";
}

TEST_F(CameraFileOnDisk, AFailedSaveSaysSoAndKeepsTheOldFile)
{
	QVCameraInfo info;
	info.Load("gamelayer_bridges");
	info.ReplaceCamera(info.GetCamera(0));
	ASSERT_TRUE(info.Save());
	const std::string saved = WriteFolderFile("gamelayer_bridges_cameraInfo.binary");
	// A folder where the temporary file would go.
	ASSERT_EQ(mkdir((m_dir + "/write/maps/gamelayer_bridges_cameraInfo.binary.tmp").c_str(), 0755), 0);
	// A real difference is needed here, otherwise the old and the new file would have the same
	// bytes and the last comparison would prove nothing.
	QVCameraRecord changed = info.GetCamera(1);
	changed.maxYaw = 5;
	info.ReplaceCamera(changed);
	qv::LogCapture log;
	EXPECT_FALSE(info.Save());
	EXPECT_EQ(log.Warnings(), "CAMERA:  Unable to save camera file maps/gamelayer_bridges_cameraInfo.binary\n");
	// The change stays pending after the failure, so a later Save tries again.
	EXPECT_TRUE(info.IsChanged());
	EXPECT_EQ(WriteFolderFile("gamelayer_bridges_cameraInfo.binary"), saved);

	// A missing file is silent and leaves no cameras; so is a replaced camera of an unknown id.
	QVCameraInfo none;
	log.Clear();
	none.Load("no_such_map");
	EXPECT_EQ(log.Text(), "");
	EXPECT_TRUE(none.Cameras().empty());
	// No camera has this id, so ReplaceCamera finds nothing to overwrite and does not mark the
	// list as changed.
	QVCameraRecord stranger;
	stranger.id = 42;
	none.ReplaceCamera(stranger);
	EXPECT_FALSE(none.IsChanged());
}
} // namespace
