/*
 * Draws lit solids and growing time/value graphs by sending polygons, lines and text to a scratch
 * pad. A solid is built from rings of points around its axis, with one flat colour per face worked
 * out from the direction the face looks in, and the arrows are put together from the cylinder and
 * the cone. The graph class turns samples into points and keeps, between calls, how far its axes
 * are drawn, how many ticks exist and where each line last ended. A line has to be added before
 * samples can be given to it, since a sample names its line by index.
 */
#include "brodel1/scratchpad/scratchpad_plots.h"

#include <cmath>
#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "brodel1/scratchpad/scratchpad3d.h"

namespace
{
constexpr float kTwoPi = 6.28318530718f;

// Turns the cosine between face and light into a weight: a face looking straight into the light
// has dot product -1 and weight 1 (bright), one edge-on has 0 and 0.5, one looking away has 1 and
// 0 (dark). Both directions must be unit length, or the weight leaves the range 0 to 1.
Vector Shade(const Vector& bright, const Vector& dark, const Vector& lightDirection, const Vector& outward)
{
	const float weight = (1.0f - DotProduct(outward, lightDirection)) * 0.5f;
	return dark + (bright - dark) * weight;
}

// The ring around the axis through centre, vertex i at angle i x 2 pi / segments.
std::vector<Vector> Ring(const Vector& centre, const Vector& axis, float radius, int segments)
{
	Vector right, up;
	VectorToBasis(axis, right, up);
	std::vector<Vector> ring;
	for (int i = 0; i < segments; ++i)
	{
		const float angle = static_cast<float>(i) * kTwoPi / static_cast<float>(segments);
		ring.push_back(centre + (right * std::cos(angle) + up * std::sin(angle)) * radius);
	}
	return ring;
}

// Closes one end with a single polygon of one colour. Reversing walks the ring from its last
// vertex to its first, which flips the winding, because the start cap faces the opposite way to
// the end cap.
void Cap(IScratchPad3D* pad, const std::vector<Vector>& ring, const Vector& colour, bool reversed)
{
	std::vector<ScratchPadVertex> polygon;
	for (size_t i = 0; i < ring.size(); ++i)
		polygon.emplace_back(ring[reversed ? ring.size() - 1 - i : i], colour);
	pad->PlotPolygon(polygon);
}

// False when start and end coincide: there is no direction to build a ring around, so the callers
// draw nothing.
bool Axis(const Vector& start, const Vector& end, Vector& axis)
{
	axis = end - start;
	return NormalizeVector(axis) > 0.0f;
}
} // namespace

void ScratchPad_PlotLitCylinder(IScratchPad3D* pad, const Vector& start, const Vector& end, const Vector& bright,
								const Vector& dark, const Vector& lightDirection, float radius, int segments)
{
	Vector axis;
	if (!pad || segments < 3 || !Axis(start, end, axis))
		return;
	const std::vector<Vector> low = Ring(start, axis, radius, segments);
	const std::vector<Vector> high = Ring(end, axis, radius, segments);
	for (int i = 0; i < segments; ++i)
	{
		// The last face wraps to vertex 0: with 8 segments, face 7 joins vertices 7 and 0.
		const int next = (i + 1) % segments;
		Vector outward = (low[i] + low[next]) * 0.5f - start;
		NormalizeVector(outward);
		const Vector colour = Shade(bright, dark, lightDirection, outward);
		pad->PlotPolygon({ScratchPadVertex(low[i], colour), ScratchPadVertex(low[next], colour),
						  ScratchPadVertex(high[next], colour), ScratchPadVertex(high[i], colour)});
	}
	Cap(pad, low, Shade(bright, dark, lightDirection, -axis), true);
	Cap(pad, high, Shade(bright, dark, lightDirection, axis), false);
}

void ScratchPad_PlotLitCone(IScratchPad3D* pad, const Vector& start, const Vector& end, const Vector& bright,
							const Vector& dark, const Vector& lightDirection, float radius, int segments)
{
	Vector axis;
	if (!pad || segments < 3 || !Axis(start, end, axis))
		return;
	const float height = (end - start).Length();
	const std::vector<Vector> base = Ring(start, axis, radius, segments);
	for (int i = 0; i < segments; ++i)
	{
		const int next = (i + 1) % segments;
		Vector radial = (base[i] + base[next]) * 0.5f - start;
		NormalizeVector(radial);
		// A slanted face leans toward the tip by the cone's own slope.
		Vector outward = radial * height + axis * radius;
		// For height 4 and radius 1 the side runs 1 inward and 4 forward, and the sum above is 4
		// outward and 1 forward; their dot product is 0, so the direction is square to the side.
		// Its length is not 1 yet, which Shade needs.
		NormalizeVector(outward);
		const Vector colour = Shade(bright, dark, lightDirection, outward);
		pad->PlotPolygon(
			{ScratchPadVertex(base[i], colour), ScratchPadVertex(base[next], colour), ScratchPadVertex(end, colour)});
	}
	Cap(pad, base, Shade(bright, dark, lightDirection, -axis), true);
}

void ScratchPad_PlotLitArrow(IScratchPad3D* pad, const Vector& start, const Vector& direction, const Vector& colour,
							 float length, float shaftRadius, float headRadius, int shaftSegments, int headSegments,
							 float headFraction)
{
	if (!pad)
		return;
	Vector along = direction;
	NormalizeVector(along);
	// With length 10 and headFraction 0.3 the shaft ends and the head begins at 7, and the tip is
	// at 10. A fraction of 0 or 1 leaves the head or the shaft without length, and its plot call
	// then draws nothing.
	const Vector headStart = start + along * (length * (1.0f - headFraction));
	const Vector tip = start + along * length;
	Vector light(-1, -1, -1);
	NormalizeVector(light);
	const Vector dark = colour * 0.25f;
	// Set before the shapes are plotted, and not put back on return.
	pad->SetRenderState(0, 1);
	pad->SetRenderState(1, 1);
	ScratchPad_PlotLitCylinder(pad, start, headStart, colour, dark, light, shaftRadius, shaftSegments);
	ScratchPad_PlotLitCone(pad, headStart, tip, colour, dark, light, headRadius, headSegments);
}

void ScratchPad_PlotSimpleArrow(IScratchPad3D* pad, const Vector& start, const Vector& direction, const Vector& colour,
								float length)
{
	// A length of 30 gives a shaft radius of 2, a head radius of 6 and a head 9 long, both parts
	// four-sided.
	ScratchPad_PlotLitArrow(pad, start, direction, colour, length, length / 15.0f, length * 0.2f, 4, 4, 0.3f);
}

// --- graphs ----------------------------------------------------------------------------------------

CScratchPadPlot2D::CScratchPadPlot2D(IScratchPad3D* pad, const Vector& timeAxis, const Vector& valueAxis,
									 float timeOrigin, float valueOrigin, float timeScale, float valueScale,
									 float tickInterval)
	: m_pad(pad), m_timeAxis(timeAxis), m_valueAxis(valueAxis), m_timeOrigin(timeOrigin), m_valueOrigin(valueOrigin),
	  m_timeScale(timeScale), m_valueScale(valueScale), m_tickInterval(tickInterval)
{
}

int CScratchPadPlot2D::AddLine(const Vector& colour)
{
	m_lines.push_back(Line{colour, false, Vector()});
	return static_cast<int>(m_lines.size()) - 1;
}

Vector CScratchPadPlot2D::At(float time, float value) const
{
	// A sample at both origins maps to the zero vector. With time origin 10 and time scale 2, time
	// 13 lies 6 along the time axis.
	return m_timeAxis * ((time - m_timeOrigin) * m_timeScale) + m_valueAxis * ((value - m_valueOrigin) * m_valueScale);
}

// Extends the axes past the origins and never shortens them, drawing just the piece between the
// old extent and the new one. Samples at or before an origin add nothing to that axis.
void CScratchPadPlot2D::GrowAxes(float time, float value)
{
	const Vector white(1, 1, 1);
	const float timeSpan = time - m_timeOrigin;
	if (timeSpan > m_timeExtent)
	{
		m_pad->PlotLine(ScratchPadVertex(At(m_timeOrigin + m_timeExtent, m_valueOrigin), white),
						ScratchPadVertex(At(time, m_valueOrigin), white));
		m_timeExtent = timeSpan;
		// A tick at every new multiple of the interval, labelled with its time.
		while (m_tickInterval > 0.0f && static_cast<float>(m_ticksDrawn + 1) * m_tickInterval <= m_timeExtent)
		{
			// With interval 0.5 and extent 1.2 this draws ticks 1 and 2 (0.5 and 1.0) and stops at
			// 1.5. Counting ticks and multiplying avoids the drift of a running sum, and a jump
			// over several intervals still gets all its ticks.
			++m_ticksDrawn;
			const float tickTime = m_timeOrigin + static_cast<float>(m_ticksDrawn) * m_tickInterval;
			const Vector foot = At(tickTime, m_valueOrigin);
			const Vector top = foot + m_valueAxis * 2.0f;
			m_pad->PlotLine(ScratchPadVertex(foot, white), ScratchPadVertex(top, white));
			char label[64];
			snprintf(label, sizeof(label), "time: %.2f", tickTime);
			ScratchPadTextParams params;
			params.pos = top;
			m_pad->PlotText(label, params);
		}
	}
	const float valueSpan = value - m_valueOrigin;
	if (valueSpan > m_valueExtent)
	{
		m_pad->PlotLine(ScratchPadVertex(At(m_timeOrigin, m_valueOrigin + m_valueExtent), white),
						ScratchPadVertex(At(m_timeOrigin, value), white));
		m_valueExtent = valueSpan;
	}
}

void CScratchPadPlot2D::AddSample(int line, float time, float value)
{
	// Also guards GrowAxes, which uses the pad without a check of its own.
	if (!m_pad || line < 0 || line >= static_cast<int>(m_lines.size()))
		return;
	GrowAxes(time, value);
	Line& l = m_lines[static_cast<size_t>(line)];
	const Vector here = At(time, value);
	if (l.started)
		m_pad->PlotLine(ScratchPadVertex(l.last, l.colour), ScratchPadVertex(here, l.colour));
	l.started = true;
	l.last = here;
}
