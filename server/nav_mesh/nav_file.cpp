// The ".nav" file: every area with its links, spots, approach records,
// encounters, place and ladders, and the mesh's ladders. Little-endian, field by
// field, no padding; the writer writes version 9, the reader reads 1 to 9.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "server/entry/engine_interfaces.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"

// Reads fields from the file's bytes; any read past the end fails and stays failed.
class NavReader
{
public:
	// Keeps the pointer without copying, so the bytes must outlive the reader.
	NavReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
	bool Ok() const { return m_ok; }
	// After a failure nothing counts as left, whatever the position still says.
	size_t Left() const { return m_ok ? m_size - m_pos : 0; }
	uint32_t U32()
	{
		// A failed read gives 0, since Bytes clears its output, so a count read past the end
		// becomes an empty loop. Callers may therefore read several fields and ask Ok once.
		uint8_t b[4] = {};
		Bytes(b, 4);
		// Each byte is widened before its shift; a plain byte would be promoted to a signed int,
		// which a top byte of 128 or more overflows at 24 bits. Bytes 1, 2, 0, 0 give 1 + 2 * 256
		// = 513.
		return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
			   static_cast<uint32_t>(b[3]) << 24;
	}
	uint16_t U16()
	{
		uint8_t b[2] = {};
		Bytes(b, 2);
		return static_cast<uint16_t>(b[0] | b[1] << 8);
	}
	uint8_t U8()
	{
		uint8_t b = 0;
		Bytes(&b, 1);
		return b;
	}
	float F32()
	{
		const uint32_t bits = U32();
		float value;
		// The bits are copied rather than cast through a pointer, which the language's aliasing
		// rules forbid.
		std::memcpy(&value, &bits, sizeof(value));
		return value;
	}
	Vector Vec()
	{
		// Separate initializers run in the order written. As arguments of one constructor call the
		// three reads could run in any order and swap the axes.
		const float x = F32(), y = F32(), z = F32();
		return Vector(x, y, z);
	}
	void Skip(size_t count)
	{
		// The count is compared with what is left, not added to the position, so a huge count
		// cannot wrap round and pass.
		if (!m_ok || count > m_size - m_pos)
		{
			m_ok = false;
			return;
		}
		m_pos += count;
	}
	void Bytes(void* out, size_t count)
	{
		if (!m_ok || count > m_size - m_pos)
		{
			m_ok = false;
			std::memset(out, 0, count);
			return;
		}
		std::memcpy(out, m_data + m_pos, count);
		m_pos += count;
	}
	// A count of records of at least recordSize bytes each must fit in what is left.
	bool CountFits(uint64_t count, size_t recordSize)
	{
		// The 64-bit count keeps the product from wrapping for the 32-bit counts read from the
		// file. With 10 bytes left, 3 records of 4 bytes need 12 and fail the reader; 2 records
		// pass. It consumes nothing.
		if (m_ok && count * recordSize > Left())
			m_ok = false;
		return m_ok;
	}
	void Fail() { m_ok = false; }

private:
	const uint8_t* m_data;
	size_t m_size;
	// Stays at or below m_size, which keeps the subtraction in Skip and Bytes from wrapping.
	size_t m_pos = 0;
	bool m_ok = true;
};

// The mirror of NavReader: appends fields to a byte vector that the caller owns and must keep
// alive. Whatever is written here has to match the reader's widths and order, as the file carries
// no field tags.
class NavWriter
{
public:
	explicit NavWriter(std::vector<uint8_t>* out) : m_out(out) {}
	void U32(uint32_t v)
	{
		// Low byte first whatever the host's own byte order: 513 goes out as 1, 2, 0, 0.
		for (int i = 0; i < 4; ++i)
			m_out->push_back(static_cast<uint8_t>(v >> (8 * i)));
	}
	void U16(uint16_t v)
	{
		m_out->push_back(static_cast<uint8_t>(v));
		m_out->push_back(static_cast<uint8_t>(v >> 8));
	}
	void U8(uint8_t v) { m_out->push_back(v); }
	void F32(float f)
	{
		uint32_t bits;
		std::memcpy(&bits, &f, sizeof(bits));
		U32(bits);
	}
	void Vec(const Vector& v)
	{
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	void Bytes(const void* data, size_t count)
	{
		const uint8_t* bytes = static_cast<const uint8_t*>(data);
		m_out->insert(m_out->end(), bytes, bytes + count);
	}

private:
	std::vector<uint8_t>* m_out;
};

namespace
{
// The host writes run-time files into its own folder: "MOD" reads that first, then the game folder, so the
// file a save just wrote is the one a load finds.
constexpr const char* kNavPathId = "MOD";
// Further out than any map reaches; a coordinate beyond it is damage, and it
// keeps the grid the file's bounds ask for small.
constexpr float kWorldLimit = 32768.0f;

const char* MapName() { return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : ""; }

std::string GetMapFilePath()
{
	// The map's entity text stands where a compiled map would.
	std::string path = std::string("maps/") + MapName() + ".ent";
	return path.size() < 3 ? std::string() : path;
}

// Gives 0 for a file that cannot be opened as well as for an empty one. Such a map therefore fails
// to match a nonzero size stored in a nav file.
uint32_t FileSizeOf(const char* path)
{
	if (!filesystem)
		return 0;
	// The map may lie in any search root, the game folder's or a test's.
	FileRef file = filesystem->Open(path, "rb");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return 0;
	const uint32_t size = filesystem->Size(file);
	filesystem->Close(file);
	return size;
}

// The limit itself passes; NaN and the infinities do not.
bool IsWorldCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kWorldLimit; }
} // namespace

// Writes 4 + 12 + 1 = 17 bytes, the record size CNavArea::Load checks the spot count against.
void HidingSpot::Save(NavWriter& out) const
{
	out.U32(m_spotId);
	out.Vec(m_spotPos);
	out.U8(m_spotFlags);
}

void HidingSpot::Load(NavReader& in, uint32_t /*version*/)
{
	m_spotId = in.U32();
	m_spotPos = in.Vec();
	m_spotFlags = in.U8();
	// Keeps the next free id above the loaded ones, so a spot made later does not take an id
	// already in use: with 10 next, loading spot 41 makes it 42.
	if (m_spotId >= s_nextSpotId)
		s_nextSpotId = m_spotId + 1;
}

// Reads one area record. Links to other areas, ladders and spots may point at records further on
// in the file, so they are kept as ids in m_storedLinks until PostLoad resolves them. Older
// versions end their record earlier, hence the returns part way down. False means a short or
// out-of-range record, on which LoadFromBytes drops the whole mesh.
bool CNavArea::Load(NavReader& in, uint32_t version)
{
	m_storedLinks = std::make_unique<NavStoredLinks>();
	NavStoredLinks* pending = m_storedLinks.get();
	m_areaId = in.U32();
	// LoadFromBytes sets the counter back to 1, so after a load it stands above the highest id in
	// the file.
	if (m_areaId >= CNavArea::s_nextAreaId)
		CNavArea::s_nextAreaId = m_areaId + 1;
	// Version 9 holds the attributes in two bytes, earlier versions in one; reading the wrong
	// width would shift every field after it.
	m_attributeBits = version > 8 ? in.U16() : in.U8();
	m_bounds[0] = in.Vec();
	m_bounds[1] = in.Vec();
	m_northEastZ = in.F32();
	m_southWestZ = in.F32();
	// Asked before the range tests, because a failed read leaves zeros and those would pass as
	// coordinates.
	if (!in.Ok())
		return false;
	for (int i = 0; i < 3; ++i)
		if (!IsWorldCoordinate(m_bounds[0][i]) || !IsWorldCoordinate(m_bounds[1][i]))
			return false;
	if (!IsWorldCoordinate(m_northEastZ) || !IsWorldCoordinate(m_southWestZ))
		return false;
	RecomputeMidpoint();

	for (int d = 0; d < NAV_DIRECTIONS; ++d)
	{
		const uint32_t count = in.U32();
		// Checked before the loop so that a damaged count cannot make the list grow without end: a
		// count of 1000000 needs 4000000 bytes still to come.
		if (!in.CountFits(count, 4))
			return false;
		for (uint32_t i = 0; i < count; ++i)
		{
			// An area's link to itself is dropped here; an id of 0 is kept and becomes a null link
			// in PostLoad.
			const uint32_t id = in.U32();
			if (id != m_areaId)
				pending->adjacent[d].push_back(id);
		}
	}

	const uint8_t spotCount = in.U8();
	// Version 1 stores just a position, 12 bytes; later versions store id, position and flags, 17
	// bytes.
	if (!in.CountFits(spotCount, version == 1 ? 12 : 17))
		return false;
	for (int i = 0; i < spotCount && in.Ok(); ++i)
	{
		if (version == 1)
		{
			HidingSpot* spot = NavMeshInstance->NewHidingSpot();
			spot->m_spotPos = in.Vec();
			// The file has no flags for a version 1 spot, so it is taken as one that gives cover.
			spot->m_spotFlags = HidingSpot::SPOT_COVERED;
			m_spotsInArea.push_back(spot);
			continue;
		}
		HidingSpot* spot = NavMeshInstance->NewHidingSpot();
		spot->Load(in, version);
		m_spotsInArea.push_back(spot);
	}

	// Records past the sixteenth have no room in the area; they are read and dropped.
	const uint8_t approachCount = in.U8();
	// The one-byte count limits this to 255 records of 14 bytes, so there is no size check up
	// front; the loop ends when the reader fails.
	for (int i = 0; i < approachCount && in.Ok(); ++i)
	{
		NavStoredLinks::Approach record;
		record.here = in.U32();
		record.prev = in.U32();
		record.fromHow = in.U8();
		record.next = in.U32();
		record.toHow = in.U8();
		// PostLoad uses the position in this list as the index into the area's fixed array, so
		// this cap is what keeps it inside. The record is still read in full, to leave the reader
		// at the next field.
		if (i < kMaxApproachRecords)
			pending->approaches.push_back(record);
	}

	const uint32_t encounterCount = in.U32();
	if (version < 3)
	{
		// The fixed part of an old encounter: two ids, two positions and a spot count, 4 + 4 + 12
		// + 12 + 1 = 33 bytes.
		if (!in.CountFits(encounterCount, 33))
			return false;
		for (uint32_t i = 0; i < encounterCount && in.Ok(); ++i)
		{
			// Encounters in this older layout are stepped over and not kept, each spot taking 16
			// bytes. The area ends up with no encounter paths, and its record ends here.
			in.Skip(4 + 4 + 12 + 12);
			const uint8_t spots = in.U8();
			in.Skip(static_cast<size_t>(spots) * 16);
		}
		return in.Ok();
	}
	// The smallest encounter has no spots: two ids, two directions and the count, 4 + 4 + 1 + 1 +
	// 1 = 11 bytes.
	if (!in.CountFits(encounterCount, 11))
		return false;
	for (uint32_t i = 0; i < encounterCount && in.Ok(); ++i)
	{
		NavStoredLinks::Encounter encounter;
		encounter.from = in.U32();
		encounter.entryDir = in.U8();
		encounter.to = in.U32();
		encounter.exitDir = in.U8();
		const uint8_t spots = in.U8();
		// An id and a one-byte fraction per spot. Once the count is known to fit, the loop below
		// cannot run out of bytes.
		if (!in.CountFits(spots, 5))
			return false;
		for (int s = 0; s < spots; ++s)
		{
			const uint32_t id = in.U32();
			const uint8_t t = in.U8();
			encounter.spots.emplace_back(id, t);
		}
		pending->encounters.push_back(std::move(encounter));
	}
	if (version < 5)
		return in.Ok();
	const uint16_t place = in.U16();
	const FilePlaceList& directory = NavMeshInstance->PlaceDirectory();
	// The stored number is a position in the file's place list counted from 1, with 0 for no
	// place: 3 picks directory[2]. A number past the end of the list also gives no place.
	m_placeIndex = (place == 0 || place - 1u >= directory.size()) ? 0 : directory[place - 1u];
	if (version < 7)
		return in.Ok();
	for (int dir = 0; dir < 2; ++dir)
	{
		const uint32_t count = in.U32();
		if (!in.CountFits(count, 4))
			return false;
		for (uint32_t i = 0; i < count; ++i)
			pending->ladders[dir].push_back(in.U32());
	}
	if (version < 8)
		return in.Ok();
	m_firstArrivalTime[0] = in.F32();
	m_firstArrivalTime[1] = in.F32();
	return in.Ok();
}

// Unlike an area, a ladder resolves its area ids at once, which works because LoadFromBytes reads
// and indexes the areas first. A missing area is logged and left null; false is returned just for
// a short record or a point out of the world.
bool CNavLadderSpan::Load(NavReader& in, uint32_t version)
{
	const CNavMesh* mesh = NavMeshInstance;
	m_ladderId = in.U32();
	if (m_ladderId >= CNavLadderSpan::s_nextLadderId)
		CNavLadderSpan::s_nextLadderId = m_ladderId + 1;
	m_spanWidth = in.F32();
	m_topPoint = in.Vec();
	m_bottomPoint = in.Vec();
	m_climbLength = in.F32();
	const uint32_t facing = in.U32();
	// Version 6 alone has one more byte here; it has to be passed over for the ids to line up.
	if (version == 6)
		in.Skip(1);
	// A braced list is evaluated left to right, so the ids come in file order: ahead, left, right,
	// behind, foot. CNavLadderSpan::Save writes them in the same order.
	const uint32_t ids[5] = {in.U32(), in.U32(), in.U32(), in.U32(), in.U32()};
	if (!in.Ok())
		return false;
	for (int i = 0; i < 3; ++i)
		if (!IsWorldCoordinate(m_topPoint[i]) || !IsWorldCoordinate(m_bottomPoint[i]))
			return false;
	// Wraps any stored value into 0 to 3, so 5 becomes 1; the value is unsigned, so the remainder
	// cannot be negative.
	SetDirection(static_cast<int>(facing % 4));
	m_aheadTopArea = mesh->FindAreaById(ids[0]);
	m_leftTopArea = mesh->FindAreaById(ids[1]);
	m_rightTopArea = mesh->FindAreaById(ids[2]);
	m_behindTopArea = mesh->FindAreaById(ids[3]);
	m_footArea = mesh->FindAreaById(ids[4]);
	if (!m_footArea)
		DevMsg("ERROR: Unconnected ladder #%d bottom at ( %g, %g, %g )\n", static_cast<int>(m_ladderId),
			   static_cast<double>(m_bottomPoint.x), static_cast<double>(m_bottomPoint.y),
			   static_cast<double>(m_bottomPoint.z));
	// An area behind the top alone does not count as a connection.
	if (!m_aheadTopArea && !m_leftTopArea && !m_rightTopArea)
		DevMsg("ERROR: Unconnected ladder #%d top at ( %g, %g, %g )\n", static_cast<int>(m_ladderId),
			   static_cast<double>(m_topPoint.x), static_cast<double>(m_topPoint.y), static_cast<double>(m_topPoint.z));
	return true;
}

// Turns the ids kept by Load into pointers, so all areas, their spots and the ladders must exist
// first. A bad id is reported in the result but does not stop the work: the link is stored as null
// and the rest is still connected. LoadFromBytes carries on whatever the result.
NavResult CNavArea::PostLoad()
{
	NavResult result = NAV_OK;
	if (!m_storedLinks)
		return result;
	const NavStoredLinks& pending = *m_storedLinks;
	const CNavMesh* mesh = NavMeshInstance;
	for (int dir = 0; dir < 2; ++dir)
		for (uint32_t id : pending.ladders[dir])
		{
			// A link to no ladder stays as a link to nothing, which every user of the links passes over.
			CNavLadderSpan* ladder = mesh->FindLadderById(id);
			m_ladderSpans[dir].push_back(ladder);
			// Save writes 0 for a null link, so 0 is a normal value here and just other unknown
			// ids are reported.
			if (!ladder && id != 0)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation ladder data. Cannot connect Navigation Areas.\n");
				result = NAV_CORRUPT_DATA;
			}
		}
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
		for (uint32_t id : pending.adjacent[d])
		{
			// The stored links are taken as they are, a twice-listed one twice and one to no area as a link to
			// nothing, which every user of the links passes over.
			CNavArea* other = mesh->FindAreaById(id);
			m_adjacent[d].push_back(other);
			if (!other && id != 0)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation data. Cannot connect Navigation Areas.\n");
				result = NAV_CORRUPT_DATA;
			}
		}
	// Load keeps no more than kMaxApproachRecords entries, so the count fits both the byte and the
	// array.
	m_approachRecordCount = static_cast<uint8_t>(pending.approaches.size());
	for (size_t i = 0; i < pending.approaches.size(); ++i)
	{
		const NavStoredLinks::Approach& in = pending.approaches[i];
		ApproachRecord& record = m_approachRecords[i];
		record.area = mesh->FindAreaById(in.here);
		record.fromArea = mesh->FindAreaById(in.prev);
		record.fromHow = in.fromHow;
		record.toArea = mesh->FindAreaById(in.next);
		record.toHow = in.toHow;
	}
	for (const NavStoredLinks::Encounter& in : pending.encounters)
	{
		EncounterPath* path = new EncounterPath;
		path->entryArea = mesh->FindAreaById(in.from);
		path->entryDir = in.entryDir;
		path->exitArea = mesh->FindAreaById(in.to);
		path->exitDir = in.exitDir;
		if (!path->entryArea)
		{
			Msg("CNavArea::PostLoad: Corrupt navigation data. Missing \"from\" Navigation Area for Encounter "
				"Spot.\n");
			result = NAV_CORRUPT_DATA;
		}
		if (!path->exitArea)
		{
			Msg("CNavArea::PostLoad: Corrupt navigation data. Missing \"to\" Navigation Area for Encounter Spot.\n");
			result = NAV_CORRUPT_DATA;
		}
		// The end points are not in the file; they are worked out from the edges this area shares
		// with the two others, which needs both areas.
		if (path->entryArea && path->exitArea)
		{
			// The direction is wrapped into 0 to 3 for the call alone, 6 acting as 2; the path
			// keeps the byte as read, and Save writes that back.
			SharedEdge(path->exitArea, path->exitDir % 4, &path->pathEnd, nullptr);
			SharedEdge(path->entryArea, path->entryDir % 4, &path->pathStart, nullptr);
			// Replaces the height from SharedEdge with the area's height at that point, raised by
			// half a human's height. It has to follow SharedEdge, which supplies the x and y.
			path->pathStart.z = path->entryArea->HeightAt(path->pathStart) + kNavHalfHumanHeight;
			path->pathEnd.z = path->exitArea->HeightAt(path->pathEnd) + kNavHalfHumanHeight;
		}
		for (const auto& spot : in.spots)
		{
			EncounterSighting sighting;
			sighting.spot = FindHidingSpotById(spot.first);
			// Maps the byte onto 0 to 1: 51 gives 0.2 and 255 gives 1.
			sighting.fraction = static_cast<float>(spot.second) / 255.0f;
			if (!sighting.spot)
			{
				Msg("CNavArea::PostLoad: Corrupt navigation data. Missing Hiding Spot\n");
				result = NAV_CORRUPT_DATA;
			}
			// A sighting whose spot is missing is kept with a null spot, so users of the list must
			// test for it.
			path->sightings.push_back(sighting);
		}
		m_encounterPaths.push_back(path);
	}
	// Frees the ids and marks the area as connected: a second call returns at the top instead of
	// adding every link again.
	m_storedLinks.reset();
	return result;
}

// Writes the fields in the order Load reads them for the current version; a change to one needs
// the same change in the other. The place directory must already be built, as SaveToBytes does, or
// the place number written is wrong.
void CNavArea::Save(NavWriter& out) const
{
	const FilePlaceList& directory = NavMeshInstance->PlaceDirectory();
	out.U32(m_areaId);
	out.U16(m_attributeBits);
	out.Vec(m_bounds[0]);
	out.Vec(m_bounds[1]);
	out.F32(m_northEastZ);
	out.F32(m_southWestZ);
	for (const auto& list : m_adjacent)
	{
		// The number of lists is not stored, just the length of each; the reader expects
		// NAV_DIRECTIONS of them.
		out.U32(static_cast<uint32_t>(list.size()));
		for (const CNavArea* other : list)
			out.U32(other ? other->m_areaId : 0);
	}
	size_t spots = m_spotsInArea.size();
	// The count is a single byte. Without the cut, 256 spots would be announced as 0 and their
	// records read as the fields that follow.
	if (spots > 255)
	{
		Warning("Warning: NavArea #%d: Truncated hiding spot list to 255\n", static_cast<int>(m_areaId));
		spots = 255;
	}
	out.U8(static_cast<uint8_t>(spots));
	for (size_t i = 0; i < spots; ++i)
		m_spotsInArea[i]->Save(out);
	out.U8(m_approachRecordCount);
	for (int i = 0; i < m_approachRecordCount; ++i)
	{
		const ApproachRecord& record = m_approachRecords[i];
		out.U32(record.area ? record.area->m_areaId : 0);
		out.U32(record.fromArea ? record.fromArea->m_areaId : 0);
		out.U8(static_cast<uint8_t>(record.fromHow));
		out.U32(record.toArea ? record.toArea->m_areaId : 0);
		out.U8(static_cast<uint8_t>(record.toHow));
	}
	out.U32(static_cast<uint32_t>(m_encounterPaths.size()));
	for (const EncounterPath* path : m_encounterPaths)
	{
		out.U32(path->entryArea ? path->entryArea->m_areaId : 0);
		out.U8(static_cast<uint8_t>(path->entryDir));
		out.U32(path->exitArea ? path->exitArea->m_areaId : 0);
		out.U8(static_cast<uint8_t>(path->exitDir));
		size_t count = path->sightings.size();
		if (count > 255)
		{
			Warning("Warning: NavArea #%d: Truncated encounter spot list to 255\n", static_cast<int>(m_areaId));
			count = 255;
		}
		out.U8(static_cast<uint8_t>(count));
		for (size_t i = 0; i < count; ++i)
		{
			const EncounterSighting& sighting = path->sightings[i];
			out.U32(sighting.spot ? sighting.spot->m_spotId : 0);
			// Clamped because converting an out-of-range float to a byte is undefined. With the
			// arguments in this order a NaN comes out as 0.
			const float t = std::min(1.0f, std::max(0.0f, sighting.fraction));
			// The fraction is cut, not rounded: 0.5 gives 127.5, stored as 127 and read back as
			// about 0.498.
			out.U8(static_cast<uint8_t>(t * 255.0f));
		}
	}
	// Position in the directory plus one, leaving 0 for no place: the second entry is stored as 2,
	// which Load looks up as directory[1].
	uint16_t place = 0;
	for (size_t i = 0; i < directory.size(); ++i)
		if (m_placeIndex != 0 && directory[i] == m_placeIndex)
			place = static_cast<uint16_t>(i + 1);
	out.U16(place);
	for (const auto& list : m_ladderSpans)
	{
		out.U32(static_cast<uint32_t>(list.size()));
		for (const CNavLadderSpan* ladder : list)
			out.U32(ladder ? ladder->m_ladderId : 0);
	}
	out.F32(m_firstArrivalTime[0]);
	out.F32(m_firstArrivalTime[1]);
}

// Writes 60 bytes, the size LoadFromBytes checks the ladder count against, without the extra byte
// of version 6.
void CNavLadderSpan::Save(NavWriter& out) const
{
	out.U32(m_ladderId);
	out.F32(m_spanWidth);
	out.Vec(m_topPoint);
	out.Vec(m_bottomPoint);
	out.F32(m_climbLength);
	out.U32(static_cast<uint32_t>(m_facing));
	const CNavArea* links[5] = {m_aheadTopArea, m_leftTopArea, m_rightTopArea, m_behindTopArea, m_footArea};
	for (const CNavArea* link : links)
		out.U32(link ? link->m_areaId : 0);
}

std::string CNavMesh::GetNavFilePath() const { return std::string("maps/") + MapName() + ".nav"; }

// Clears the mesh before looking for the file, so a map without one is not left with the areas of
// the map before.
NavResult CNavMesh::Load()
{
	Reset();
	m_placeDirectory.clear();
	CNavArea::s_nextAreaId = 1;
	const std::string path = GetNavFilePath();
	if (!filesystem)
		return NAV_CANT_ACCESS_FILE;
	FileRef file = filesystem->Open(path.c_str(), "rb", kNavPathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return NAV_CANT_ACCESS_FILE;
	std::vector<uint8_t> bytes(filesystem->Size(file));
	const int read = bytes.empty() ? 0 : filesystem->Read(bytes.data(), static_cast<int>(bytes.size()), file);
	filesystem->Close(file);
	// Cuts the buffer to what was really read; a failed read leaves it empty, which LoadFromBytes
	// refuses as an invalid file.
	bytes.resize(static_cast<size_t>(std::max(read, 0)));
	return LoadFromBytes(bytes.data(), bytes.size(), path.c_str());
}

// Builds the mesh from the bytes in an order that later steps depend on: place names, areas, grid,
// ladders, then links between them. It clears the mesh itself, as it can be called without Load.
// m_loaded is set at the very end, so a load that stops early does not set it.
NavResult CNavMesh::LoadFromBytes(const uint8_t* data, size_t size, const char* path)
{
	Reset();
	m_placeDirectory.clear();
	CNavArea::s_nextAreaId = 1;
	NavReader in(data, size);
	const uint32_t magic = in.U32();
	if (!in.Ok() || magic != kNavMagicNumber)
	{
		Msg("Invalid navigation file '%s'.\n", path);
		return NAV_INVALID_FILE;
	}
	const uint32_t version = in.U32();
	if (!in.Ok() || version > kNavCurrentVersion)
	{
		Msg("Unknown navigation file version.\n");
		return NAV_BAD_FILE_VERSION;
	}
	// A damaged file ends the load with nothing of it kept.
	auto corrupt = [this, path](const char* what)
	{
		Reset();
		Warning("Damaged navigation file '%s': %s.\n", path, what);
		return NAV_CORRUPT_DATA;
	};
	if (version >= 4)
	{
		const uint32_t storedSize = in.U32();
		const std::string mapPath = GetMapFilePath();
		if (mapPath.empty())
			return NAV_INVALID_FILE;
		// A different map size does not end the load: the mesh is still read, and
		// m_matchesMapBuild records the mismatch.
		if (in.Ok() && storedSize != FileSizeOf(mapPath.c_str()))
		{
			// A dedicated server has no one to warn: there the word goes to its log.
			if (engine && engine->IsDedicatedServer())
				Msg("The Navigation Mesh was built using a different version of this map.\n");
			else
				Warning("The Navigation Mesh was built using a different version of this map.\n");
			m_matchesMapBuild = false;
		}
	}
	if (version >= 5)
	{
		const uint16_t count = in.U16();
		for (int i = 0; i < count && in.Ok(); ++i)
		{
			const uint16_t length = in.U16();
			// Leaving the loop early needs no error here: the reader stays failed, so the check on
			// the area count below ends the load.
			if (!in.CountFits(length, 1))
				break;
			// Names longer than the place buffer are cut.
			char name[256] = {};
			// Leaves the last byte of the zeroed buffer as terminator. Of a 300-byte name 255
			// bytes are kept and the other 45 skipped, so the next name is read from its proper
			// start.
			const size_t kept = std::min<size_t>(length, sizeof(name) - 1);
			in.Bytes(name, kept);
			in.Skip(length - kept);
			const uint32_t place = FindPlace(name);
			if (place != 0 &&
				std::find(m_placeDirectory.begin(), m_placeDirectory.end(), place) == m_placeDirectory.end())
				m_placeDirectory.push_back(place);
		}
	}

	const uint32_t areaCount = in.U32();
	// The smallest area record: id, one attribute byte, bounds, corners, four counts and three more.
	if (!in.CountFits(areaCount, 4 + 1 + 24 + 8 + 16 + 1 + 1 + 4))
		return corrupt("the area count is larger than the file");
	// Far outside kWorldLimit, so the first area replaces all four.
	float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
	for (uint32_t i = 0; i < areaCount; ++i)
	{
		// The area joins the mesh's list before it is read, so a failure in Load leaves it where
		// Reset can find it.
		CNavArea* area = new CNavArea;
		AllNavAreas().push_back(area);
		if (!area->Load(in, version))
			return corrupt("an area record is cut short or out of the world");
		// Areas are numbered from 1: 0 is the id of no area, which a link to nothing is written as.
		if (area->m_areaId == 0)
			return corrupt("an area has the id 0");
		// Worth a warning but not a failure; the area is kept.
		if (area->IsDegenerate())
			Warning("WARNING: Degenerate Navigation Area #%d at ( %g, %g, %g )\n", static_cast<int>(area->m_areaId),
					static_cast<double>(area->m_midpoint.x), static_cast<double>(area->m_midpoint.y),
					static_cast<double>(area->m_midpoint.z));
		minX = std::min(minX, area->Lo().x);
		minY = std::min(minY, area->Lo().y);
		maxX = std::max(maxX, area->Hi().x);
		maxY = std::max(maxY, area->Hi().y);
	}
	if (areaCount > 0)
	{
		// Areas whose bounds are inverted give a negative span, which a grid
		// cannot hold; coordinates within the world bound every honest span.
		const double cellsX = std::trunc((static_cast<double>(maxX) - minX) / GridCellSize()) + 1.0;
		// The number of cells the span touches. If a cell were 256 units wide, a span of 600 would
		// give trunc(2.34) + 1 = 3.
		const double cellsY = std::trunc((static_cast<double>(maxY) - minY) / GridCellSize()) + 1.0;
		const double mostCells = std::trunc(2.0 * kWorldLimit / GridCellSize()) + 1.0;
		// Written as the negation of what is wanted, so that a NaN, which fails each comparison,
		// is refused as well.
		if (!(cellsX >= 1.0 && cellsY >= 1.0 && cellsX <= mostCells && cellsY <= mostCells))
		{
			char what[128];
			snprintf(what, sizeof(what), "the areas span a grid of %.0f x %.0f cells", cellsX, cellsY);
			return corrupt(what);
		}
		// The arguments are the x range and then the y range, not two corners.
		CreateGrid(minX, maxX, minY, maxY);
	}
	else
		CreateGrid(0, 0, 0, 0);
	// Needs the grid, and the grid needs the bounds of all areas, so this cannot be done in the
	// reading loop.
	for (CNavArea* area : AllNavAreas())
		IndexArea(area);

	// Files before version 6 hold no ladders, so these are built from the map's entities. Either
	// way they must be in place before PostLoad looks up ladder ids.
	if (version >= 6)
	{
		const uint32_t ladderCount = in.U32();
		if (!in.CountFits(ladderCount, 60))
			return corrupt("the ladder count is larger than the file");
		for (uint32_t i = 0; i < ladderCount; ++i)
		{
			CNavLadderSpan* ladder = new CNavLadderSpan;
			m_allLadders.push_back(ladder);
			if (!ladder->Load(in, version))
				return corrupt("a ladder record is cut short or out of the world");
		}
	}
	else
		BuildLaddersFromEntities();

	// A separate pass, because an area may link to one that comes after it in the file.
	for (CNavArea* area : AllNavAreas())
		area->PostLoad();
	FillOverlapLists();
	// A spot's area is not stored in the file; it is looked up from the spot's position, raised by
	// half a human's height, once the areas are indexed.
	for (HidingSpot* spot : AllHidingSpots())
		spot->m_spotArea = GetAreaAt(spot->m_spotPos + Vector(0, 0, kNavHalfHumanHeight), 120.0f);
	// Files before version 8 have no arrival times, so both are set to 0.
	if (version < 8)
		for (CNavArea* area : AllNavAreas())
			area->m_firstArrivalTime[0] = area->m_firstArrivalTime[1] = 0.0f;
	m_loaded = true;
	return NAV_OK;
}

// Writes the whole file image in the order LoadFromBytes reads it. The place directory is rebuilt
// from the areas first, each place once, since CNavArea::Save looks up its number there. mapSize
// is what a later load compares with the map's size.
void CNavMesh::SaveToBytes(uint32_t mapSize, std::vector<uint8_t>* bytes)
{
	bytes->clear();
	NavWriter out(bytes);
	out.U32(kNavMagicNumber);
	out.U32(kNavCurrentVersion);
	out.U32(mapSize);
	m_placeDirectory.clear();
	for (const CNavArea* area : AllNavAreas())
		if (area->m_placeIndex != 0 &&
			std::find(m_placeDirectory.begin(), m_placeDirectory.end(), area->m_placeIndex) == m_placeDirectory.end())
			m_placeDirectory.push_back(area->m_placeIndex);
	out.U16(static_cast<uint16_t>(m_placeDirectory.size()));
	for (uint32_t place : m_placeDirectory)
	{
		const char* name = GetPlaceName(place);
		// With its terminator a cut name takes 256 bytes at most, just what the reader's buffer
		// holds.
		const std::string text = name ? std::string(name).substr(0, 255) : std::string();
		// The length includes the terminating zero: a five-letter name is stored with length 6. A
		// place without a name goes out as length 1, which keeps its position in the list.
		out.U16(static_cast<uint16_t>(text.size() + 1));
		out.Bytes(text.c_str(), text.size() + 1);
	}
	out.U32(static_cast<uint32_t>(AllNavAreas().size()));
	for (const CNavArea* area : AllNavAreas())
		area->Save(out);
	out.U32(static_cast<uint32_t>(m_allLadders.size()));
	for (const CNavLadderSpan* ladder : m_allLadders)
		ladder->Save(out);
}

bool CNavMesh::Save()
{
	if (!filesystem)
		return false;
	const std::string path = GetNavFilePath();
	const std::string mapPath = GetMapFilePath();
	if (mapPath.empty())
		return false;
	// The path contains "maps/", so a slash is always found; a map name with a folder in it gets
	// that folder made too.
	filesystem->CreateDirHierarchy(path.substr(0, path.find_last_of('/')).c_str(), kNavPathId);
	FileRef file = filesystem->Open(path.c_str(), "wb", kNavPathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	// Measured by the same function on the same path as at load time, so an unchanged map gives an
	// equal number.
	const uint32_t mapSize = FileSizeOf(mapPath.c_str());
	DevMsg("Size of bsp file '%s' is %u bytes.\n", mapPath.c_str(), mapSize);
	std::vector<uint8_t> bytes;
	SaveToBytes(mapSize, &bytes);
	const int written = filesystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
	filesystem->Close(file);
	// Catches a short write as well as an error result; true means every byte was accepted.
	if (written != static_cast<int>(bytes.size()))
		return false;
	DevMsg("Size of nav file '%s' is %u bytes.\n", path.c_str(), static_cast<unsigned>(bytes.size()));
	return true;
}

// Tells whether a map has a usable nav file by its 12-byte header alone, without touching the
// loaded mesh. The result is a NavResult value. The name is given with its extension, as the size
// is compared with that very file under maps/.
int CheckMapNavFile(const char* mapFileName)
{
	if (!mapFileName || !*mapFileName || !filesystem)
		return NAV_CANT_ACCESS_FILE;
	const std::string mapPath = std::string("maps/") + mapFileName;
	std::string navPath = mapPath;
	const size_t dot = navPath.find_last_of('.');
	const size_t slash = navPath.find_last_of("/\\");
	// A dot counts as the start of an extension just when it follows the last slash:
	// "maps/v1.2/town" becomes "maps/v1.2/town.nav", its folder name left whole.
	if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
		navPath.erase(dot);
	navPath += ".nav";
	FileRef file = filesystem->Open(navPath.c_str(), "rb", kNavPathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return NAV_CANT_ACCESS_FILE;
	uint8_t header[12] = {};
	const int read = filesystem->Read(header, sizeof(header), file);
	filesystem->Close(file);
	// The reader is given the bytes really read, so a file shorter than the header fails in the
	// checks below rather than passing on the zeros of the buffer.
	NavReader in(header, static_cast<size_t>(std::max(read, 0)));
	const uint32_t magic = in.U32();
	if (!in.Ok() || magic != kNavMagicNumber)
		return NAV_INVALID_FILE;
	const uint32_t version = in.U32();
	// Versions below 4 store no map size, so there is nothing to compare and they are turned down
	// here, though LoadFromBytes still reads them.
	if (!in.Ok() || version < 4 || version > kNavCurrentVersion)
		return NAV_BAD_FILE_VERSION;
	const uint32_t storedSize = in.U32();
	if (!in.Ok())
		return NAV_BAD_FILE_VERSION;
	// If the map file cannot be opened its size is 0, which reports any nonzero stored size as out
	// of date.
	return storedSize == FileSizeOf(mapPath.c_str()) ? NAV_OK : NAV_FILE_OUT_OF_DATE;
}
