#pragma once
// Shapes and graphs drawn into a scratch pad: lit cylinders, cones and arrows,
// and time/value graphs.
#include <vector>

#include "brodel1/math/vector.h"

class IScratchPad3D;

// A ring of segments around start-end; each face shaded from dark to bright as it turns toward
// the light (against its direction).
void ScratchPad_PlotLitCylinder(IScratchPad3D* pad, const Vector& start, const Vector& end, const Vector& bright,
								const Vector& dark, const Vector& lightDirection, float radius, int segments);
void ScratchPad_PlotLitCone(IScratchPad3D* pad, const Vector& start, const Vector& end, const Vector& bright,
							const Vector& dark, const Vector& lightDirection, float radius, int segments);
// A cylinder shaft and a cone head, lit from (-1, -1, -1), the head headFraction of the length.
void ScratchPad_PlotLitArrow(IScratchPad3D* pad, const Vector& start, const Vector& direction, const Vector& colour,
							 float length, float shaftRadius, float headRadius, int shaftSegments, int headSegments,
							 float headFraction);
void ScratchPad_PlotSimpleArrow(IScratchPad3D* pad, const Vector& start, const Vector& direction, const Vector& colour,
								float length);

// A time/value graph: a sample lies (time - time origin) x time scale along the time axis plus
// (value - value origin) x value scale along the value axis. The axes grow with the samples, with
// a labelled tick at each multiple of the tick interval past the time origin.
class CScratchPadPlot2D
{
public:
	CScratchPadPlot2D(IScratchPad3D* pad, const Vector& timeAxis, const Vector& valueAxis, float timeOrigin,
					  float valueOrigin, float timeScale, float valueScale, float tickInterval);
	// A new line in that colour; answers its index.
	int AddLine(const Vector& colour);
	// Draws from the line's previous sample to this one (the first only records).
	void AddSample(int line, float time, float value);

private:
	struct Line
	{
		Vector colour;
		bool started = false;
		Vector last;
	};
	Vector At(float time, float value) const;
	void GrowAxes(float time, float value);

	IScratchPad3D* m_pad;
	Vector m_timeAxis, m_valueAxis;
	float m_timeOrigin, m_valueOrigin, m_timeScale, m_valueScale, m_tickInterval;
	float m_timeExtent = 0.0f;  // drawn so far, past the origins
	float m_valueExtent = 0.0f;
	int m_ticksDrawn = 0;
	std::vector<Line> m_lines;
};
