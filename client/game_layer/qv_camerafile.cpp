// The map's camera file: little-endian, unaligned, one field at a time.
#include <cstring>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_camerainfo.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// Compared for exact equality on reading, and BuildFile writes this same constant, so its bit
// pattern survives the round trip.
constexpr float kVersion = 1.1f;
// Far more than any map's cameras; a larger file is not read into memory.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr float kDefaultFOV = 75.0f;

// A cursor over bytes it does not own, so the string must outlive it. Reads check the bytes left
// before advancing, so m_at never passes the end and Left() cannot wrap. A false result means the
// field did not fit, and callers chain reads with && to stop at the first such field.
class Reader
{
public:
	explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
	size_t Offset() const { return m_at; }
	size_t Left() const { return m_bytes.size() - m_at; }

	bool U32(uint32_t& out)
	{
		if (Left() < 4)
			return false;
		const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_at);
		// Building the value from single bytes makes it independent of the host's byte order and
		// of alignment; the unsigned pointer keeps bytes above 0x7F from being sign-extended. For
		// example 00 00 70 42 gives 0x42700000, which F32 turns into 60.0f.
		out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
			  static_cast<uint32_t>(p[3]) << 24;
		m_at += 4;
		return true;
	}
	bool I32(int32_t& out)
	{
		uint32_t u;
		if (!U32(u))
			return false;
		memcpy(&out, &u, 4);
		return true;
	}
	bool F32(float& out)
	{
		uint32_t u;
		if (!U32(u))
			return false;
		memcpy(&out, &u, 4);
		return true;
	}
	bool Flag(bool& out)
	{
		if (Left() < 1)
			return false;
		out = m_bytes[m_at++] != 0;
		return true;
	}
	// On a short read the leading components may already be overwritten, so the caller must
	// discard the whole output on false.
	bool Vec(Vector& out) { return F32(out.x) && F32(out.y) && F32(out.z); }
	bool Angles(QAngle& out) { return F32(out.x) && F32(out.y) && F32(out.z); }
	// A count of items of itemBytes each, checked against the bytes left after
	// it and trailingBytes that must follow the items.
	bool Count(int32_t& out, size_t itemBytes, size_t trailingBytes)
	{
		if (!I32(out))
			return false;
		// The trailing test comes before the subtraction, which would otherwise wrap, and dividing
		// instead of multiplying keeps a huge count from overflowing. With 100 bytes left, 4
		// trailing and 12-byte items, the limit is 96 / 12 = 8 items.
		if (out < 0 || Left() < trailingBytes || static_cast<uint64_t>(out) > (Left() - trailingBytes) / itemBytes)
			return false;
		return true;
	}
	bool Points(std::vector<QVCameraPoint>& out, size_t trailingBytes)
	{
		int32_t n;
		if (!Count(n, 12, trailingBytes))
			return false;
		// Count has already bounded n by the bytes present, so a corrupt count cannot cause a huge
		// allocation, and the Vec calls below cannot run short. The file holds no t; PrepareRail
		// derives it.
		out.assign(static_cast<size_t>(n), QVCameraPoint());
		for (QVCameraPoint& point : out)
			Vec(point.pos);
		return true;
	}

private:
	const std::string& m_bytes;
	size_t m_at = 0;
};

class Writer
{
public:
	void U32(uint32_t v)
	{
		// Lowest byte first, the mirror of Reader::U32.
		for (int i = 0; i < 4; ++i)
			m_bytes.push_back(static_cast<char>(v >> (8 * i)));
	}
	void I32(int32_t v)
	{
		uint32_t u;
		memcpy(&u, &v, 4);
		U32(u);
	}
	void F32(float v)
	{
		uint32_t u;
		memcpy(&u, &v, 4);
		U32(u);
	}
	void Flag(bool v) { m_bytes.push_back(v ? 1 : 0); }
	void Vec(const Vector& v)
	{
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	void Angles(const QAngle& a)
	{
		F32(a.x);
		F32(a.y);
		F32(a.z);
	}
	void Points(const std::vector<QVCameraPoint>& points)
	{
		I32(static_cast<int32_t>(points.size()));
		for (const QVCameraPoint& point : points)
			Vec(point.pos);
	}
	// Returned as a mutable reference so that BuildFile can move the string out instead of copying
	// it.
	std::string& Bytes() { return m_bytes; }

private:
	std::string m_bytes;
};

// The fields each tag stores, after the tag; false when the bytes run out.
bool ReadFields(Reader& r, int32_t tag, QVCameraRecord& c)
{
	// The && chains fix the order in which fields are consumed. WriteFields must emit the same
	// order for each tag, or saved files no longer read back.
	switch (tag)
	{
	case QV_CAMERA_LOOK_AT:
		return r.I32(c.id) && r.Vec(c.position) && r.F32(c.fov) && r.Angles(c.angles) && r.F32(c.spare) &&
			   r.Flag(c.move2Next) && r.F32(c.maxYaw) && r.F32(c.maxPitch) && r.Flag(c.moveFromPrev);
	case QV_CAMERA_FIXED:
		return r.I32(c.id) && r.Vec(c.position) && r.F32(c.fov) && r.Angles(c.angles) && r.F32(c.spare) &&
			   r.Flag(c.move2Next) && r.Flag(c.moveFromPrev);
	// Nothing follows this tag, so the record is four bytes long and its other fields stay as
	// inherited.
	case QV_CAMERA_SECURITY:
		return true;
	case QV_CAMERA_RAIL:
		// The rail's points are followed by the track's count; the track's by three floats.
		return r.I32(c.id) && r.Vec(c.position) && r.F32(c.fov) && r.F32(c.spare) && r.Flag(c.move2Next) &&
			   r.Flag(c.moveFromPrev) && r.Points(c.rail, 4) && r.Points(c.track, 12) && r.F32(c.forceLead) &&
			   r.F32(c.movingDrag) && r.F32(c.stillDrag);
	// An unknown tag consumes only its own four bytes, so the next record is expected straight
	// after it. The id of -1 keeps the camera from being chosen by zone, because SwitchZone
	// ignores negative zones.
	default:
		c.id = -1;
		c.fov = kDefaultFOV;
		return true;
	}
}

void WriteFields(Writer& w, const QVCameraRecord& c)
{
	// Only the written value is replaced; the record keeps its own. UpdateCurrentCamera accepts up
	// to 200, so a field of view of 150 is used while running but stored as 75.
	float fov = c.fov < 15.0f || c.fov > 140.0f ? kDefaultFOV : c.fov;
	switch (c.type)
	{
	case QV_CAMERA_LOOK_AT:
	case QV_CAMERA_FIXED:
		w.I32(c.id);
		w.Vec(c.position);
		w.F32(fov);
		w.Angles(c.angles);
		w.F32(c.spare);
		w.Flag(c.move2Next);
		// The two limits sit between the flags, which makes a look-at record eight bytes longer
		// than a fixed one.
		if (c.type == QV_CAMERA_LOOK_AT)
		{
			w.F32(c.maxYaw);
			w.F32(c.maxPitch);
		}
		w.Flag(c.moveFromPrev);
		break;
	case QV_CAMERA_RAIL:
		w.I32(c.id);
		w.Vec(c.position);
		w.F32(fov);
		w.F32(c.spare);
		w.Flag(c.move2Next);
		w.Flag(c.moveFromPrev);
		w.Points(c.rail);
		w.Points(c.track);
		w.F32(c.forceLead);
		w.F32(c.movingDrag);
		w.F32(c.stillDrag);
		break;
	// Security and unknown cameras are their tag alone, which BuildFile has already written.
	default:
		break;
	}
}

// Sets t of each point from the segment lengths; segments of zero length add nothing.
void SetParameters(std::vector<QVCameraPoint>& points, const std::vector<QVCameraSegment>& segments, float total)
{
	float covered = 0.0f;
	for (size_t k = 0; k < points.size(); ++k)
	{
		// Each point gets the share of the total length that lies before it: segments of 30 and 70
		// give 0, 0.3 and 1.
		points[k].t = covered / total;
		if (k < segments.size())
			covered += segments[k].length;
	}
	// Pins the end to exactly 1, which the rounded running sum might miss, and which it would miss
	// when PrepareRail has replaced a tiny total by 1. A lone point keeps 0.
	if (points.size() > 1)
		points.back().t = 1.0f;
}
} // namespace

// Derives the segments, lengths and t values that ProjectOnTrack and RailPointAt rely on. It must
// run again whenever the points change, and it may be repeated because it clears the old segments
// first. If either list is empty, nothing is derived.
void QVCameraInfo::PrepareRail(QVCameraRecord& c)
{
	if (c.rail.empty() || c.track.empty())
		return;
	c.trackSegments.clear();
	c.railSegments.clear();
	float trackLength = 0.0f, railLength = 0.0f;
	for (size_t i = 0; i + 1 < c.track.size(); ++i)
	{
		// Dividing by the squared length lets one dot product give the fraction along the segment.
		// From the origin to (10, 0, 0) the stored vector is (0.1, 0, 0), so an eye at x = 4
		// yields 0.4.
		Vector d = c.track[i + 1].pos - c.track[i].pos;
		float lengthSqr = d.LengthSqr();
		// A zero-length segment projects nothing.
		Vector projection = lengthSqr > 0.0f ? d / lengthSqr : Vector();
		float length = d.Length();
		c.trackSegments.push_back(QVCameraSegment{projection, length});
		trackLength += length;
	}
	for (size_t i = 0; i + 1 < c.rail.size(); ++i)
	{
		float length = (c.rail[i + 1].pos - c.rail[i].pos).Length();
		// Here the segment's vector is its start point, not a projection as in the track's list.
		c.railSegments.push_back(QVCameraSegment{c.rail[i].pos, length});
		railLength += length;
	}
	// The replacement keeps SetParameters from dividing by zero or by a tiny length.
	c.railLength = railLength < 0.1f ? 1.0f : railLength;
	c.trackLength = trackLength < 0.1f ? 1.0f : trackLength;
	SetParameters(c.track, c.trackSegments, c.trackLength);
	SetParameters(c.rail, c.railSegments, c.railLength);
}

// Appends to m_Cameras without clearing it; Load calls Reset first. The header takes eight bytes,
// the version and then the record count.
void QVCameraInfo::ParseFile(const std::string& bytes, const char* name)
{
	Reader r(bytes);
	float version = 0.0f;
	if (!r.F32(version) || version != kVersion)
	{
		Warning("CAMERA:  Camera file version is not supported anymore! \n");
		return;
	}
	int32_t count = 0;
	// Zero can stand for "no damage" because the count sits at byte 4 and records start at byte 8
	// or later.
	size_t damagedAt = 0;
	int32_t record = 0;
	// The smallest record is a bare four-byte tag, which bounds the count.
	if (!r.Count(count, 4, 0))
		damagedAt = 4;
	// Fields a tag does not store keep the previous record's values.
	QVCameraRecord working;
	working.fov = kDefaultFOV;
	for (; !damagedAt && record < count; ++record)
	{
		size_t start = r.Offset();
		int32_t tag = 0;
		// Reading into a copy means a record cut off midway leaves neither working nor the list
		// half changed.
		QVCameraRecord next = working;
		if (!r.I32(tag) || !ReadFields(r, tag, next))
		{
			damagedAt = start;
			break;
		}
		next.type = tag;
		working = next;
		m_Cameras.push_back(working);
		if (tag == QV_CAMERA_RAIL)
			PrepareRail(m_Cameras.back());
	}
	if (damagedAt)
		Warning("CAMERA:  Camera file %s is damaged at byte %d (record %d)\n", name ? name : "",
				static_cast<int>(damagedAt), static_cast<int>(record));
}

std::string QVCameraInfo::BuildFile() const
{
	Writer w;
	w.F32(kVersion);
	w.I32(static_cast<int32_t>(m_Cameras.size()));
	for (const QVCameraRecord& camera : m_Cameras)
	{
		w.I32(camera.type);
		WriteFields(w, camera);
	}
	return std::move(w.Bytes());
}

void QVCameraInfo::Load(const char* mapName)
{
	// Must come before the path is set, because Reset clears it. With no file the list stays empty
	// but the path is kept, so a later Save knows where to write.
	Reset();
	m_FilePath = std::string("maps/") + (mapName ? mapName : "") + "_cameraInfo.binary";
	FileRef file = filesystem ? filesystem->Open(m_FilePath.c_str(), "rb", "MOD") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
		return;
	Msg("CAMERA: Loading Camera Info");
	std::string bytes;
	// The reported size allows an early refusal, and the loop checks again against the bytes
	// actually read, so at most one chunk is held beyond the limit.
	bool tooLarge = filesystem->Size(file) > kMaxFileBytes;
	char chunk[4096];
	for (int got; !tooLarge && (got = filesystem->Read(chunk, sizeof(chunk), file)) > 0;)
	{
		bytes.append(chunk, static_cast<size_t>(got));
		tooLarge = bytes.size() > kMaxFileBytes;
	}
	filesystem->Close(file);
	if (tooLarge)
	{
		Warning("CAMERA:  Camera file %s is larger than %d MB\n", m_FilePath.c_str(),
				static_cast<int>(kMaxFileBytes >> 20));
		return;
	}
	ParseFile(bytes, m_FilePath.c_str());
}

// Returns true when there was nothing to write. A successful save leaves m_bChanged set, so the
// next call writes the file again.
bool QVCameraInfo::Save()
{
	if (!m_bChanged)
		return true;
	// Written beside the old file and renamed over it, so a failed write leaves the old one whole.
	std::string bytes = BuildFile();
	std::string temporary = m_FilePath + ".tmp";
	bool saved = false;
	if (filesystem && !m_FilePath.empty())
	{
		size_t slash = m_FilePath.find_last_of('/');
		if (slash != std::string::npos)
			filesystem->CreateDirHierarchy(m_FilePath.substr(0, slash).c_str(), "MOD");
		FileRef file = filesystem->Open(temporary.c_str(), "wb", "MOD");
		if (file != FILESYSTEM_INVALID_HANDLE)
		{
			int written = filesystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
			filesystem->Close(file);
			// A short write counts as a failure and skips the rename. The file is closed first, so
			// the rename acts on a finished file.
			saved = written == static_cast<int>(bytes.size()) &&
					filesystem->RenameFile(temporary.c_str(), m_FilePath.c_str(), "MOD");
			if (!saved)
				filesystem->RemoveFile(temporary.c_str(), "MOD");
		}
	}
	if (!saved)
	{
		// Said, not silent: the designer's cameras would be lost unseen.
		Warning("CAMERA:  Unable to save camera file %s\n", m_FilePath.c_str());
		return false;
	}
	return true;
}
