/*
 * Copies and compares entity state field by field, driven by datadesc_t tables, between live
 * objects and tightly packed buffers. PredictionPackedSize lays out the packed form once per table
 * and stores the offsets in the table itself. TransferData then walks base tables, embedded tables
 * and pointed-to objects, and TransferField compares, reports and copies one field. A comparison
 * reads dest as the received value and src as the prediction, so it has to come before the copy
 * overwrites dest. The watch settings are shared by all copiers and print one chosen field as it
 * passes through.
 */
#include "client/entry/prediction_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "brodel1/math/vector.h"
#include "client/entry/c_descfield.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entity/datadesc.h"

namespace
{
constexpr uint16_t kNetworked = 0x100;
// A field with this bit is still copied, and a compare callback still hears of its difference, but
// it never adds to the error count.
constexpr uint16_t kNoErrorCheck = 0x400;

// A negative index means nothing is watched; an empty field name switches the watch off as well.
int g_WatchEntity = -1;
std::string g_WatchField;
int g_WatchTick = 0;

// One element's in-memory size: a string is a pooled pointer, a handle 4 bytes.
int PackedElementSize(fieldtype_t type)
{
	switch (type)
	{
	case FIELD_FLOAT:
	case FIELD_INTEGER:
	case FIELD_COLOR32:
	case FIELD_EHANDLE:
		return 4;
	case FIELD_STRING:
		return static_cast<int>(sizeof(const char*));
	case FIELD_VECTOR:
		return 12;
	case FIELD_QUATERNION:
		return 16;
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
		return 1;
	case FIELD_SHORT:
		return 2;
	default:
		// Types without a fixed size here depend on fieldSizeInBytes; FieldBytes yields 0 for them
		// when that is not set.
		return 0;
	}
}

int FieldBytes(const fielddesc_t& field)
{
	// An explicit byte size covers the whole field and wins over the type. Otherwise the element
	// count decides, with 0 read as one element: a FIELD_VECTOR with fieldSize 3 gives 12 x 3 = 36
	// bytes.
	if (field.fieldSizeInBytes > 0)
		return field.fieldSizeInBytes;
	int count = field.fieldSize > 0 ? field.fieldSize : 1;
	return PackedElementSize(field.fieldType) * count;
}

bool Selected(const fielddesc_t& field, int selection)
{
	bool networked = (field.flags & kNetworked) != 0;
	if (selection == PC_NETWORKED_ONLY)
		return networked;
	if (selection == PC_NON_NETWORKED_ONLY)
		return !networked;
	return true;
}

// The element types the copy knows; anything else is compared as bytes.
bool KnownType(fieldtype_t type)
{
	switch (type)
	{
	case FIELD_FLOAT:
	case FIELD_STRING:
	case FIELD_VECTOR:
	case FIELD_QUATERNION:
	case FIELD_INTEGER:
	case FIELD_BOOLEAN:
	case FIELD_SHORT:
	case FIELD_CHARACTER:
	case FIELD_COLOR32:
	case FIELD_EHANDLE:
		return true;
	default:
		return false;
	}
}

// A model index reads better as the model it names: "integer (3->crate)". An index that
// names no model shows an empty name.
void ModelIndexText(int index, char* out, size_t size)
{
	char base[64] = "";
	// Both the interface and the model may be null; the base name then stays empty and the index
	// is still printed.
	const model_t* model = modelinfo ? modelinfo->GetModel(index) : nullptr;
	const char* name = model ? modelinfo->GetModelName(model) : nullptr;
	if (name)
		Q_FileBase(name, base, static_cast<int>(sizeof(base)));
	snprintf(out, size, "integer (%i->%s)", index, base);
}

template <class T> T Load(const uint8_t* p)
{
	// Packed fields follow each other without padding, so a float can start at an odd address.
	// Copying the bytes out avoids a misaligned read.
	T value;
	memcpy(&value, p, sizeof(T));
	return value;
}

// A field's (first) value as text.
void FieldValueText(const fielddesc_t& field, const uint8_t* value, char* text, size_t size)
{
	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		snprintf(text, size, "%f", Load<float>(value));
		break;
	case FIELD_VECTOR:
	{
		Vector v = Load<Vector>(value);
		snprintf(text, size, "%f %f %f", v.x, v.y, v.z);
		break;
	}
	case FIELD_INTEGER:
		if (field.flags & FDESC_MODELINDEX)
			ModelIndexText(Load<int32_t>(value), text, size);
		else
			snprintf(text, size, "%i", Load<int32_t>(value));
		break;
	case FIELD_EHANDLE:
	case FIELD_COLOR32:
		snprintf(text, size, "%i", Load<int32_t>(value));
		break;
	case FIELD_SHORT:
		snprintf(text, size, "%i", Load<int16_t>(value));
		break;
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
		snprintf(text, size, "%i", value[0]);
		break;
	default:
		snprintf(text, size, "(%i bytes)", FieldBytes(field));
		break;
	}
}

// Whether every float of a run lies within the tolerance (a tolerance of 0 asks for equality).
PredictionFieldCopier::Difference CompareFloats(const uint8_t* a, const uint8_t* b, int count, float tolerance)
{
	// Equal bytes settle the common case first. With no tolerance the bytes decide alone, so 0.0
	// and -0.0 differ. With a tolerance of 0.1, 10.0 against 10.05 is WITHINTOLERANCE, but a
	// single element 0.2 apart makes the whole run DIFFERS.
	if (memcmp(a, b, static_cast<size_t>(count) * sizeof(float)) == 0)
		return PredictionFieldCopier::IDENTICAL;
	if (tolerance <= 0.0f)
		return PredictionFieldCopier::DIFFERS;
	for (int i = 0; i < count; ++i)
	{
		if (std::fabs(Load<float>(a + i * 4) - Load<float>(b + i * 4)) > tolerance)
			return PredictionFieldCopier::DIFFERS;
	}
	return PredictionFieldCopier::WITHINTOLERANCE;
}
} // namespace

// Gives the packed byte size of a table with its bases, writing each field's packed offset into
// fieldOffset2 on the first call. Later calls return the stored size, so changing a table's fields
// after that does not move anything. A null map counts as 0 bytes, which ends the recursion at the
// root class.
int PredictionPackedSize(datadesc_t* map)
{
	if (!map)
		return 0;
	if (map->packed_offsets_computed)
		return map->packed_size;
	// The base's fields come first, so a base field has the same packed offset in every class
	// derived from it.
	int offset = PredictionPackedSize(map->baseMap);
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		fielddesc_t& field = map->dataDesc[i];
		if (field.fieldType == FIELD_EMBEDDED)
		{
			// Offsets inside the embedded table start at 0 and are relative to this one. That lets
			// one table be embedded in several places, with the walker adding the outer offset.
			field.fieldOffset2 = offset;
			int count = field.fieldSize > 0 ? field.fieldSize : 1;
			offset += PredictionPackedSize(field.td) * count;
			continue;
		}
		if (field.flags & FDESC_PRIVATE)
			continue;
		if (field.fieldType == FIELD_VOID || field.fieldType == FIELD_CUSTOM)
			continue;
		// No alignment is added: fields of 1, 4 and 12 bytes land at 0, 1 and 5, for a size of 17.
		// Networked and non-networked fields both take room, so the layout is the same whatever
		// selection a copier uses.
		field.fieldOffset2 = offset;
		offset += FieldBytes(field);
	}
	map->packed_size = offset;
	map->packed_offsets_computed = 1;
	return offset;
}

// Searches a table in declaration order, going into embedded tables as it meets them, and turns to
// the base only when nothing matched. A derived field therefore hides a base field of the same
// name. The result is an offset into the packed buffer, or -1 when the name is not found or an
// argument is null.
int PredictionFieldOffset(datadesc_t* map, const char* fieldName)
{
	if (!map || !fieldName)
		return -1;
	PredictionPackedSize(map);
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		const fielddesc_t& field = map->dataDesc[i];
		if (field.fieldType == FIELD_EMBEDDED)
		{
			// The inner offset is relative to the embedded object; for an array of objects this
			// finds the field in the first element.
			int inner = PredictionFieldOffset(field.td, fieldName);
			if (inner >= 0)
				return field.fieldOffset2 + inner;
			continue;
		}
		if (!(field.flags & FDESC_PRIVATE) && strcasecmp(field.fieldName, fieldName) == 0)
			return field.fieldOffset2;
	}
	return PredictionFieldOffset(map->baseMap, fieldName);
}

// With performCopy false, dest is only read, so the same walk serves as a pure comparison. The
// packed flags choose, for each side, between fieldOffset2 and the in-memory fieldOffset.
PredictionFieldCopier::PredictionFieldCopier(int fieldSelection, void* dest, bool destPacked, const void* src, bool srcPacked,
								 bool countErrors, bool reportErrors, bool performCopy)
	: m_nFieldSelection(fieldSelection), m_pDest(static_cast<uint8_t*>(dest)),
	  m_pSrc(static_cast<const uint8_t*>(src)), m_bDestPacked(destPacked), m_bSrcPacked(srcPacked),
	  m_bCountErrors(countErrors), m_bReportErrors(reportErrors), m_bPerformCopy(performCopy)
{
}

void PredictionFieldCopier::SetWatch(int entindex, const char* fieldName)
{
	// The name is copied, so the caller's string need not outlive the call.
	g_WatchEntity = entindex;
	g_WatchField = fieldName ? fieldName : "";
}

void PredictionFieldCopier::SetWatchTick(int tick) { g_WatchTick = tick; }

namespace
{
// The overriding entries of a table and its bases, found once per table.
const std::vector<std::pair<const char*, int>>* OverridesOf(datadesc_t* map)
{
	// An entity's tables come one after the other: the last answer is asked again most often.
	static const datadesc_t* s_lastMap = nullptr;
	static const std::vector<std::pair<const char*, int>>* s_lastOverrides = nullptr;
	if (map == s_lastMap)
		return s_lastOverrides;
	static std::unordered_map<const datadesc_t*, std::vector<std::pair<const char*, int>>> s_found;
	auto it = s_found.find(map);
	if (it == s_found.end())
	{
		std::vector<std::pair<const char*, int>> overrides;
		int depth = 0;
		for (const datadesc_t* table = map; table; table = table->baseMap, ++depth)
			for (int i = 0; i < table->dataNumFields; ++i)
				if ((table->dataDesc[i].flags & FDESC_OVERRIDE) && table->dataDesc[i].fieldName)
					overrides.emplace_back(table->dataDesc[i].fieldName, depth);
		it = s_found.emplace(map, std::move(overrides)).first;
	}
	// The pointer kept here outlives later insertions, because an unordered_map does not move its
	// elements when it rehashes. Null stands for a table without overrides, which lets
	// TransferTable skip the name search.
	s_lastMap = map;
	s_lastOverrides = it->second.empty() ? nullptr : &it->second;
	return s_lastOverrides;
}
} // namespace

// Depth counts from the most derived table, which is 0. An override declared at depth 0 hides the
// same name at depths 1 and 2, while the strict comparison keeps the overriding field itself in
// the transfer.
bool PredictionFieldCopier::OverriddenAbove(const char* fieldName, int depth) const
{
	for (const auto& entry : *m_pOverrides)
		if (entry.second < depth && fieldName && strcasecmp(entry.first, fieldName) == 0)
			return true;
	return false;
}

int PredictionFieldCopier::TransferData(const char* operation, int entindex, datadesc_t* map)
{
	// Count and newline state start afresh on each call, so one copier can be used again. Null
	// buffers or a null map return 0 without touching anything.
	m_nErrorCount = 0;
	m_bReportedEntity = false;
	if (!m_pDest || !m_pSrc || !map)
		return 0;
	m_pOperation = operation ? operation : "";
	m_pClassName = map->dataClassName ? map->dataClassName : "";
	m_nEntIndex = entindex;
	// The walk reads fieldOffset2 throughout, so the layout has to exist before it starts.
	PredictionPackedSize(map);
	m_pOverrides = OverridesOf(map);
	TransferTable(map, 0, 0);
	return m_nErrorCount;
}

void PredictionFieldCopier::TransferTable(datadesc_t* map, int entityBase, int packedBase, int depth)
{
	if (!map)
		return;
	// Bases go first, one level deeper each time, so reports run from the root class down. This
	// call also changes m_pClassName, which is why the name is set after it.
	TransferTable(map->baseMap, entityBase, packedBase, depth + 1);
	// Reports name the table that declares the field.
	m_pClassName = map->dataClassName ? map->dataClassName : "";
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		const fielddesc_t& field = map->dataDesc[i];
		if (field.fieldType == FIELD_EMBEDDED)
		{
			if (!field.td)
				continue;
			int embeddedSize = PredictionPackedSize(field.td);
			int count = field.fieldSize > 0 ? field.fieldSize : 1;
			// A nested field's byte size is one object's: the distance between array elements.
			int stride = field.fieldSizeInBytes;
			for (int e = 0; e < count; ++e)
			{
				int entityOffset = entityBase + field.fieldOffset + e * stride;
				int packedOffset = packedBase + field.fieldOffset2 + e * embeddedSize;
				// When both sides are packed, both hold the object inline and the ordinary
				// embedded path below serves. Otherwise each unpacked side is followed through its
				// pointer, and a null object on either side leaves that element untouched.
				if ((field.flags & FDESC_PTR) && !(m_bDestPacked && m_bSrcPacked))
				{
					// An entity keeps the object behind a pointer; a packed buffer holds it inline.
					uint8_t* destObject =
						m_bDestPacked ? m_pDest + packedOffset : Load<uint8_t*>(m_pDest + entityOffset);
					const uint8_t* srcObject =
						m_bSrcPacked ? m_pSrc + packedOffset : Load<const uint8_t*>(m_pSrc + entityOffset);
					if (!destObject || !srcObject)
						continue;
					PredictionFieldCopier inner(m_nFieldSelection, destObject, m_bDestPacked, srcObject, m_bSrcPacked,
										  m_bCountErrors, m_bReportErrors, m_bPerformCopy);
					inner.m_pOperation = m_pOperation;
					inner.m_pClassName = field.td->dataClassName ? field.td->dataClassName : "";
					inner.m_nEntIndex = m_nEntIndex;
					inner.m_pfnFieldCompare = m_pfnFieldCompare;
					// One entity's report: one newline, one running count.
					inner.m_nErrorCount = m_nErrorCount;
					inner.m_bReportedEntity = m_bReportedEntity;
					// Both offsets are 0 because the inner copier's buffers already point at the
					// objects themselves.
					inner.TransferTable(field.td, 0, 0);
					m_nErrorCount = inner.m_nErrorCount;
					m_bReportedEntity = inner.m_bReportedEntity;
					continue;
				}
				// An embedded table's fields are its own: no entry of the entity overrides them.
				const auto* overrides = m_pOverrides;
				m_pOverrides = nullptr;
				TransferTable(field.td, entityOffset, packedOffset);
				// The remaining fields of this table still need the entity's overrides, and the
				// nested walk has replaced the class name, so both are put back.
				m_pOverrides = overrides;
				m_pClassName = map->dataClassName ? map->dataClassName : "";
			}
			continue;
		}
		if (field.flags & FDESC_PRIVATE)
			continue;
		if (field.fieldType == FIELD_VOID || field.fieldType == FIELD_CUSTOM)
			continue;
		// A field left out by the selection keeps its place in the packed buffer; its bytes there
		// are simply not written.
		if (!Selected(field, m_nFieldSelection))
			continue;
		if (m_pOverrides && depth > 0 && OverriddenAbove(field.fieldName, depth))
			continue;
		int entityOffset = entityBase + field.fieldOffset;
		int packedOffset = packedBase + field.fieldOffset2;
		uint8_t* dest = m_pDest + (m_bDestPacked ? packedOffset : entityOffset);
		const uint8_t* src = m_pSrc + (m_bSrcPacked ? packedOffset : entityOffset);
		TransferField(field, dest, src);
	}
}

void PredictionFieldCopier::TransferField(const fielddesc_t& field, uint8_t* dest, const uint8_t* src)
{
	int bytes = FieldBytes(field);
	// With neither error counting nor a callback the comparison is skipped entirely, and
	// difference stays IDENTICAL for a plain copy.
	const bool checked = m_bCountErrors && !(field.flags & kNoErrorCheck);
	Difference difference = IDENTICAL;
	if (checked || m_pfnFieldCompare)
	{
		char detail[256];
		detail[0] = 0;
		int count = field.fieldSize > 0 ? field.fieldSize : 1;
		int element = bytes / count;
		// The typed comparisons step by the type's own element size. A FIELD_INTEGER declared as 8
		// bytes with a count of 1 has an element of 8, not 4, so it is compared as raw bytes
		// instead.
		bool known = KnownType(field.fieldType) && element == PackedElementSize(field.fieldType);
		// Two pointers to equal text count as identical here, though the copy further down still
		// replaces the pointer.
		if (field.fieldType == FIELD_STRING && known)
		{
			// Pooled strings: the same pointer, or the same text.
			for (int i = 0; i < count && difference == IDENTICAL; ++i)
			{
				const char* net = Load<const char*>(dest + i * element);
				const char* pred = Load<const char*>(src + i * element);
				if (net != pred && (!net || !pred || strcmp(net, pred) != 0))
				{
					difference = DIFFERS;
					snprintf(detail, sizeof(detail), "string differs (net %s pred %s)\n", net ? net : "",
							 pred ? pred : "");
				}
			}
		}
		else if (memcmp(dest, src, static_cast<size_t>(bytes)) != 0)
		{
			// dest holds what was received (or the buffer compared against), src the prediction.
			difference = DIFFERS;
			switch (known ? field.fieldType : FIELD_VOID)
			{
			case FIELD_FLOAT:
			{
				difference = CompareFloats(dest, src, count, field.fieldTolerance);
				float net = Load<float>(dest), pred = Load<float>(src);
				snprintf(detail, sizeof(detail), "float differs (net %f pred %f) diff(%f)\n", net, pred, net - pred);
				break;
			}
			case FIELD_VECTOR:
			{
				difference = CompareFloats(dest, src, count * 3, field.fieldTolerance);
				int first = 0;
				while (first < count - 1 && memcmp(dest + first * 12, src + first * 12, 12) == 0)
					++first;
				Vector net = Load<Vector>(dest + first * 12), pred = Load<Vector>(src + first * 12);
				Vector delta = net - pred;
				snprintf(detail, sizeof(detail),
						 count > 1 ? "vec[] differs (1st diff) (net %f %f %f - pred %f %f %f) delta(%f %f %f)\n"
								   : "vec differs (net %f %f %f - pred %f %f %f) delta(%f %f %f)\n",
						 net.x, net.y, net.z, pred.x, pred.y, pred.z, delta.x, delta.y, delta.z);
				break;
			}
			case FIELD_QUATERNION:
			{
				difference = CompareFloats(dest, src, count * 4, field.fieldTolerance);
				float n[4], p[4];
				memcpy(n, dest, 16);
				memcpy(p, src, 16);
				snprintf(detail, sizeof(detail),
						 "quaternion differs (net %f %f %f %f - pred %f %f %f %f) delta(%f %f %f %f)\n", n[0], n[1],
						 n[2], n[3], p[0], p[1], p[2], p[3], n[0] - p[0], n[1] - p[1], n[2] - p[2], n[3] - p[3]);
				break;
			}
			case FIELD_INTEGER:
			case FIELD_COLOR32:
			{
				// Finds the first differing element for the report. The search stops at the last
				// one without testing it, since the bytes are known to differ somewhere: net {1,
				// 2, 3} against pred {1, 5, 3} stops at 1 and reports diff(-3).
				int i = 0;
				while (i < count - 1 && Load<int32_t>(dest + i * 4) == Load<int32_t>(src + i * 4))
					++i;
				int net = Load<int32_t>(dest + i * 4), pred = Load<int32_t>(src + i * 4);
				if (field.fieldType == FIELD_INTEGER && (field.flags & FDESC_MODELINDEX))
				{
					char netText[96], predText[96];
					ModelIndexText(net, netText, sizeof(netText));
					ModelIndexText(pred, predText, sizeof(predText));
					snprintf(detail, sizeof(detail), "int differs (net %s pred %s) diff(%i)\n", netText, predText,
							 net - pred);
				}
				else
				{
					snprintf(detail, sizeof(detail), "int differs (net %i pred %i) diff(%i)\n", net, pred, net - pred);
				}
				break;
			}
			case FIELD_SHORT:
			{
				int i = 0;
				while (i < count - 1 && Load<int16_t>(dest + i * 2) == Load<int16_t>(src + i * 2))
					++i;
				int net = Load<int16_t>(dest + i * 2), pred = Load<int16_t>(src + i * 2);
				snprintf(detail, sizeof(detail), "short differs (net %i pred %i) diff(%i)\n", net, pred, net - pred);
				break;
			}
			case FIELD_BOOLEAN:
			{
				int i = 0;
				while (i < count - 1 && dest[i] == src[i])
					++i;
				snprintf(detail, sizeof(detail), "bool differs (net %s pred %s)\n", dest[i] ? "true" : "false",
						 src[i] ? "true" : "false");
				break;
			}
			case FIELD_EHANDLE:
			{
				int i = 0;
				while (i < count - 1 && Load<uint32_t>(dest + i * 4) == Load<uint32_t>(src + i * 4))
					++i;
				snprintf(detail, sizeof(detail), "EHandles differ (net) 0x%08x (pred) 0x%08x\n",
						 Load<uint32_t>(dest + i * 4), Load<uint32_t>(src + i * 4));
				break;
			}
			default:
				snprintf(detail, sizeof(detail), "binary data differs (%i bytes)\n", bytes);
				break;
			}
		}
		// A difference within tolerance is not an error; only the callback is told of it.
		if (checked && difference == DIFFERS)
		{
			++m_nErrorCount;
			if (m_bReportErrors)
				ReportDifference(field, detail);
		}
	}
	if (m_pfnFieldCompare)
	{
		char value[128];
		// The text comes from src, the predicted value, and only the first element is shown for
		// the types printed by value.
		FieldValueText(field, src, value, sizeof(value));
		m_pfnFieldCompare(m_pClassName, field.fieldName, (field.flags & kNetworked) != 0,
						  (field.flags & kNoErrorCheck) != 0, difference != IDENTICAL, difference == WITHINTOLERANCE,
						  value);
	}
	// The copy does not depend on the comparison, so differences within tolerance are carried over
	// too. Equal pointers are skipped because memcpy does not allow overlapping ranges.
	if (m_bPerformCopy && dest != src)
		memcpy(dest, src, static_cast<size_t>(bytes));
	// Running after the copy, the watch prints what dest now holds. Copiers made for pointed-to
	// objects carry the same entity index, so their fields can be watched too.
	if (g_WatchEntity >= 0 && g_WatchEntity == m_nEntIndex && !g_WatchField.empty() &&
		strcasecmp(g_WatchField.c_str(), field.fieldName) == 0)
		WatchField(field, m_bPerformCopy ? dest : src);
}

void PredictionFieldCopier::ReportDifference(const fielddesc_t& field, const char* detail)
{
	// One blank line sets off an entity's first difference. The count was raised before this call,
	// so numbering starts at 001, and detail brings its own line end.
	if (!m_bReportedEntity)
	{
		Msg("\n");
		m_bReportedEntity = true;
	}
	Msg("%03i %s::%s - %s", m_nErrorCount, m_pClassName, field.fieldName, detail);
}

void PredictionFieldCopier::WatchField(const fielddesc_t& field, const uint8_t* value)
{
	char text[128];
	FieldValueText(field, value, text, sizeof(text));
	Msg("%i %s %s : %s\n", g_WatchTick, m_pClassName, field.fieldName, text);
}

namespace
{
void DescribeTable(datadesc_t* map, void (*print)(const char* line))
{
	if (!map)
		return;
	// Base fields are printed first, and embedded fields follow the line of the field that holds
	// them.
	DescribeTable(map->baseMap, print);
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		const fielddesc_t& field = map->dataDesc[i];
		// The buffer lives on the stack and is reused for the next field, so a print callback that
		// keeps the line has to copy it.
		char line[256];
		const char* marks = (field.flags & FDESC_PRIVATE) ? "private" : ((field.flags & kNetworked) ? "net" : "");
		if (field.fieldType == FIELD_EMBEDDED && field.td)
		{
			snprintf(line, sizeof(line), "%s::%s(%s) - %s", map->dataClassName, field.fieldName,
					 field.td->dataClassName, marks);
			print(line);
			DescribeTable(field.td, print);
			continue;
		}
		if (!KnownType(field.fieldType))
			Warning("Bad field type\n");
		snprintf(line, sizeof(line), "%s::%s - %s", map->dataClassName, field.fieldName, marks);
		print(line);
	}
}
} // namespace

void DescribePredictionFields(datadesc_t* map, void (*print)(const char* line)) { DescribeTable(map, print); }
