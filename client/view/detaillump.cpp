/*
 * Decodes the detail prop and detail light style lumps from raw little-endian bytes into plain
 * records. SectionCount checks each section's stated count against the bytes left before any
 * record is read, which is what lets the reader's other methods go without checks of their own. A
 * bad count still yields the records that fit, but parsing stops there and false is returned.
 * Single objects with bad references are dropped with a warning and do not change the result.
 */
#include "client/view/detaillump.h"

#include <cstring>

#include "platform/brodel0/dbg.h"

namespace
{
class CLumpReader
{
public:
	// Null data counts as zero bytes whatever size was passed, so the first count already fails.
	CLumpReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
	size_t Left() const { return m_size - m_at; }
	bool Int32(int32_t& value)
	{
		uint32_t bits;
		if (!UInt32(bits))
			return false;
		value = static_cast<int32_t>(bits);
		return true;
	}
	// The caller has checked the room.
	uint32_t U32()
	{
		uint32_t bits = 0;
		UInt32(bits);
		return bits;
	}
	// Low byte first: 0x34 0x12 reads as 0x1234. Like U8 and Take, it does not look at the end of
	// the data.
	uint16_t U16()
	{
		uint16_t value = static_cast<uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
		m_at += 2;
		return value;
	}
	uint8_t U8() { return m_data[m_at++]; }
	float Float()
	{
		const uint32_t bits = U32();
		float value;
		// Copying the bits turns them into a float without breaking the aliasing rules that a
		// pointer cast would.
		std::memcpy(&value, &bits, sizeof(value));
		return value;
	}
	const uint8_t* Take(size_t count)
	{
		const uint8_t* at = m_data + m_at;
		m_at += count;
		return at;
	}

private:
	bool UInt32(uint32_t& value)
	{
		// On a short read neither the value nor the position changes.
		if (Left() < 4)
			return false;
		value = static_cast<uint32_t>(m_data[m_at]) | (static_cast<uint32_t>(m_data[m_at + 1]) << 8) |
				(static_cast<uint32_t>(m_data[m_at + 2]) << 16) | (static_cast<uint32_t>(m_data[m_at + 3]) << 24);
		m_at += 4;
		return true;
	}
	const uint8_t* m_data;
	size_t m_size;
	size_t m_at = 0;
};

// How many records of a section to read: the count, cut to what the bytes left hold.
bool SectionCount(CLumpReader& reader, const char* lump, const char* what, size_t recordSize, size_t& count)
{
	int32_t stated = 0;
	if (!reader.Int32(stated))
	{
		Warning("Detail lump \"%s\": no %s count in the bytes left; the rest is refused\n", lump, what);
		count = 0;
		return false;
	}
	// With 100 bytes left and 32-byte records, 3 fit. A stated 10 is therefore cut to 3 and false
	// is returned, as the start of the next section can no longer be trusted; a negative count
	// gives 0.
	const size_t fits = reader.Left() / recordSize;
	if (stated < 0 || static_cast<size_t>(stated) > fits)
	{
		Warning("Detail lump \"%s\": %d %s do not fit in the %zu bytes left; the rest is refused\n", lump, stated, what,
				reader.Left());
		count = stated < 0 ? 0 : fits;
		return false;
	}
	count = static_cast<size_t>(stated);
	return true;
}
} // namespace

bool ReadDetailPropLump(const uint8_t* data, size_t size, int version, int leafCount, DetailPropLump& out)
{
	// Emptied first, so a failed read does not leave records of an earlier map behind.
	out = DetailPropLump();
	CLumpReader reader(data, size);
	size_t count = 0;
	bool whole = SectionCount(reader, "dprp", "model names", DETAIL_MODEL_NAME_SIZE, count);
	for (size_t i = 0; i < count; ++i)
	{
		const char* name = reinterpret_cast<const char*>(reader.Take(DETAIL_MODEL_NAME_SIZE));
		// A name without its end inside the field is cut at the field's last byte.
		out.models.emplace_back(name, strnlen(name, DETAIL_MODEL_NAME_SIZE - 1));
	}
	// With a different version only the model names are read, and that still counts as success if
	// their section was whole.
	if (!whole || version != DETAIL_PROP_LUMP_VERSION)
		return whole;

	// The loop must consume exactly DETAIL_SPRITE_SIZE bytes per record, since the room was
	// checked with that size; the same holds for the other sections.
	whole = SectionCount(reader, "dprp", "sprites", DETAIL_SPRITE_SIZE, count);
	for (size_t i = 0; i < count; ++i)
	{
		DetailSpriteEntry sprite;
		sprite.ulx = reader.Float();
		sprite.uly = reader.Float();
		sprite.lrx = reader.Float();
		sprite.lry = reader.Float();
		sprite.ulu = reader.Float();
		sprite.ulv = reader.Float();
		sprite.lru = reader.Float();
		sprite.lrv = reader.Float();
		out.sprites.push_back(sprite);
	}
	if (!whole)
		return false;

	whole = SectionCount(reader, "dprp", "detail objects", DETAIL_OBJECT_SIZE, count);
	for (size_t i = 0; i < count; ++i)
	{
		DetailObjectRecord object;
		for (int axis = 0; axis < 3; ++axis)
			object.origin[axis] = reader.Float();
		object.angles.x = reader.Float();
		object.angles.y = reader.Float();
		object.angles.z = reader.Float();
		object.detailModel = reader.U16();
		object.leaf = reader.U16();
		for (uint8_t& channel : object.lighting)
			channel = reader.U8();
		// The exponent is signed: a byte of 0xFE means -2.
		object.lightingExponent = static_cast<int8_t>(reader.U8());
		object.lightStyles = static_cast<int32_t>(reader.U32());
		object.lightStyleCount = reader.U8();
		// Skips three bytes that are not used; they still have to be consumed to keep the
		// following fields aligned.
		reader.Take(3);
		object.orientation = reader.U8();
		reader.Take(3);
		object.type = reader.U8();
		reader.Take(3);
		object.scale = reader.Float();

		// The object's type decides which list its index refers to. With 5 models, indices 0 to 4
		// pass and 5 is skipped. This relies on both lists having been read before the objects.
		const size_t dictionary = object.type == DETAIL_TYPE_MODEL	  ? out.models.size()
								  : object.type == DETAIL_TYPE_SPRITE ? out.sprites.size()
																	  : 0;
		if (object.type > DETAIL_TYPE_SPRITE)
			Warning("Detail lump \"dprp\": object %zu has unknown type %d; skipped\n", i, object.type);
		else if (object.detailModel >= dictionary)
			Warning("Detail lump \"dprp\": object %zu names %s %d of %zu; skipped\n", i,
					object.type == DETAIL_TYPE_MODEL ? "model" : "sprite", object.detailModel, dictionary);
		else if (object.leaf >= leafCount)
			Warning("Detail lump \"dprp\": object %zu stands in leaf %d of %d; skipped\n", i, object.leaf, leafCount);
		else
			out.objects.push_back(object);
	}
	return whole;
}

// One counted section with no version check. As above, a false result may still come with the
// records that fitted.
bool ReadDetailLightStyleLump(const uint8_t* data, size_t size, std::vector<DetailLightStyleRecord>& out)
{
	out.clear();
	CLumpReader reader(data, size);
	size_t count = 0;
	const bool whole = SectionCount(reader, "dplt", "light styles", DETAIL_LIGHT_STYLE_SIZE, count);
	for (size_t i = 0; i < count; ++i)
	{
		DetailLightStyleRecord record;
		for (uint8_t& channel : record.lighting)
			channel = reader.U8();
		record.exponent = static_cast<int8_t>(reader.U8());
		record.style = reader.U8();
		out.push_back(record);
	}
	return whole;
}
