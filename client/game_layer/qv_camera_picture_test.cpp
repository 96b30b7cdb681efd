// A picture of the sample map's rail camera from above, as the player walks its
// track and back: build/bin/shots/rail_camera.png. Rail blue, track green, the
// player white, the camera red, a grey line from the camera to the player every
// twentieth frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_camerainfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"

namespace
{
constexpr int kWide = 360;
constexpr int kTall = 640;

// World x 250..610 and y -320..320, seen from above with +y up.
int PixelX(float x) { return static_cast<int>(std::lround(x - 250.0f)); }
int PixelY(float y) { return static_cast<int>(std::lround(320.0f - y)); }

void Polyline(CGuiSurface& surface, const std::vector<Vector>& points)
{
	for (size_t i = 0; i + 1 < points.size(); ++i)
		surface.DrawLine(PixelX(points[i].x), PixelY(points[i].y), PixelX(points[i + 1].x), PixelY(points[i + 1].y));
}

TEST(CameraPicture, TheRailCameraFollowsThePlayerAlongItsRail)
{
	CHostFileSystem files;
	files.AddSearchPath((qv::SourceDir() + "/game").c_str(), "MOD");
	filesystem = &files;
	QVCameraInfo info;
	info.Load("gamelayer_bridges");
	filesystem = nullptr;
	const QVCameraRecord rail = info.GetCamera(3);
	ASSERT_EQ(rail.type, QV_CAMERA_RAIL);

	// Up the track, then back down it a little faster, standing still at each end.
	std::vector<Vector> player, camera;
	bool moved = false;
	auto walk = [&](float fromY, float toY, float speed)
	{
		float step = (toY > fromY ? 1.0f : -1.0f) * speed * 0.015f;
		for (float y = fromY; (step > 0) ? y <= toY : y >= toY; y += step)
		{
			Vector eye(384, y, 64);
			info.Update(0.015f, 3, eye, QAngle(), Vector(0, step / 0.015f, 0), moved);
			player.push_back(eye);
			camera.push_back(info.GetViewOrigin());
		}
		for (int still = 0; still < 60; ++still)
		{
			info.Update(0.015f, 3, player.back(), QAngle(), Vector(), moved);
			player.push_back(player.back());
			camera.push_back(info.GetViewOrigin());
		}
	};
	walk(-250, 250, 120);
	walk(250, -250, 160);

	// The camera stays on its rail's line (x 512) and within the rail's ends, give or take the spring.
	for (const Vector& at : camera)
	{
		EXPECT_NEAR(at.x, 512.0f, 1.0f);
		EXPECT_GE(at.y, -300.0f);
		EXPECT_LE(at.y, 300.0f);
	}
	// The spring lags behind a walking player and the camera stops soon after the player does.
	size_t top = 0;
	for (size_t i = 0; i < camera.size(); ++i)
		if (camera[i].y > camera[top].y)
			top = i;
	EXPECT_GT(camera[top].y, 100.0f) << "it went up with the player";
	EXPECT_LT(camera.back().y, camera[top].y - 100.0f) << "and came back down";

	CHostGui gui;
	gui.SetScreenSize(kWide, kTall);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	std::vector<Vector> railPoints, trackPoints;
	for (const QVCameraPoint& p : rail.rail)
		railPoints.push_back(p.pos);
	for (const QVCameraPoint& p : rail.track)
		trackPoints.push_back(p.pos);
	surface.SetDrawColor(110, 110, 110, 255);
	for (size_t i = 0; i < camera.size(); i += 20)
		surface.DrawLine(PixelX(camera[i].x), PixelY(camera[i].y), PixelX(player[i].x), PixelY(player[i].y));
	surface.SetDrawColor(255, 255, 255, 255);
	for (const Vector& p : player)
		surface.FillRect(PixelX(p.x) - 1, PixelY(p.y) - 1, PixelX(p.x) + 2, PixelY(p.y) + 2);
	surface.SetDrawColor(240, 60, 50, 255);
	for (const Vector& p : camera)
		surface.FillRect(PixelX(p.x) - 2, PixelY(p.y) - 2, PixelX(p.x) + 3, PixelY(p.y) + 3);
	surface.SetDrawColor(60, 120, 255, 255);
	Polyline(surface, railPoints);
	surface.SetDrawColor(60, 200, 90, 255);
	Polyline(surface, trackPoints);
	CGuiRaster picture(kWide, kTall);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/rail_camera.png").c_str()));
	EXPECT_EQ(picture.Pixel(PixelX(384), PixelY(0)), Color(60, 200, 90, 255)) << "the track over the player's path";
	EXPECT_EQ(picture.Pixel(PixelX(385), PixelY(0)), Color(255, 255, 255, 255)) << "the player's path";
}
} // namespace
