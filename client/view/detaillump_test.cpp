// The detail lumps as the map gives them: a good lump, later and truncated
// ones, and records whose indices point outside what they index.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "client/view/detaillump.h"
#include "client/view/detaillump_test_util.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Two model names, one sprite, then the objects given.
CDetailLumpWriter Lump(const std::vector<DetailObjectRecord>& objects, int statedObjects = INT_MIN)
{
	// The pieces go in the order in which version 4 is read: names, the sprite, then the objects.
	// Each has its own count in front, so a wrong object count leaves the two dictionaries
	// readable.
	CDetailLumpWriter lump;
	lump.Int32(2).Name("models/pebble.mdl").Name("models/stone.mdl");
	DetailSpriteEntry grass;
	grass.ulx = -8;
	grass.uly = 16;
	grass.lrx = 8;
	grass.lry = 0;
	grass.lru = 0.5f;
	grass.lrv = 1.0f;
	lump.Int32(1).Sprite(grass);
	// INT_MIN stands for "state the true number". Any other value goes into the lump as given,
	// negative ones too, while the records written stay the same.
	lump.Int32(statedObjects != INT_MIN ? statedObjects : static_cast<int>(objects.size()));
	for (const DetailObjectRecord& object : objects)
		lump.Object(object);
	return lump;
}
} // namespace

// The second object differs from the defaults in nearly every field, so a field read at the wrong
// offset or with the wrong sign shows up.
TEST(DetailLump, AGoodLumpGivesEveryFieldOfEveryRecord)
{
	DetailObjectRecord sprite = DetailObjectAt(Vector(1.5f, -2, 3), DETAIL_TYPE_SPRITE, 0, 7);
	sprite.angles = QAngle(0, 90, 0);
	sprite.lightingExponent = -3;
	sprite.lightStyles = 4;
	sprite.lightStyleCount = 2;
	sprite.orientation = DETAIL_ORIENT_FACE_VIEWER_UPRIGHT;
	sprite.scale = 0.75f;
	const CDetailLumpWriter lump =
		Lump({DetailObjectAt(Vector(10, 20, 30), DETAIL_TYPE_MODEL, 1, 2), sprite});
	// 404 bytes: 260 for the names with their count, 36 for the sprite with its count, and 108 for
	// the objects with theirs. This checks the writer first, so that a later failure points to the
	// reader.
	ASSERT_EQ(lump.bytes.size(), 4 + 2 * 128 + 4 + 32 + 4 + 2 * 52u);
	DetailPropLump read;
	ASSERT_TRUE(ReadDetailPropLump(lump.bytes.data(), lump.bytes.size(), 4, 100, read));
	ASSERT_EQ(read.models.size(), 2u);
	EXPECT_EQ(read.models[1], "models/stone.mdl");
	ASSERT_EQ(read.sprites.size(), 1u);
	EXPECT_EQ(read.sprites[0].uly, 16.0f);
	EXPECT_EQ(read.sprites[0].lru, 0.5f);
	ASSERT_EQ(read.objects.size(), 2u);
	EXPECT_EQ(read.objects[0].origin, Vector(10, 20, 30));
	EXPECT_EQ(read.objects[0].detailModel, 1);
	const DetailObjectRecord& got = read.objects[1];
	EXPECT_EQ(got.origin, Vector(1.5f, -2, 3));
	EXPECT_EQ(got.angles.y, 90.0f);
	EXPECT_EQ(got.leaf, 7);
	EXPECT_EQ(got.lighting[0], 128);
	EXPECT_EQ(got.lightingExponent, -3);
	EXPECT_EQ(got.lightStyles, 4);
	EXPECT_EQ(got.lightStyleCount, 2);
	EXPECT_EQ(got.orientation, DETAIL_ORIENT_FACE_VIEWER_UPRIGHT);
	EXPECT_EQ(got.type, DETAIL_TYPE_SPRITE);
	EXPECT_EQ(got.scale, 0.75f);

	// The exponent -1 is written as the byte 0xFF and must come back signed.
	CDetailLumpWriter styles;
	styles.Int32(2).Style({{1, 2, 3}, -1, 5}).Style({{4, 5, 6}, 2, 9});
	std::vector<DetailLightStyleRecord> readStyles;
	ASSERT_TRUE(ReadDetailLightStyleLump(styles.bytes.data(), styles.bytes.size(), readStyles));
	ASSERT_EQ(readStyles.size(), 2u);
	EXPECT_EQ(readStyles[1].lighting[2], 6);
	EXPECT_EQ(readStyles[1].exponent, 2);
	EXPECT_EQ(readStyles[1].style, 9);
	EXPECT_EQ(readStyles[0].exponent, -1);
}

// Two kinds of damage are told apart. A count that does not fit makes the result false, while an
// object with a bad index, leaf or type is dropped and the result stays true.
TEST(DetailLump, BadCountsAndIndicesAreRefusedWithAWarningAndNothingBeyondIsRead)
{
	const DetailObjectRecord good = DetailObjectAt(Vector(0, 0, 0), DETAIL_TYPE_MODEL, 0, 1);
	const struct
	{
		const char* what;
		CDetailLumpWriter lump;
		int version;
		// In "a record short", three objects take 156 bytes. With 10 cut off, 146 are left, which
		// hold two whole records of 52.
		size_t cut; // bytes taken off the end
		size_t models, sprites, objects;
		bool whole;
		// Text that must occur in the log; an empty string asks for a log without warnings.
		const char* warning;
	} rows[] = {
		{"version 5: names only", Lump({good, good}), 5, 0, 2, 0, 0, true, ""},
		{"a record short", Lump({good, good, good}), 4, 10, 2, 1, 2, false, "3 detail objects do not fit"},
		{"a count beyond the bytes", Lump({good}, 1000000), 4, 0, 2, 1, 1, false, "\"dprp\""},
		{"a negative count", Lump({good}, -5), 4, 0, 2, 1, 0, false, "-5 detail objects"},
		{"model index outside", Lump({good, DetailObjectAt(Vector(), DETAIL_TYPE_MODEL, 2, 1)}), 4, 0, 2, 1, 1, true,
		 "object 1 names model 2 of 2"},
		{"sprite index outside", Lump({DetailObjectAt(Vector(), DETAIL_TYPE_SPRITE, 1, 1), good}), 4, 0, 2, 1, 1,
		 true, "object 0 names sprite 1 of 1"},
		{"leaf beyond the level's", Lump({good, DetailObjectAt(Vector(), DETAIL_TYPE_MODEL, 0, 50)}), 4, 0, 2, 1, 1,
		 true, "object 1 stands in leaf 50 of 50"},
		{"unknown type", Lump({DetailObjectAt(Vector(), 7, 0, 1)}), 4, 0, 2, 1, 0, true, "unknown type 7"},
		{"nothing at all", CDetailLumpWriter(), 4, 0, 0, 0, 0, false, "no model names count"},
	};
	for (const auto& row : rows)
	{
		// A fresh capture for each row keeps one row's warnings from satisfying the next.
		qv::LogCapture log;
		std::vector<uint8_t> bytes = row.lump.bytes;
		bytes.resize(bytes.size() - row.cut);
		DetailPropLump read;
		EXPECT_EQ(ReadDetailPropLump(bytes.data(), bytes.size(), row.version, 50, read), row.whole) << row.what;
		EXPECT_EQ(read.models.size(), row.models) << row.what;
		EXPECT_EQ(read.sprites.size(), row.sprites) << row.what;
		EXPECT_EQ(read.objects.size(), row.objects) << row.what;
		if (row.warning[0])
			EXPECT_NE(log.Warnings().find(row.warning), std::string::npos) << row.what << ": " << log.Warnings();
		else
			EXPECT_TRUE(log.Warnings().empty()) << row.what << ": " << log.Warnings();
	}

	// A light-style lump whose count runs past its bytes keeps the records that fit.
	CDetailLumpWriter styles;
	// Three records are stated and one is written, so the 5 bytes after the count hold exactly
	// one.
	styles.Int32(3).Style({{1, 2, 3}, 0, 1});
	std::vector<DetailLightStyleRecord> readStyles;
	qv::LogCapture log;
	EXPECT_FALSE(ReadDetailLightStyleLump(styles.bytes.data(), styles.bytes.size(), readStyles));
	EXPECT_EQ(readStyles.size(), 1u);
	EXPECT_TRUE(log.Contains("\"dplt\"") || log.Warnings().find("\"dplt\"") != std::string::npos);
}

TEST(DetailLump, AModelNameWithoutItsEndIsCutInsideItsField)
{
	// 207 characters, of which the writer puts the first 128 in the field and so leaves no
	// terminator.
	const std::string longName = "models/" + std::string(200, 'a');
	CDetailLumpWriter lump;
	lump.Int32(1).Name(longName);
	DetailPropLump read;
	// Version 5 lets the lump end after the names. The reader must keep 127 characters, "models/"
	// and 120 letters, and not run on past the field.
	ASSERT_TRUE(ReadDetailPropLump(lump.bytes.data(), lump.bytes.size(), 5, 1, read));
	ASSERT_EQ(read.models.size(), 1u);
	EXPECT_EQ(read.models[0].size(), DETAIL_MODEL_NAME_SIZE - 1);
	EXPECT_EQ(read.models[0], longName.substr(0, DETAIL_MODEL_NAME_SIZE - 1));
}
