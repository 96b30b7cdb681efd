/*
 * Turns beams into triangle strips that face the view. The Draw functions bind a sprite's material
 * through SetupSpriteMaterial, work out points along a line or curve and pass them one by one to a
 * CBeamSegDraw. The strip runs one point behind, because the direction at a joint depends on the
 * points on both sides of it. So the order is Start with the exact number of points, NextSegment
 * that many times, then End. Offsets come from the caller's noise table, which straight, forked
 * and spline beams step through in 16.16 fixed point.
 */
#include "client/effects/beamdraw.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "client/effects/spritemodel.h"
#include "client/view/viewrender_state.h"

ConVar r_DrawBeams("r_DrawBeams", "1", 0x4000, "0=Off, 1=Normal");
ConVar mat_wireframe("mat_wireframe", "0", 0x4000);

namespace
{
IMaterial* WireframeMaterial()
{
	// Looked up once and kept for the life of the library.
	static IMaterial* wireframe = nullptr;
	// The lookup is repeated until it succeeds, so a call made before the material system exists
	// does not leave the result at null.
	if (!wireframe && materials)
		wireframe = materials->LookupMaterial("shadertest/wireframevertexcolor", TEXTURE_GROUP_OTHER);
	return wireframe;
}

// The math library's normalisation, written out here so the strips' thousands of calls a frame
// are inlined rather than made through its function table.
inline Vector BeamdrawNormalized(const Vector& v)
{
	// The epsilon keeps a zero vector from dividing by zero: it comes back as zero, not NaN.
	return v * (1.0f / (v.Length() + MATH_FLT_EPSILON));
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// With both shade flags and a fadeFraction of 1, fractions 0.25, 0.5 and 0.75 give 0.5, 1 and 0.5.
// With shade-in alone and a fadeFraction of 0.25, the clamp holds the beam at 1 from its first
// quarter on. fadeFraction must not be zero; the callers keep it at 1e-6 or more.
float Brightness(int flags, float fraction, float fadeFraction)
{
	float brightness = 1.0f;
	if ((flags & FBEAM_SHADEIN) && (flags & FBEAM_SHADEOUT))
		brightness = fraction < 0.5f ? 2.0f * (fraction / fadeFraction) : 2.0f * (1.0f - fraction / fadeFraction);
	else if (flags & FBEAM_SHADEIN)
		brightness = fraction / fadeFraction;
	else if (flags & FBEAM_SHADEOUT)
		brightness = 1.0f - fraction / fadeFraction;
	return Clamp01(brightness);
}

// An index outside the table gives 0, so that point stays on the undisturbed line.
float NoiseAt(const float* noise, int noiseCount, int index)
{
	return index >= 0 && index < noiseCount ? noise[index] : 0.0f;
}
} // namespace

// --- the strip ---------------------------------------------------------------------------

void CBeamSegDraw::Start(int segments, IMaterial* material, CMeshBuilder* builder, int firstVertex)
{
	m_nTotalSegs = segments;
	m_nSegsDrawn = 0;
	if (builder)
	{
		// The caller's builder keeps its own material, so the one passed in is ignored.
		// firstVertex has to equal the number of vertices already written, as the indices are
		// counted from it.
		m_pMeshBuilder = builder;
		m_nMeshVertOffset = firstVertex;
		return;
	}
	m_pMeshBuilder = nullptr;
	if (mat_wireframe.GetInt())
		material = WireframeMaterial();
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, material);
	m_Mesh.Begin(mesh, MATERIAL_TRIANGLE_STRIP, (segments - 1) * 2);
}

// Perpendicular to both the segment and the line of sight, so the strip spreads across the view. A
// segment pointing straight at the viewer gives zero, and the strip has no width there.
void CBeamSegDraw::ComputeNormal(const Vector& start, const Vector& next, Vector* normal) const
{
	*normal = BeamdrawNormalized(CrossProduct(start - next, start - CurrentViewOrigin()));
}

void CBeamSegDraw::EmitSegment(const Vector& normal)
{
	CMeshBuilder& mesh = m_pMeshBuilder ? *m_pMeshBuilder : m_Mesh;
	const Vector tangentT = BeamdrawNormalized(CrossProduct(m_Seg.m_vPos - CurrentViewOrigin(), normal));
	const float half = m_Seg.m_flWidth * 0.5f;
	for (int side = 0; side < 2; ++side)
	{
		const Vector at = side == 0 ? m_Seg.m_vPos + normal * half : m_Seg.m_vPos - normal * half;
		mesh.Position3fv(&at.x);
		mesh.Color4f(m_Seg.m_vColor.x, m_Seg.m_vColor.y, m_Seg.m_vColor.z, m_Seg.m_flAlpha);
		mesh.TexCoord2f(0, static_cast<float>(side), m_Seg.m_flTexCoord);
		mesh.TexCoord2f(1, static_cast<float>(side), m_Seg.m_flTexCoord);
		mesh.TangentS3fv(&normal.x);
		mesh.TangentT3fv(&tangentT.x);
		mesh.AdvanceVertex();
	}
	// A caller's mesh needs explicit indices: each pair after the first adds two triangles that
	// join it to the pair before. With an offset of 8 and m_nSegsDrawn at 3, b is 10 and the
	// triangles are 10, 11, 12 and 11, 13, 12.
	if (m_pMeshBuilder && m_nSegsDrawn > 1)
	{
		const int b = m_nMeshVertOffset + (m_nSegsDrawn - 2) * 2;
		const int indices[6] = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
		for (int index : indices)
			m_pMeshBuilder->FastIndex(static_cast<uint16_t>(index));
	}
}

// Writes the previous point, then stores this one. The first of several calls writes nothing, as a
// lone point has no direction; the call that reaches m_nTotalSegs also writes its own point, with
// the last normal. With fewer calls than Start was told, the final point is never written.
void CBeamSegDraw::NextSegment(const BeamSegment_t& segment)
{
	if (m_nSegsDrawn > 0)
	{
		Vector normal;
		ComputeNormal(m_Seg.m_vPos, segment.m_vPos, &normal);
		// A joint takes the mean of the normals on its two sides. m_vNormalLast keeps the raw
		// normal, since storing the mean would carry each bend on into later joints.
		Vector used = normal;
		if (m_nSegsDrawn > 1)
			used = BeamdrawNormalized((normal + m_vNormalLast) * 0.5f);
		m_vNormalLast = normal;
		EmitSegment(used);
	}
	m_Seg = segment;
	++m_nSegsDrawn;
	if (m_nSegsDrawn == m_nTotalSegs)
		EmitSegment(m_vNormalLast);
}

void CBeamSegDraw::End()
{
	// A caller's builder is let go but not ended; that stays with the caller.
	if (m_pMeshBuilder)
	{
		m_pMeshBuilder = nullptr;
		return;
	}
	m_Mesh.End(false, true);
}

// --- sprites -----------------------------------------------------------------------------

CClientSpriteModel* SetupSpriteMaterial(const model_t* sprite, float frame, int renderMode)
{
	// Null tells the callers to draw nothing. A record also proves that materials exists, which
	// they rely on when they use it unchecked.
	CClientSpriteModel* record = SpriteRecordOf(sprite);
	if (!record || !record->GetMaterial() || !materials)
		return nullptr;
	if (mat_wireframe.GetInt())
	{
		materials->Bind(WireframeMaterial(), nullptr);
		return record;
	}
	record->SetMaterialFrame(frame);
	record->SetMaterialRenderMode(renderMode);
	materials->Bind(record->GetMaterial(), nullptr);
	return record;
}

// --- straight and forked beams -----------------------------------------------------------

namespace
{
// A point of a straight beam before its noise: shaded colour, place and width.
BeamSegment_t StraightSegment(const Vector& source, const Vector& delta, float fraction, float startWidth,
							  float endWidth, int flags, float fadeFraction, const float* color)
{
	BeamSegment_t seg;
	const float brightness = Brightness(flags, fraction, fadeFraction);
	seg.m_vColor = Vector(color[0] * brightness, color[1] * brightness, color[2] * brightness);
	seg.m_flAlpha = 1.0f;
	seg.m_vPos = source + delta * fraction;
	// The beam's widths are half widths, the segment's is full: 2 to 6 at fraction 0.5 gives (2 +
	// 4 * 0.5) * 2 = 8.
	seg.m_flWidth = startWidth == endWidth ? startWidth * 2.0f : (startWidth + (endWidth - startWidth) * fraction) * 2.0f;
	return seg;
}

// The direction in which plain noise moves a point: across the beam, in the view plane. For a beam
// along the view direction it is zero and the noise has no effect.
Vector ComputeBeamPerpendicular(const Vector& delta)
{
	return BeamdrawNormalized(CrossProduct(CurrentViewForward(), BeamdrawNormalized(delta)));
}

// A fork is drawn at most this deep below the main arc.
constexpr int kMaxTeslaDepth = 1;

// Where segment i of a forked beam lies: on the line, then moved by the noise at its step.
Vector TeslaSegmentPosition(const Vector& source, const Vector& delta, const Vector& perp, const float* noise,
							int noiseCount, int noiseStep, int i, int segments, float fraction, float scale, float freq,
							bool sine)
{
	Vector position = source + delta * fraction;
	if (scale == 0.0f)
		return position;
	// With 128 entries and 5 segments the step is 31.75 entries: points 0 to 3 read entries 31,
	// 63, 95 and 127, while the last reads past the table, gets 0 and so lies exactly on the
	// beam's end. Sine noise stays on entry 0, which gives the coil a constant radius.
	const int j = sine ? 0 : (noiseStep * (i + 1)) >> 16;
	const float factor = scale * NoiseAt(noise, noiseCount, j);
	if (sine)
	{
		const float angle = freq + fraction * static_cast<float>(segments) * 0.1f * MATH_PI;
		return position + MainViewUp() * (factor * std::sin(angle)) + MainViewRight() * (factor * std::cos(angle));
	}
	return position + perp * factor;
}

void DrawTesla(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
			   const Vector& source, const Vector& delta, float startWidth, float endWidth, float scale, float freq,
			   float speed, int segments, int flags, const float* color, float fadeLength, int depth)
{
	if (!r_DrawBeams.GetInt() || segments < 2)
		return;
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record)
		return;
	IMaterial* material = record->GetMaterial();
	if (segments > noiseCount)
		segments = noiseCount;
	if (segments < 2)
		return;
	const float length = delta.Length() * 0.01f;
	const float div = 1.0f / static_cast<float>(segments - 1);
	const float texStep = length * div;
	float texCoord = std::fmod(freq * speed, 1.0f);
	const bool sine = (flags & FBEAM_SINENOISE) != 0;
	// The fade length as a share of the beam: 64 on a beam of 256 gives 0.25. The floors guard
	// against a beam of zero length and against a zero divisor in Brightness.
	const float fadeFraction = std::fmin(std::fmax(fadeLength / std::fmax(delta.Length(), 1e-6f), 1e-6f), 1.0f);
	const Vector perp = ComputeBeamPerpendicular(delta);
	const int noiseStep = static_cast<int>(div * static_cast<float>(noiseCount - 1) * 65536.0f);

	bool branch = false;
	Vector branchStart, branchEnd;
	float branchWidth = 0.0f;

	CBeamSegDraw segDraw;
	segDraw.Start(segments, material);
	for (int i = 0; i < segments; ++i)
	{
		const float fraction = static_cast<float>(i) * div;
		BeamSegment_t seg = StraightSegment(source, delta, fraction, startWidth, endWidth, flags, fadeFraction, color);
		seg.m_vPos = TeslaSegmentPosition(source, delta, perp, noise, noiseCount, noiseStep, i, segments, fraction,
										  scale, freq, sine);
		const float width = seg.m_flWidth;
		seg.m_flTexCoord = texCoord;
		// Holds for an even count only: 16 segments fork at i = 8, 15 do not fork. A quarter of
		// the full width becomes the branch's half width, so half widths of 4 give a width of 8
		// here and a branch starting at 2.
		if (i * 2 == segments)
		{
			branchWidth = width * 0.25f;
			if (branchWidth > 1.0f)
			{
				branch = true;
				branchStart = seg.m_vPos;
				branchEnd = source + delta + MainViewUp() * 32.0f + MainViewRight() * 32.0f;
			}
		}
		segDraw.NextSegment(seg);
		texCoord += texStep;
	}
	// Ended before any branch is drawn, because the branch begins its own strip on the dynamic
	// mesh.
	segDraw.End();
	// A branch keeps the beam's end width, so its own middle is about as wide as
	// its start and it would fork again without end: only the main arc forks,
	// and a branch below it only while it still narrows.
	if (branch && depth < kMaxTeslaDepth && (depth == 0 || branchWidth < startWidth))
		DrawTesla(noiseCount, noise, sprite, frame, renderMode, branchStart, branchEnd - branchStart, branchWidth,
				  endWidth, scale, freq, speed, segments, flags, color, fadeLength, depth + 1);
}
} // namespace

void DrawSegments(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
				  const Vector& source, const Vector& delta, float startWidth, float endWidth, float scale,
				  float freq, float speed, int segments, int flags, const float* color, float fadeLength)
{
	if (!r_DrawBeams.GetInt() || segments < 2)
		return;
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record)
		return;
	IMaterial* material = record->GetMaterial();
	float length = delta.Length();
	const float halfWidth = std::fmax(startWidth, endWidth) * 0.5f;
	// Segments shorter than the beam is wide would overlap.
	if (halfWidth > 0.0f && length / static_cast<float>(segments - 1) < halfWidth * 1.414f)
	{
		// A 100-unit beam of width 10 with 21 segments has steps of 5, below the limit of 7.07, so
		// it drops to 14 + 1 = 15 segments. A zero-length beam would get 1, and the minimum of 2
		// keeps segments - 1 from being a zero divisor.
		segments = static_cast<int>(length / (halfWidth * 1.414f)) + 1;
		if (segments < 2)
			segments = 2;
	}
	if (segments > noiseCount)
		segments = noiseCount;
	if (segments < 2)
		return;
	float div = 1.0f / static_cast<float>(segments - 1);
	length *= 0.01f;
	float texStep = (flags & FBEAM_NOTILE) ? div : length * div;
	float texCoord = std::fmod(freq * speed, 1.0f);
	float sineLength = 0.0f;
	if (flags & FBEAM_SINENOISE)
	{
		// Can lift the count above noiseCount again. noiseStep below comes from the new div, so
		// the indices still end inside the table.
		if (segments < 16)
		{
			segments = 16;
			div = 1.0f / static_cast<float>(segments - 1);
		}
		// Sine noise reaches 100 units per unit of scale whatever the length. Plain noise grows
		// with the beam: a scale of 2 on 300 units moves a point 6 units for a noise value of 1.
		scale *= 100.0f;
		sineLength = static_cast<float>(segments) * 0.1f;
	}
	else
		scale *= length;
	// With 128 entries and 16 segments the step is about 8.47 entries, so point 8 reads entry 67.
	// The first point reads entry 0, unlike on a forked beam.
	const int noiseStep = static_cast<int>(static_cast<float>(noiseCount - 1) * div * 65536.0f);
	int noiseIndex = 0;
	const float fadeFraction = std::fmin(std::fmax(fadeLength / std::fmax(delta.Length(), 1e-6f), 1e-6f), 1.0f);
	const Vector perp = ComputeBeamPerpendicular(delta);

	CBeamSegDraw segDraw;
	segDraw.Start(segments, material);
	for (int i = 0; i < segments; ++i)
	{
		const float fraction = static_cast<float>(i) * div;
		BeamSegment_t seg = StraightSegment(source, delta, fraction, startWidth, endWidth, flags, fadeFraction, color);
		if (scale != 0.0f)
		{
			const float factor = NoiseAt(noise, noiseCount, noiseIndex >> 16) * scale;
			if (flags & FBEAM_SINENOISE)
			{
				const float angle = fraction * MATH_PI * sineLength + freq;
				seg.m_vPos +=
					CurrentViewUp() * (factor * std::sin(angle)) + CurrentViewRight() * (factor * std::cos(angle));
			}
			else
				seg.m_vPos += perp * factor;
		}
		seg.m_flTexCoord = texCoord;
		segDraw.NextSegment(seg);
		texCoord += texStep;
		noiseIndex += noiseStep;
	}
	segDraw.End();
}

void DrawTeslaSegments(int noiseCount, const float* noise, const model_t* sprite, float frame, int renderMode,
					   const Vector& source, const Vector& delta, float startWidth, float endWidth, float scale,
					   float freq, float speed, int segments, int flags, const float* color, float fadeLength)
{
	DrawTesla(noiseCount, noise, sprite, frame, renderMode, source, delta, startWidth, endWidth, scale, freq, speed,
			  segments, flags, color, fadeLength, 0);
}

// --- spline and quadratic beams ----------------------------------------------------------

void DrawSplineSegments(int noiseCount, const float* noise, const model_t* sprite, const model_t* halo,
						float haloScale, float frame,
						int renderMode, int pointCount, const Vector* points, float startWidth, float endWidth,
						float scale, float freq, float speed, int segments, int flags, const float* color, float)
{
	if (segments <= 1 || pointCount < 2)
		return;
	CClientSpriteModel* record = SetupSpriteMaterial(sprite, frame, renderMode);
	if (!record)
		return;
	IMaterial* material = record->GetMaterial();
	CClientSpriteModel* haloRecord = SpriteRecordOf(halo);
	if (haloRecord)
		haloRecord->SetMaterialRenderMode(3);
	if (segments > noiseCount)
		segments = noiseCount;
	const bool sine = (flags & FBEAM_SINENOISE) != 0;
	if (sine && segments < 16)
		segments = 16;
	if (segments <= 1)
		return;
	CBeamSegDraw segDraw;
	// Must match the number of NextSegment calls made by the loops below: 4 control points and 16
	// segments make 3 * 15 = 45.
	segDraw.Start((segments - 1) * (pointCount - 1), material);
	const float widthStep =
		startWidth == endWidth ? 0.0f : (endWidth - startWidth) / static_cast<float>(pointCount);
	float texCoord = std::fmod(freq * speed, 1.0f);
	const float brightness = (flags & FBEAM_SHADEIN) ? 0.0f : 1.0f;
	const Vector beamColor(color[0] * brightness, color[1] * brightness, color[2] * brightness);
	const int noiseStep = static_cast<int>(static_cast<float>(noiseCount - 1) / static_cast<float>(segments - 1) *
										   65536.0f);
	for (int j = 0; j + 1 < pointCount; ++j)
	{
		// The span runs from p1 to p2; p0 and p3 only shape its bend. The first span has no point
		// before it and repeats points[0].
		const Vector& p0 = points[j > 0 ? j - 1 : 0];
		const Vector& p1 = points[j];
		const Vector& p2 = points[j + 1];
		const Vector& p3 = points[j + 2 < pointCount - 1 ? j + 2 : j + 1];
		const float spanLength = std::fmax((p2 - p1).Length() * 0.01f, 0.5f);
		const float texStep = spanLength / static_cast<float>(segments - 1);
		float sineLength = 0.0f;
		if (sine)
		{
			sineLength = static_cast<float>(segments) * 0.1f;
			scale *= 100.0f;
		}
		else
			scale *= spanLength;
		// Plain noise starts one step in because k does. k skips t = 0, where the previous span
		// already ended, so the strip begins one step past the first control point.
		int noiseIndex = sine ? 0 : noiseStep;
		for (int k = 1; k < segments; ++k)
		{
			const float t = static_cast<float>(k) / static_cast<float>(segments - 1);
			BeamSegment_t seg;
			CatmullRomSpline(p0, p1, p2, p3, t, seg.m_vPos);
			if (scale != 0.0f)
			{
				const float factor = NoiseAt(noise, noiseCount, noiseIndex >> 16) * scale;
				if (sine)
				{
					const float angle = freq + t * sineLength * MATH_PI;
					seg.m_vPos +=
						CurrentViewUp() * (factor * std::sin(angle)) + CurrentViewRight() * (factor * std::cos(angle));
				}
				else
					seg.m_vPos += CurrentViewUp() * factor +
								  CurrentViewRight() * (factor * std::cos(freq + t * 3.0f * MATH_PI));
			}
			const float w0 = startWidth + static_cast<float>(j) * widthStep;
			const float w1 = startWidth + static_cast<float>(j + 1) * widthStep;
			seg.m_flWidth = (startWidth == endWidth ? startWidth : w0 + (w1 - w0) * t) * 2.0f;
			seg.m_vColor = beamColor;
			seg.m_flAlpha = 1.0f;
			seg.m_flTexCoord = texCoord;
			segDraw.NextSegment(seg);
			texCoord += texStep;
			noiseIndex += noiseStep;
		}
	}
	segDraw.End();
	// Drawn after End, as the quad takes the dynamic mesh too. The bind is needed because the
	// beam's own material is still bound.
	if (IMaterial* haloMaterial = haloRecord ? haloRecord->GetMaterial() : nullptr)
	{
		materials->Bind(haloMaterial, nullptr);
		const float haloColor[3] = {beamColor.x, beamColor.y, beamColor.z};
		DrawHaloQuad(haloMaterial, points[pointCount - 1], haloScale, haloColor);
	}
}

void DrawBeamQuadratic(const Vector& start, const Vector& control, const Vector& end, float width, const Vector& color,
					   float scrollOffset)
{
	constexpr int kSubdivisions = 16;
	CBeamSegDraw beamDraw;
	beamDraw.Start(kSubdivisions + 1, nullptr);
	const float scroll = std::fmod(scrollOffset, 1.0f);
	for (int i = 0; i <= kSubdivisions; ++i)
	{
		const float t = static_cast<float>(i) / kSubdivisions;
		const float u = 1.0f - t;
		BeamSegment_t seg;
		// Quadratic Bezier: the weights add up to 1 and are 0.25, 0.5 and 0.25 at t = 0.5. The
		// curve meets start and end but is only pulled towards control.
		seg.m_vPos = start * (u * u) + control * (2.0f * t * u) + end * (t * t);
		seg.m_flWidth = width;
		seg.m_flAlpha = 1.0f;
		seg.m_flTexCoord = scroll - t;
		// Black at both ends, so the beam fades in and out.
		seg.m_vColor = (i == 0 || i == kSubdivisions) ? Vector(0.0f, 0.0f, 0.0f) : color;
		beamDraw.NextSegment(seg);
	}
	beamDraw.End();
}
