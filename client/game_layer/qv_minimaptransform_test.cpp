/*
 * Pins the arithmetic that carries a world position to a picture pixel, on to texture coordinates
 * and from there to a spot in the minimap panel. One worked transform, 1000 world units over 256
 * pixels of a 512 by 512 picture, serves the conversion tests, so its scale of 0.256 recurs in the
 * expected values. The clamps are static and are tried on a bare 132 by 128 rectangle.
 */
#include "client/game_layer/qv_minimaptransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
QVMinimapTransform Worked()
{
	QVMinimapTransform map;
	// Both map points come in with y 512, counted down from the picture's top; the transform keeps
	// y counted upwards, so MapA().y becomes 512 - 512 = 0.
	EXPECT_TRUE(map.Configure({0, 0}, {1000, 0}, {0, 512}, {256, 512}, 512, 512));
	return map;
}
} // namespace

TEST(QVMinimapTransformTest, TheWorkedExampleMapsWorldToPixelToTexture)
{
	QVMinimapTransform map = Worked();
	EXPECT_FLOAT_EQ(map.MapA().x, 0.0f);
	EXPECT_FLOAT_EQ(map.MapA().y, 0.0f);
	EXPECT_FLOAT_EQ(map.MapB().x, 256.0f);
	EXPECT_FLOAT_EQ(map.Scale(), 0.256f);
	EXPECT_FLOAT_EQ(map.Zoom(), 0.2f);
	const QVMapPoint pixel = map.WorldToMap({500, 0});
	EXPECT_FLOAT_EQ(pixel.x, 128.0f);
	EXPECT_FLOAT_EQ(pixel.y, 0.0f);
	// u is 128 / 512 = 0.25; v counts from the top again, so the bottom row gives 1 - 0 / 512 = 1.
	const QVMapPoint uv = map.MapToUV(pixel);
	EXPECT_FLOAT_EQ(uv.x, 0.25f);
	EXPECT_FLOAT_EQ(uv.y, 1.0f);

	// The player's own spot is the middle of the panel; a point 0.2 away in u is the right edge.
	const QVMapRect rect{0, 0, 132, 128};
	QVMapPoint centre = map.MapToPanel(pixel, {500, 0}, rect);
	EXPECT_FLOAT_EQ(centre.x, 66.0f);
	EXPECT_FLOAT_EQ(centre.y, 64.0f);
	// 0.2 * 512 / 0.256 is 400 world units, or 102.4 pixels; at zoom 0.2 that is half the panel,
	// 66 + 66 = 132.
	QVMapPoint edge = map.MapToPanel(map.WorldToMap({500 + 0.2f * 512 / 0.256f, 0}), {500, 0}, rect);
	EXPECT_NEAR(edge.x, 132.0f, 1e-3);
}

TEST(QVMinimapTransformTest, UnusablePointsAreRefusedAndTheOldScaleStays)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		QVMapPoint worldA, worldB, mapA, mapB;
	} refused[] = {
		{{10, 10}, {10, 10}, {0, 0}, {100, 0}},  // coincident world points: no distance to divide by
		{{nan, 0}, {10, 0}, {0, 0}, {100, 0}},
		{{0, 0}, {inf, 0}, {0, 0}, {100, 0}},
		{{0, 0}, {10, 0}, {0, nan}, {100, 0}},
	};
	for (const auto& row : refused)
	{
		// A newly configured map for each row, so a refused row is checked against the worked
		// values and not against what an earlier row left.
		QVMinimapTransform map = Worked();
		EXPECT_FALSE(map.Configure(row.worldA, row.worldB, row.mapA, row.mapB, 64, 64));
		EXPECT_FLOAT_EQ(map.Scale(), 0.256f);
		EXPECT_FLOAT_EQ(map.WorldToMap({500, 0}).x, 128.0f);
	}
	QVMinimapTransform fresh;
	EXPECT_FALSE(fresh.Configure({1, 1}, {1, 1}, {0, 0}, {5, 5}, 8, 8));
	EXPECT_FALSE(fresh.IsConfigured());
	EXPECT_FLOAT_EQ(fresh.Scale(), 1.0f);
}

TEST(QVMinimapTransformTest, AZeroSizePictureMapsEverythingOutside)
{
	QVMinimapTransform map = Worked();
	for (const auto& size : {std::pair<int, int>{0, 512}, {512, 0}, {0, 0}})
	{
		map.SetPictureSize(size.first, size.second);
		// One zero side is enough for -1 in both coordinates, which lies outside the picture's 0
		// to 1.
		const QVMapPoint uv = map.MapToUV({128, 0});
		EXPECT_FLOAT_EQ(uv.x, -1.0f);
		EXPECT_FLOAT_EQ(uv.y, -1.0f);
	}
}

TEST(QVMinimapTransformTest, PointsAndLabelsStayInsideThePanel)
{
	const QVMapRect rect{0, 0, 132, 128};
	const struct
	{
		QVMapPoint in;
		float x, y;
	} points[] = {{{-5, 50}, 0, 50}, {{200, 300}, 132, 128}, {{66, -1}, 66, 0}, {{10, 20}, 10, 20}};
	for (const auto& row : points)
	{
		const QVMapPoint out = QVMinimapTransform::ClampToPanel(row.in, rect);
		EXPECT_FLOAT_EQ(out.x, row.x);
		EXPECT_FLOAT_EQ(out.y, row.y);
	}

	const struct
	{
		int x, y, wide, tall, wantX, wantY;
		const char* why;
	} labels[] = {
		{120, 60, 40, 10, 132 - 40 - 8, 60, "near the right edge it ends 8 pixels inside"},
		{2, 2, 40, 10, 8, 8, "near the top left it starts 8 pixels inside"},
		{50, 125, 40, 10, 50, 128 - 10 - 8, "near the bottom it ends 8 pixels inside"},
		{30, 40, 200, 10, 8, 40, "wider than the map: the left bound wins"},
		{30, 40, 20, 200, 30, 8, "taller than the map: the top bound wins"},
	};
	for (const auto& row : labels)
	{
		int x = row.x, y = row.y;
		// Moves x and y in place. For the 200 wide label the right bound would be 132 - 200 - 8 =
		// -76, so the left bound of 8 decides.
		QVMinimapTransform::ClampLabel(x, y, row.wide, row.tall, rect);
		EXPECT_EQ(x, row.wantX) << row.why;
		EXPECT_EQ(y, row.wantY) << row.why;
	}
}
