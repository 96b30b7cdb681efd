// The host's material system: material files read from the game folder, names
// it refuses, and the record of what was drawn through its dynamic mesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_materials.h"

// The text mixes quoted and bare words with a line comment, and both spellings must parse alike.
// Keys the record has fields for go to those fields.
TEST(HostMaterialFile, ReadsWhatAMaterialSays)
{
	HostMaterialRecord record;
	ASSERT_TRUE(HostMaterial_Parse("\"Sprite\"\n{\n // a comment\n \"$width\" \"64\"\n $height 16\n"
								   " \"$frames\" \"4\"\n \"$page\" \"Particle/Page1\"\n"
								   " \"$pageoffset\" \"[0.25 0.5]\"\n \"$pagescale\" \"[0.5 0.25]\"\n"
								   " \"$needsframebuffer\" \"1\"\n \"$spritesize\" \"12\"\n}\n",
								   "materials/x.vmt", record));
	EXPECT_EQ(record.width, 64);
	EXPECT_EQ(record.height, 16);
	EXPECT_EQ(record.frames, 4);
	// The page name comes back in lower case, though the file spells it "Particle/Page1".
	EXPECT_EQ(record.page, "particle/page1");
	EXPECT_FLOAT_EQ(record.pageOffset[1], 0.5f);
	EXPECT_FLOAT_EQ(record.pageScale[0], 0.5f);
	EXPECT_TRUE(record.needsFrameBuffer);
	// Seven of the eight keys went into fields of their own, so the list of variables holds just
	// the one the record has no field for.
	ASSERT_EQ(record.variables.size(), 1u);
	EXPECT_EQ(record.variables[0].first, "$spritesize");
	EXPECT_TRUE(record.proxies.empty());
}

// A proxy is a named block of keys inside "Proxies". Their order in the file is kept, and so is
// the case of "Sine" and "resultVar", unlike the page name above.
TEST(HostMaterialFile, ReadsTheProxiesBlockInOrderWithNamesAsWritten)
{
	HostMaterialRecord record;
	ASSERT_TRUE(HostMaterial_Parse("\"Generic\" { \"$r\" \"\" \"Proxies\" { \"Sine\" { \"resultVar\" \"$r[1]\" "
								   "\"sinePeriod\" \"2\" } \"Empty\" { } } \"$alpha\" \"1\" }",
								   "materials/p.vmt", record));
	ASSERT_EQ(record.proxies.size(), 2u);
	EXPECT_EQ(record.proxies[0].name, "Sine");
	ASSERT_EQ(record.proxies[0].keys.size(), 2u);
	EXPECT_EQ(record.proxies[0].keys[0].first, "resultVar");
	EXPECT_EQ(record.proxies[0].keys[0].second, "$r[1]");
	// A proxy with an empty body still counts as a proxy, with no keys.
	EXPECT_EQ(record.proxies[1].name, "Empty");
	EXPECT_TRUE(record.proxies[1].keys.empty());
	// The two are $r, whose value is empty, and $alpha, which follows the block: leaving the block
	// must bring the parser back to the material's own level.
	EXPECT_EQ(record.variables.size(), 2u) << "variables after the block still count";
}

TEST(HostMaterialFile, RefusesMalformedText)
{
	// Each row breaks one rule: a shader name and a closed body must be there, each key needs a
	// name and a value, sizes are whole numbers not below zero, pairs have two finite parts,
	// nothing follows the last brace, and "Proxies" is the one nested block taken, exactly two
	// levels deep.
	const char* const bad[] = {
		"",
		"{ }",
		"\"Sprite\"",
		"\"Sprite\" \"$width\" \"4\" }",
		"\"Sprite\" { \"$width\" }",
		"\"Sprite\" { \"$width\" \"wide\" }",
		"\"Sprite\" { \"$width\" \"-3\" }",
		"\"Sprite\" { \"$pageoffset\" \"[0.5]\" }",
		// Finite as a double but beyond what a float holds: the scale would be infinite.
		"\"Sprite\" { \"$pagescale\" \"[0 2e52]\" }",
		"\"Sprite\" { \"$pageoffset\" \"[-2.2e90 0]\" }",
		"\"Sprite\" { \"$basetexture\" \"open",
		"\"Sprite\" { \"$width\" \"4\"",
		"\"Sprite\" { { } }",
		"\"Sprite\" { } trailing",
		"\"Sprite\" { \"Proxies\" { \"Sine\" { \"resultVar\" } } }",
		"\"Sprite\" { \"Proxies\" { \"Sine\" \"resultVar\" } }",
		"\"Sprite\" { \"Proxies\" { \"Sine\" { \"a\" { } } } }",
		"\"Sprite\" { \"Proxies\" { \"Sine\" { }",
		"\"Sprite\" { \"Other\" { } }",
		"\"Sprite\" { \"\" \"4\" }",
	};
	for (const char* text : bad)
	{
		HostMaterialRecord record;
		EXPECT_FALSE(HostMaterial_Parse(text, "materials/bad.vmt", record)) << text;
	}
}

// A name is judged by its parts between slashes, and a backslash counts as a slash.
// "particle/..smoke" passes because its dots are only the start of a longer part, while
// "particle/../../x" has parts that are exactly two dots. An empty name, a leading slash and a
// drive letter are refused too.
TEST(HostMaterialFile, NamesThatLeaveTheMaterialsFolderAreUnsafe)
{
	struct Row
	{
		const char* name;
		bool unsafe;
	} rows[] = {
		{"particle/smoke", false}, {"particle/..smoke", false}, {"", true},
		{"/etc/passwd", true},	   {"\\share\\x", true},		{"c:/x", true},
		{"../secret", true},	   {"particle/../../x", true},	{"particle\\..\\x", true},
	};
	for (const Row& row : rows)
		EXPECT_EQ(HostMaterial_IsUnsafeName(row.name), row.unsafe) << row.name;
}

namespace
{
// Gives each test a game folder of its own and a new material system. The file system is shared by
// the whole process, so its search paths are cleared on both sides of a test; otherwise a lookup
// could find another test's files.
class HostMaterialsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The running test's name is part of the path, which keeps the files of one test out of
		// the lookups of the next.
		m_folder = ::testing::TempDir() + "host_materials_" +
				   ::testing::UnitTest::GetInstance()->current_test_info()->name();
		// The fx folder has to exist before Write is called, as an output stream creates files but
		// not folders.
		ASSERT_EQ(std::system(("mkdir -p " + m_folder + "/materials/fx").c_str()), 0);
		HostFileSystem().RemoveAllSearchPaths();
		HostFileSystem().AddSearchPath(m_folder.c_str(), "GAME");
	}
	void TearDown() override { HostFileSystem().RemoveAllSearchPaths(); }
	// Takes a name relative to the materials folder, without its ending. The stream is a
	// temporary, closed at the end of the statement, so the text is on disk before the next lookup
	// reads it.
	void Write(const std::string& name, const std::string& text)
	{
		std::ofstream(m_folder + "/materials/" + name + ".vmt") << text;
	}
	std::string m_folder;
	CHostMaterialSystem m_materials;
};
} // namespace

// Two outcomes are told apart: a file that is not there gives a usable material with default
// values, while text that does not parse or a name that leaves the folder gives the placeholder.
TEST_F(HostMaterialsTest, MissingFilesGiveDefaultsBadOnesThePlaceholder)
{
	Write("fx/good", "Sprite { $width 128 $page fx/page $pageoffset \"[0 0]\" $pagescale \"[1 1]\" "
					 "$spritesize 24 $color \"[1 0.5 0.25]\" $basetexture fx/good }");
	Write("fx/bad", "Sprite { $width");
	IMaterial* missing = m_materials.LookupMaterial("fx/none", TEXTURE_GROUP_PARTICLE, false);
	EXPECT_FALSE(missing->IsMissingMaterial());
	EXPECT_EQ(missing->GetMappingWidth(), 32);
	EXPECT_FALSE(missing->InMaterialPage());

	EXPECT_TRUE(m_materials.LookupMaterial("fx/bad", TEXTURE_GROUP_PARTICLE, false)->IsMissingMaterial());
	// The name is refused for its form alone; the good file written above does not help it.
	EXPECT_TRUE(m_materials.LookupMaterial("../fx/good", TEXTURE_GROUP_PARTICLE, false)->IsMissingMaterial());
	EXPECT_TRUE(m_materials.LookupMaterial("/fx/good", TEXTURE_GROUP_PARTICLE, false)->IsMissingMaterial());

	// Case and backslashes are evened out before the lookup, so both spellings give the same
	// object and callers may compare materials by pointer.
	IMaterial* good = m_materials.LookupMaterial("FX\\Good", TEXTURE_GROUP_PARTICLE, false);
	EXPECT_EQ(good, m_materials.LookupMaterial("fx/good", TEXTURE_GROUP_PARTICLE, false)) << "one per name";
	EXPECT_EQ(good->GetMappingWidth(), 128);
	ASSERT_TRUE(good->InMaterialPage());
	// No file was written for the page, so it is itself a material made from defaults, known by
	// its name.
	EXPECT_STREQ(good->GetMaterialPage()->GetName(), "fx/page");
	bool found = false;
	// Variables are found whatever the case of the name asked for.
	IMaterialVar* size = good->FindMaterialVariable("$SpriteSize", &found);
	ASSERT_TRUE(found && size);
	// The type follows from how the value is written: 24 is a whole number, three numbers in
	// brackets are a vector of three components, and $basetexture is a texture.
	EXPECT_EQ(size->GetType(), MATERIAL_VAR_TYPE_INT);
	EXPECT_EQ(size->GetInt(), 24);
	IMaterialVar* color = good->FindMaterialVariable("$color", &found);
	ASSERT_TRUE(color);
	EXPECT_EQ(color->GetType(), MATERIAL_VAR_TYPE_VECTOR);
	EXPECT_EQ(color->ComponentCount(), 3);
	EXPECT_EQ(good->FindMaterialVariable("$basetexture", &found)->GetType(), MATERIAL_VAR_TYPE_TEXTURE);
	// An unknown variable gives null and must also write false to found, which the first lookup
	// had left true.
	EXPECT_EQ(good->FindMaterialVariable("$nothing", &found), nullptr);
	EXPECT_FALSE(found);
}

// Looking up fx/a leads to fx/b and from there back to fx/a. The lookup has to return, and the
// loop alone does not turn the material into the placeholder.
TEST_F(HostMaterialsTest, PagesThatNameEachOtherEndWithoutEnd)
{
	Write("fx/a", "Sprite { $page fx/b }");
	Write("fx/b", "Sprite { $page fx/a }");
	IMaterial* a = m_materials.LookupMaterial("fx/a", TEXTURE_GROUP_PARTICLE, false);
	ASSERT_NE(a, nullptr);
	EXPECT_FALSE(a->IsMissingMaterial());
}

TEST_F(HostMaterialsTest, DrawsInViewSpaceAreRecordedInTheWorld)
{
	// A view at (100, 0, 0) looking down +x: world (150, 10, 0) is 50 ahead, 10 to the left.
	const float view[16] = {0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 100, 0, 0, 0, 1};
	// The mode picks the matrix that LoadMatrix and LoadIdentity write to, so it is set before
	// either.
	m_materials.MatrixMode(MATERIAL_VIEW);
	m_materials.LoadMatrix(view);
	m_materials.BeginFrame(7);
	IMaterial* smoke = m_materials.LookupMaterial("fx/smoke", TEXTURE_GROUP_PARTICLE, false);
	m_materials.Bind(smoke, nullptr);
	// The particle code draws in view space with identity matrices and the view as override.
	m_materials.EnableViewOverride(true);
	m_materials.SetViewOverrideMatrix(view);
	// With the identity loaded, only the override still knows where the viewer stands; the record
	// must use it to carry the vertices back to the world.
	m_materials.LoadIdentity();
	IMesh* mesh = m_materials.DynamicMeshFor(true, nullptr, nullptr, nullptr);
	MeshWriteDesc desc;
	mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
	mesh->LockMesh(4, 6, desc);
	const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
	for (int i = 0; i < 4; ++i)
	{
		// The stride is in bytes, so the step to vertex i is made on a char pointer and only then
		// turned into floats.
		float* p = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.position) + i * desc.positionStride);
		// The quad's middle is (-10, 0, -50) in view space. The rows of the view give view x = -y,
		// view y = z and view z = 100 - x, so the middle lies at x = 150, y = 10, z = 0 in the
		// world.
		p[0] = -10.0f + corners[i][0];
		p[1] = corners[i][1];
		p[2] = -50.0f;
		unsigned char* c = desc.color + i * desc.colorStride;
		c[0] = 30; // blue first
		c[1] = 20;
		c[2] = 10;
		c[3] = 255;
	}
	// Four vertices and no indices are handed over, and the line expected below counts those four
	// vertices.
	mesh->UnlockMesh(4, 0, desc);
	mesh->Draw();
	// The real view goes back in place of the identity before painting, as the picture below is
	// expected from the viewer at (100, 0, 0).
	m_materials.EnableViewOverride(false);
	m_materials.LoadMatrix(view);
	ASSERT_EQ(m_materials.Draws().size(), 1u);
	const HostMeshDraw& draw = m_materials.Draws()[0];
	EXPECT_NEAR(draw.centre.x, 150.0f, 1e-4f);
	EXPECT_NEAR(draw.centre.y, 10.0f, 1e-4f);
	EXPECT_NEAR(draw.centre.z, 0.0f, 1e-4f);
	// The mesh takes blue first and the record keeps red first: the 10 written at byte 2 is read
	// back at index 0.
	EXPECT_EQ(draw.vertices[0].color[0], 10) << "red again";
	EXPECT_EQ(draw.vertices[0].color[2], 30);
	EXPECT_EQ(m_materials.DrawLines(),
			  std::vector<std::string>{"draw: frame 7 mesh fx/smoke triangles count=4 centre 150.0 10.0 0.0"});

	// The picture sees the quad as one dot in its colour, in the middle and left of centre.
	CGuiRaster raster(200, 100, Color(0, 0, 0, 255));
	HostPaintDraws(raster, m_materials);
	// Half the picture, 100 pixels, covers 50 units at 50 ahead, so a unit is 2 pixels. Ten units
	// to the left is 20 pixels from the middle: 100 - 20 = 80.
	EXPECT_EQ(raster.Pixel(80, 50).r(), 10);
	EXPECT_EQ(raster.Pixel(100, 50).r(), 0);
}

// The quad is 40 units by half a unit, or 80 pixels by one. Painted as a dot at its centre it
// would lose its length, so the picture has to follow its long axis.
TEST_F(HostMaterialsTest, AQuadMuchLongerThanItIsWidePaintsAsALine)
{
	// A view at the origin looking down +x; the streak runs 40 units across the view, 50 ahead.
	const float view[16] = {0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1};
	m_materials.MatrixMode(MATERIAL_VIEW);
	m_materials.LoadMatrix(view);
	m_materials.BeginFrame(1);
	m_materials.Bind(m_materials.LookupMaterial("fx/spark", TEXTURE_GROUP_PARTICLE, false), nullptr);
	m_materials.EnableViewOverride(true);
	m_materials.SetViewOverrideMatrix(view);
	m_materials.LoadIdentity();
	IMesh* mesh = m_materials.DynamicMeshFor(true, nullptr, nullptr, nullptr);
	MeshWriteDesc desc;
	mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
	mesh->LockMesh(4, 6, desc);
	// start - side, start + side, end + side, end - side: half a unit wide.
	const float corners[4][2] = {{-20, -0.25f}, {-20, 0.25f}, {20, 0.25f}, {20, -0.25f}};
	for (int i = 0; i < 4; ++i)
	{
		float* p = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.position) + i * desc.positionStride);
		p[0] = corners[i][0];
		p[1] = corners[i][1];
		p[2] = -50.0f;
		unsigned char* c = desc.color + i * desc.colorStride;
		c[0] = c[1] = c[2] = c[3] = 255;
	}
	mesh->UnlockMesh(4, 0, desc);
	mesh->Draw();
	m_materials.EnableViewOverride(false);
	m_materials.LoadMatrix(view);

	CGuiRaster raster(200, 100, Color(0, 0, 0, 255));
	HostPaintDraws(raster, m_materials);
	// 40 units at 50 ahead span 80 pixels of a 200-pixel view: x 60 to 140 on the middle row.
	for (int x : {62, 100, 138})
		EXPECT_EQ(raster.Pixel(x, 50).r(), 255) << x;
	// The streak's left end is at x = 60, so a pixel 20 further out must keep the background.
	EXPECT_EQ(raster.Pixel(40, 50).r(), 0);
	EXPECT_EQ(raster.Pixel(100, 45).r(), 0) << "a line, not a dot";
}

// A panel's overlay (the damage indicator's red over the whole screen) is a quad in
// screen pixels: the picture fills it, never draws its corners' pairs as lines.
TEST_F(HostMaterialsTest, AScreenQuadFillsItsAreaEvenly)
{
	m_materials.BeginFrame(1);
	// While this is set, the positions are taken as pixels of the screen, which is why no view is
	// loaded here.
	m_materials.m_panelSpace = true;
	IMesh* mesh = m_materials.DynamicMeshFor(true, nullptr, nullptr, nullptr);
	MeshWriteDesc desc;
	mesh->SetPrimitiveType(MATERIAL_QUADS);
	mesh->LockMesh(4, 0, desc);
	// The corners go round the edge of the 200 by 100 picture in order, as a quad needs; crossed
	// corners would not cover the area.
	const float corners[4][2] = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
	for (int i = 0; i < 4; ++i)
	{
		float* p = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.position) + i * desc.positionStride);
		p[0] = corners[i][0];
		p[1] = corners[i][1];
		p[2] = 0.0f;
		unsigned char* c = desc.color + i * desc.colorStride;
		c[0] = c[1] = 0; // blue, green
		c[2] = 255;      // red
		// An alpha of 128 over black leaves red at 255 * 128 / 255 = 128, and the check below
		// allows one either way for rounding.
		c[3] = 128;
	}
	mesh->UnlockMesh(4, 0, desc);
	mesh->Draw();
	// The flag is off again before the picture is painted, so the record itself has to remember
	// that it was drawn in screen pixels.
	m_materials.m_panelSpace = false;

	CGuiRaster raster(200, 100, Color(0, 0, 0, 255));
	HostPaintDraws(raster, m_materials);
	const Color middle = raster.Pixel(100, 50);
	EXPECT_NEAR(middle.r(), 128, 1);
	EXPECT_EQ(middle.g(), 0);
	// The middle and (50, 25) lie on the diagonal x = 2y, the other points lie off it or close to
	// the corners. An area blended twice, such as an edge shared by two triangles, would be redder
	// than its surroundings and fail here.
	for (const auto& at : {std::pair<int, int>{1, 1}, {50, 25}, {150, 20}, {198, 98}, {10, 90}})
		EXPECT_EQ(raster.Pixel(at.first, at.second), middle) << at.first << ", " << at.second;
}

// The counts asked for are only a wish: the caller must go by maxVertices and maxIndices, which
// are cut to the mesh's limit, with a negative count becoming zero.
TEST_F(HostMaterialsTest, ALockNeverGivesMoreThanItHolds)
{
	IMesh* mesh = m_materials.DynamicMeshFor(true, nullptr, nullptr, nullptr);
	MeshWriteDesc desc;
	mesh->LockMesh(1000000, -5, desc);
	EXPECT_LE(desc.maxVertices, 32768);
	EXPECT_EQ(desc.maxIndices, 0);
	// One vertex more than was granted, and ten indices where none were: the whole unlock is
	// refused rather than cut down, so the Draw that follows has nothing to record.
	mesh->UnlockMesh(desc.maxVertices + 1, 10, desc);
	m_materials.BeginFrame(1);
	mesh->Draw();
	EXPECT_TRUE(m_materials.Draws().empty()) << "an unlock past the lock writes nothing";
}

TEST_F(HostMaterialsTest, QueriesAndScreenWidthAnswerAsTheCallersExpect)
{
	const uint16_t a = m_materials.NewOcclusionQuery(), b = m_materials.NewOcclusionQuery();
	EXPECT_NE(a, b);
	// 0xFFFF stands for no query, the value the stub material system hands out, so a real query
	// must never get it.
	EXPECT_NE(a, 0xFFFF);
	// The host counts no pixels by itself here; the test sets the number that a finished query
	// answers with.
	m_materials.m_countedPixels = 40;
	m_materials.StartCountingPixels(a);
	m_materials.StopCountingPixels(a);
	EXPECT_EQ(m_materials.CountedPixels(a), 40);
	// After this the old number is negative, which a caller can tell from a real count of zero.
	m_materials.FreeOcclusionQuery(a);
	EXPECT_LT(m_materials.CountedPixels(a), 0) << "a freed query has no answer";

	// The identity view looks down -z: a sphere of radius 10 at 100 covers a tenth of 640 pixels.
	const float ahead[3] = {0.0f, 0.0f, -100.0f}, inside[3] = {0.0f, 0.0f, -5.0f};
	// The width is the screen's times radius over distance: 640 * 10 / 100 = 64.
	EXPECT_FLOAT_EQ(m_materials.SphereScreenWidth(ahead, 10.0f), 64.0f);
	// At distance 5 the viewer is inside the sphere. The same sum would give 1280, so the answer
	// is held at the full 640.
	EXPECT_FLOAT_EQ(m_materials.SphereScreenWidth(inside, 10.0f), 640.0f);
	m_materials.SetDepthRange(0.0f, 0.01f);
	EXPECT_FLOAT_EQ(m_materials.m_depthRange[1], 0.01f);
}

namespace
{
// Draws a strip of vertices of the bound material through the dynamic mesh.
void DrawStrip(CHostMaterialSystem& materials, int vertices, float x)
{
	IMesh* mesh = materials.DynamicMeshFor(true, nullptr, nullptr, nullptr);
	MeshWriteDesc desc;
	mesh->SetPrimitiveType(MATERIAL_TRIANGLE_STRIP);
	mesh->LockMesh(vertices, 0, desc);
	for (int i = 0; i < vertices; ++i)
	{
		float* p = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.position) + i * desc.positionStride);
		// Positions step by one from x, so a strip of 3 from 10 has its vertices at 10, 11 and 12.
		// Strips that differ in length or start get different centres.
		p[0] = x + static_cast<float>(i);
		p[1] = 2.0f;
		p[2] = 3.0f;
		unsigned char* c = desc.color + i * desc.colorStride;
		// Each vertex has its own shade, 40, 41 and so on, so one left from a longer strip would
		// show in the comparison.
		c[0] = c[1] = c[2] = c[3] = static_cast<unsigned char>(40 + i);
	}
	mesh->UnlockMesh(vertices, 0, desc);
	mesh->Draw();
}
} // namespace

// A frame's draw records are made from the last frame's (for their buffers): what a record
// holds is that draw's alone, as a record made new holds it.
TEST_F(HostMaterialsTest, AFramesDrawRecordsHoldNothingOfTheFrameBefore)
{
	Write("fx/longmaterialnameforthestring", "Sprite { $basetexture fx/x }");
	m_materials.BeginFrame(1);
	m_materials.Bind(m_materials.LookupMaterial("fx/longmaterialnameforthestring", TEXTURE_GROUP_PARTICLE, false),
					 nullptr);
	// These strips of 9, 7 and 5 vertices are all longer than the 3 and 4 that follow, and there
	// is one strip more, so any record not emptied properly has something left to show.
	DrawStrip(m_materials, 9, 100.0f);
	DrawStrip(m_materials, 7, 200.0f);
	DrawStrip(m_materials, 5, 300.0f);
	ASSERT_EQ(m_materials.Draws().size(), 3u);

	// Fewer draws of fewer vertices without a material, twice: the lists trade places, then
	// records come back from the spare ones.
	for (int frame = 2; frame <= 3; ++frame)
	{
		m_materials.BeginFrame(frame);
		// Binding null must clear the long name as well; a record that kept it would differ from
		// the new system's.
		m_materials.Bind(nullptr, nullptr);
		DrawStrip(m_materials, 3, 10.0f);
		DrawStrip(m_materials, 4, 20.0f);

		// A system that never drew an earlier frame is the measure: it makes the same two draws,
		// and each field is compared with its records.
		CHostMaterialSystem fresh;
		fresh.BeginFrame(frame);
		fresh.Bind(nullptr, nullptr);
		DrawStrip(fresh, 3, 10.0f);
		DrawStrip(fresh, 4, 20.0f);
		// The third record of frame 1 must not be listed any more. The check stops the test on
		// failure, as the loop below indexes both lists up to two.
		ASSERT_EQ(m_materials.Draws().size(), 2u);
		EXPECT_EQ(m_materials.DrawLines(), fresh.DrawLines()) << "frame " << frame;
		for (size_t i = 0; i < 2; ++i)
		{
			const HostMeshDraw& kept = m_materials.Draws()[i];
			const HostMeshDraw& made = fresh.Draws()[i];
			EXPECT_EQ(kept.material, made.material);
			EXPECT_EQ(kept.primitive, made.primitive);
			// This too has to stop the test, since the loop reads both lists by the length of one.
			ASSERT_EQ(kept.vertices.size(), made.vertices.size());
			for (size_t v = 0; v < kept.vertices.size(); ++v)
			{
				EXPECT_EQ(kept.vertices[v].position, made.vertices[v].position);
				// The colours are plain arrays, which == would compare by address, so their four
				// bytes are compared instead.
				EXPECT_EQ(0, std::memcmp(kept.vertices[v].color, made.vertices[v].color, 4));
			}
			EXPECT_EQ(kept.indices, made.indices);
			EXPECT_EQ(kept.centre, made.centre);
			EXPECT_EQ(kept.screen, made.screen);
			EXPECT_EQ(kept.shownVariables, made.shownVariables);
			EXPECT_EQ(kept.outline, made.outline);
		}
	}
}
