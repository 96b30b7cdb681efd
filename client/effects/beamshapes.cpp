// The beam shapes that are no single strip (disk, cylinder, ring, follow trail)
// and the camera-facing quads of halos and sprites. Each locks the dynamic
// mesh once for a fixed count and writes its vertices in one pass.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/beamdraw.h"
#include "client/effects/spritemodel.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"

// Defined in beamdraw.cpp, where it makes SetupSpriteMaterial swap the material; here it adds a
// second pass to DrawSpriteModel.
extern ConVar mat_wireframe;

namespace
{

Vector Normalized2D(const Vector& v)
{
	Vector d(v.x, v.y, 0.0f);
	NormalizeVector(d);
	return d;
}

// Each channel: (int)(brightness × channel × 255) kept in 0..255.
unsigned char FadedByte(float brightness, float channel)
{
	// Clamped as an int before narrowing: a brightness of 1.2 on a full channel gives 306 and
	// becomes 255, where a bare cast would wrap to 50. Negative brightness becomes 0.
	return static_cast<unsigned char>(std::clamp(static_cast<int>(brightness * channel * 255.0f), 0, 255));
}

// How far a follow trail's point still has to live, 0..; a trail with no life is fully aged.
float TrailBrightness(float dieTime, float life)
{
	if (life == 0.0f)
		return 0.0f;
	// With a life of 2 and half a second left this is 0.25. It goes negative once dieTime has
	// passed, and FadedByte turns that into black.
	return (dieTime - ClientCurTime()) / life;
}

void WriteVertex(CMeshBuilder& mesh, const Vector& at, const float* color, float s, float t)
{
	mesh.Color3fv(color);
	mesh.TexCoord2f(0, s, t);
	mesh.Position3fv(&at.x);
	mesh.AdvanceVertex();
}

void WriteVertex(CMeshBuilder& mesh, const Vector& at, const unsigned char* rgb, float s, float t)
{
	mesh.Color4ub(rgb[0], rgb[1], rgb[2], 255);
	mesh.TexCoord2f(0, s, t);
	mesh.Position3fv(&at.x);
	mesh.AdvanceVertex();
}
} // namespace

void DrawDisk(int noiseCount, const float*, const model_t* sprite, float frame, int renderMode, const Vector& centre,
			  const Vector& delta, float, float, float freq, float speed, int segments, const float* color)
{
	// The material is bound here, which is why the mesh below is asked for with a null material.
	// The noise values are not read, yet noiseCount still caps the segments.
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record || segments <= 1)
		return;
	segments = std::min(segments, noiseCount);
	if (segments <= 1)
		return;
	const float div = 1.0f / static_cast<float>(segments - 1);
	const float step = std::max(delta.Length() * 0.01f, 0.5f) * div;
	float v = std::fmod(freq * speed, 1.0f);
	const float radius = freq * delta.z;
	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_TRIANGLE_STRIP,
			   (segments - 1) * 2);
	for (int i = 0; i < segments; ++i)
	{
		// The last point comes round to the full circle and closes the disk: 5 segments stand at
		// 0, 90, 180, 270 and 360 degrees. Each step writes the centre and a rim point, so the
		// strip acts as a fan.
		const float angle = static_cast<float>(i) * div * 2.0f * MATH_PI;
		WriteVertex(mesh, centre, color, 1.0f, v);
		const Vector rim(centre.x + std::sin(angle) * radius, centre.y + std::cos(angle) * radius, centre.z);
		WriteVertex(mesh, rim, color, 0.0f, v);
		v += step;
	}
	mesh.End(false, true);
}

void DrawCylinder(int noiseCount, const float*, const model_t* sprite, float frame, int renderMode,
				  const Vector& centre, const Vector& delta, float width, float, float freq, float speed, int segments,
				  const float* color)
{
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record || segments <= 1)
		return;
	segments = std::min(segments, noiseCount);
	if (segments <= 1)
		return;
	const float div = 1.0f / static_cast<float>(segments - 1);
	const float step = std::max(delta.Length() * 0.01f, 0.5f) * div;
	float v = std::fmod(freq * speed, 1.0f);
	const float black[3] = {0.0f, 0.0f, 0.0f};
	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_TRIANGLE_STRIP,
			   (segments - 1) * 2);
	for (int i = 0; i < segments; ++i)
	{
		const float angle = static_cast<float>(i) * div * 2.0f * MATH_PI;
		const float s = std::sin(angle), c = std::cos(angle);
		// The band leans outward as it goes down. With freq 0.5, delta.z 100 and width 10, the
		// inner rim has radius 50 at 10 above the centre and the outer rim radius 55 at 10 below.
		const Vector inner(centre.x + s * freq * delta.z, centre.y + c * freq * delta.z, centre.z + width);
		WriteVertex(mesh, inner, black, 1.0f, v);
		const Vector outer(centre.x + s * freq * (width + delta.z), centre.y + c * freq * (width + delta.z),
						   centre.z - width);
		WriteVertex(mesh, outer, color, 0.0f, v);
		v += step;
	}
	mesh.End(false, true);
}

void DrawRing(int noiseCount, float* noise, pfnBeamNoise regenerate, const model_t* sprite, float frame,
			  int renderMode, const Vector& start, const Vector& delta, float width, float amplitude, float freq,
			  float speed, int segments, const float* color)
{
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record || segments < 2 || noiseCount < 1)
		return;
	segments = std::min(static_cast<int>(static_cast<float>(segments) * MATH_PI), noiseCount * 8);
	if (segments < 2)
		return;
	// delta is the ring's diameter, so this is the circumference in hundreds of units, at least
	// 0.5. Both the texture step and the noise height scale with it.
	const float length = std::max(delta.Length() * MATH_PI / 100.0f, 0.5f);
	const float div = 1.0f / static_cast<float>(segments - 1);
	const float step = div * length * 0.125f;
	float v = std::fmod(freq * speed, 1.0f);
	const float scale = length * amplitude * 0.125f;
	const int noiseStep = static_cast<int>(static_cast<float>(noiseCount - 1) * div * 65536.0f) * 8;
	int noiseIndex = 0;

	const Vector half = delta * 0.5f;
	const Vector centre = start + half;
	const float radius = half.Length();
	const Vector extent(radius, radius, scale);
	// Drawn only where the engine says the box may be seen: in the view's visible set and its frustum.
	if (engine && (!engine->IsBoxInViewCluster(centre - extent, centre + extent) ||
				   engine->CullBox(centre - extent, centre + extent)))
		return;
	// A horizontal axis at right angles to delta, brought to the same length as half, so the two
	// axes span a circle through start and start + delta. delta needs a horizontal part, or this
	// axis has no direction.
	Vector xAxis(half.y, -half.x, 0.0f);
	NormalizeVector(xAxis);
	xAxis *= radius;
	const Vector& yAxis = half;

	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_TRIANGLE_STRIP, segments * 2);
	// The noise is renewed about eight times round the ring: 62 segments give a new table after
	// each 7 points. Below 8 segments it is renewed after each point.
	int refresh = segments / 8;
	Vector lastScreen;
	// Point 0 only supplies the first screen position, so vertices run from i = 1 to segments.
	// Fractions use segments - 1, and the loop therefore covers exactly one turn: with 5 segments,
	// from 0.25 to 1.25.
	for (int i = 0; i <= segments; ++i)
	{
		const float fraction = static_cast<float>(i) * div;
		const float angle = fraction * 2.0f * MATH_PI;
		Vector point = xAxis * std::cos(angle) + yAxis * std::sin(angle) + centre;
		// The mask wraps the index into 0..127, so the table must hold 128 entries whatever
		// noiseCount says. With noiseCount 128 and 62 segments the step is about 16.66 entries,
		// and point 8 reads 133 & 127 = 5.
		const float factor = scale * noise[(noiseIndex >> 16) & 127];
		point += CurrentViewUp() * factor + CurrentViewRight() * (factor * std::cos(freq + fraction * 24.0f * MATH_PI));
		Vector screen;
		UTIL_WorldToScreen(point, screen);
		if (i > 0)
		{
			const Vector d = Normalized2D(screen - lastScreen);
			// The screen direction turned a quarter and put back into the world: a ring running
			// across the screen widens along the view's up, one running along screen y widens
			// along its right axis.
			const Vector side = CurrentViewUp() * d.x - CurrentViewRight() * d.y;
			v += step;
			WriteVertex(mesh, point - side * width, color, 1.0f, v);
			WriteVertex(mesh, point + side * width, color, 0.0f, v);
		}
		lastScreen = screen;
		noiseIndex += noiseStep;
		if (--refresh <= 0 && amplitude != 0.0f)
		{
			// Overwrites the caller's table in place, so later points of this ring read the new
			// values. With an amplitude of 0 the table is left alone.
			refresh = segments / 8;
			if (regenerate)
				regenerate(noise, noiseCount, 1.0f);
		}
	}
	mesh.End(false, true);
}

void DrawBeamFollow(const model_t* sprite, BeamTrail_t* trail, float frame, int renderMode, const Vector& start,
					const Vector& screenNext, const Vector& screenStart, float dieTime, float, float, float width,
					float life, float, const float* color)
{
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record || !trail)
		return;
	Vector d = Normalized2D(screenNext - screenStart);
	Vector side = CurrentViewUp() * d.x - CurrentViewRight() * d.y;
	Vector plus = start + side * width, minus = start - side * width;
	float brightness = TrailBrightness(dieTime, life);
	unsigned char rgb[3] = {FadedByte(brightness, color[0]), FadedByte(brightness, color[1]),
							FadedByte(brightness, color[2])};
	// Counted first because the mesh is begun with a fixed number of quads, one for each node.
	int nodes = 0;
	for (BeamTrail_t* node = trail; node; node = node->next)
		++nodes;
	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_QUADS, nodes);
	Vector lastScreen = screenStart;
	for (BeamTrail_t* node = trail; node; node = node->next)
	{
		// The near edge reuses the corners and colour left by the previous node, so neighbouring
		// quads meet without a seam.
		WriteVertex(mesh, plus, rgb, 0.0f, 0.0f);
		WriteVertex(mesh, minus, rgb, 1.0f, 0.0f);
		Vector screen;
		UTIL_WorldToScreen(node->org, screen);
		d = Normalized2D(screen - lastScreen);
		side = CurrentViewUp() * d.x - CurrentViewRight() * d.y;
		plus = node->org + side * width;
		minus = node->org - side * width;
		// A node's brightness comes from its own die time. The last node is forced to black, so
		// the tail fades out however young it is.
		if (node->next)
		{
			brightness = TrailBrightness(node->die, life);
			for (int c = 0; c < 3; ++c)
				rgb[c] = FadedByte(brightness, color[c]);
		}
		else
			rgb[0] = rgb[1] = rgb[2] = 0;
		// Minus comes before plus here, the reverse of the near edge, so the four corners go round
		// the quad; in the same order its sides would cross.
		WriteVertex(mesh, minus, rgb, 1.0f, 1.0f);
		WriteVertex(mesh, plus, rgb, 0.0f, 1.0f);
		lastScreen = screen;
	}
	mesh.End(false, true);
}

void DrawHalo(const model_t* sprite, float frame, int renderMode, const Vector& position, float halfSize,
			  const float* color)
{
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record)
		return;
	DrawHaloQuad(record->GetMaterial(), position, halfSize, color);
}

void DrawHaloQuad(IMaterial* material, const Vector& position, float halfSize, const float* color)
{
	// Binds nothing itself: DrawHalo and DrawSplineSegments bind the material before they call.
	if (!materials)
		return;
	const Vector up = CurrentViewUp() * halfSize;
	const Vector right = CurrentViewRight() * halfSize;
	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, material), MATERIAL_QUADS, 1);
	WriteVertex(mesh, position - up - right, color, 0.0f, 1.0f);
	WriteVertex(mesh, position + up - right, color, 0.0f, 0.0f);
	WriteVertex(mesh, position + up + right, color, 1.0f, 0.0f);
	WriteVertex(mesh, position - up + right, color, 1.0f, 1.0f);
	mesh.End(false, true);
}

void DrawSpriteQuad(const CClientSpriteModel* record, const Vector& origin, float scale, unsigned char r,
					unsigned char g, unsigned char b, unsigned char a, const Vector& right, const Vector& up)
{
	if (!record || !materials)
		return;
	CMeshBuilder mesh;
	mesh.Begin(materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_QUADS, 1);
	// Each row holds an offset along up, an offset along right and the texture coordinate. The
	// record's four extents need not be equal, so a sprite may sit off its origin; an up extent of
	// 16 at scale 2 puts the top edge 32 units along up.
	const float corners[4][4] = {{record->GetDown(), record->GetLeft(), 0.0f, 1.0f},
								 {record->GetUp(), record->GetLeft(), 0.0f, 0.0f},
								 {record->GetUp(), record->GetRight(), 1.0f, 0.0f},
								 {record->GetDown(), record->GetRight(), 1.0f, 1.0f}};
	for (const auto& c : corners)
	{
		const Vector at = origin + up * (scale * c[0]) + right * (scale * c[1]);
		mesh.Color4ub(r, g, b, a);
		mesh.TexCoord2f(0, c[2], c[3]);
		mesh.Position3fv(&at.x);
		mesh.AdvanceVertex();
	}
	mesh.End(false, true);
}

void DrawSpriteModel(IClientRenderable* owner, CClientSpriteModel* record, const Vector& origin, float scale,
					 float frame, int renderMode, unsigned char r, unsigned char g, unsigned char b, unsigned char a,
					 const Vector&, const Vector& right, const Vector& up)
{
	if (scale <= 0.0f)
		scale = 1.0f;
	// Comes before the record check, so the blend is set to 1 even when nothing is drawn
	// afterwards.
	if (renderMode == 0 && render)
		render->SetBlend(1.0f);
	if (!record || !record->GetMaterial() || !materials)
		return;
	record->SetMaterialRenderMode(renderMode);
	record->SetMaterialFrame(frame);
	materials->Bind(record->GetMaterial(), owner);
	DrawSpriteQuad(record, origin, scale, r, g, b, a, right, up);
	// The outline is a second pass over the finished sprite with the same corners, so both stay
	// visible. It leaves the debug material bound.
	if (mat_wireframe.GetInt())
	{
		IMaterial* debug = materials->LookupMaterial("debug/debugspritewireframe", TEXTURE_GROUP_OTHER);
		materials->Bind(debug, nullptr);
		DrawSpriteQuad(record, origin, scale, r, g, b, a, right, up);
	}
}
