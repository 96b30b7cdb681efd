/*
 * Builds camera files in memory as byte strings, so tests need no files made by hand. Bytes
 * appends one field per call and returns itself for chaining; LookAt, Fixed, Security and Rail
 * each turn settings into one record, and File puts the version and record count in front of them.
 * The order of the chained calls is the layout itself.
 */
#pragma once
// Camera files for tests, written field by field as the file format lays them out.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

namespace qvcam
{
class Bytes
{
public:
	// Low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
	Bytes& I(int32_t v)
	{
		uint32_t u;
		memcpy(&u, &v, 4);
		for (int i = 0; i < 4; ++i)
			m_s.push_back(static_cast<char>(u >> (8 * i)));
		return *this;
	}
	// Writes the float's bit pattern, so 1.0f becomes 00 00 80 3F.
	Bytes& F(float v)
	{
		int32_t i;
		memcpy(&i, &v, 4);
		return I(i);
	}
	Bytes& B(bool v)
	{
		m_s.push_back(v ? 1 : 0);
		return *this;
	}
	Bytes& V(const Vector& v) { return F(v.x).F(v.y).F(v.z); }
	Bytes& A(const QAngle& a) { return F(a.x).F(a.y).F(a.z); }
	// A four-byte count, then 12 bytes per point; an empty list is the count alone.
	Bytes& Points(const std::vector<Vector>& points)
	{
		I(static_cast<int32_t>(points.size()));
		for (const Vector& p : points)
			V(p);
		return *this;
	}
	Bytes& Raw(const std::string& s)
	{
		m_s += s;
		return *this;
	}
	const std::string& Str() const { return m_s; }
	operator std::string() const { return m_s; }

private:
	std::string m_s;
};

inline std::string File(const std::vector<std::string>& records, float version = 1.1f)
{
	Bytes b;
	b.F(version).I(static_cast<int32_t>(records.size()));
	for (const std::string& r : records)
		b.Raw(r);
	return b;
}

// Serves both LookAt and Fixed; Fixed writes neither maxYaw nor maxPitch.
struct Look
{
	int32_t id = 1;
	Vector pos;
	float fov = 75;
	QAngle angles;
	float spare = 400;
	bool move2Next = false;
	float maxYaw = 0;
	float maxPitch = 0;
	bool moveFromPrev = false;
};
inline std::string LookAt(const Look& c)
{
	return Bytes()
		.I(1)
		.I(c.id)
		.V(c.pos)
		.F(c.fov)
		.A(c.angles)
		.F(c.spare)
		.B(c.move2Next)
		.F(c.maxYaw)
		.F(c.maxPitch)
		.B(c.moveFromPrev);
}
inline std::string Fixed(const Look& c)
{
	return Bytes().I(2).I(c.id).V(c.pos).F(c.fov).A(c.angles).F(c.spare).B(c.move2Next).B(c.moveFromPrev);
}
inline std::string Security() { return Bytes().I(3); }

struct RailCam
{
	int32_t id = 4;
	Vector pos;
	float fov = 75;
	float spare = 400;
	bool move2Next = false;
	bool moveFromPrev = false;
	std::vector<Vector> rail;
	std::vector<Vector> track;
	float forceLead = 0.1f, movingDrag = 5, stillDrag = 10;
};
inline std::string Rail(const RailCam& c)
{
	return Bytes()
		.I(4)
		.I(c.id)
		.V(c.pos)
		.F(c.fov)
		.F(c.spare)
		.B(c.move2Next)
		.B(c.moveFromPrev)
		.Points(c.rail)
		.Points(c.track)
		.F(c.forceLead)
		.F(c.movingDrag)
		.F(c.stillDrag);
}
} // namespace qvcam
