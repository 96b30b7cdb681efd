#include "server/entity/sendprop.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/ehandle.h"
#include "server/player/player.h"
#include "server/player/team.h"
#include "shared/entity/string_t.h"
#include "shared/entity/predictableid.h"

namespace
{
ServerClass* g_pServerClassHead = nullptr;

// Names, tables and records the builders make live as long as the library.
struct BuilderStore
{
	std::deque<std::string> names;
	std::vector<std::unique_ptr<SendProp[]>> props;
	std::deque<SendTable> tables;

	const char* Name(std::string text)
	{
		names.push_back(std::move(text));
		return names.back().c_str();
	}
	SendProp* Props(int count)
	{
		props.emplace_back(new SendProp[count > 0 ? count : 1]);
		return props.back().get();
	}
	SendTable* Table(SendProp* list, int count, const char* name)
	{
		tables.emplace_back();
		tables.back().Construct(list, count, name);
		return &tables.back();
	}
};

BuilderStore& Store()
{
	static BuilderStore store;
	return store;
}

SendVarProxyFn DefaultIntProxy(int sizeofVar, bool isUnsigned)
{
	if (sizeofVar == 2)
		return isUnsigned ? SendProxy_UInt16ToInt32 : SendProxy_Int16ToInt32;
	if (sizeofVar == 4)
		return isUnsigned ? SendProxy_UInt32ToInt32 : SendProxy_Int32ToInt32;
	return isUnsigned ? SendProxy_UInt8ToInt32 : SendProxy_Int8ToInt32;
}

bool IsStandardTableProxy(SendTableProxyFn proxy)
{
	return proxy == SendProxy_DataTableToDataTable || proxy == SendProxy_DataTablePtrToDataTable;
}

// Floats and vectors: 32 bits means whole floats, and the self-sized encodings carry no bit count.
void ApplyFloatWidthRules(SendProp& prop, int bits, int flags)
{
	if (bits == 32)
		flags |= PROPF_NOSCALE;
	prop.m_Flags = flags;
	prop.m_nBits = (flags & (PROPF_COORD | PROPF_NOSCALE | PROPF_NORMAL)) ? 0 : bits;
	// The multiplier comes from the width kept: a coordinate's given width of -1 has no top integer to scale to.
	prop.m_fHighLowMul =
		prop.m_nBits > 0 ? AssignRangeMultiplier(prop.m_nBits, double(prop.m_fHighValue) - prop.m_fLowValue) : 0.0f;
}

int NumBitsForCount(int max)
{
	int bits = 0;
	while (max > 0)
	{
		++bits;
		max >>= 1;
	}
	return bits;
}

// --- growable arrays ----------------------------------------------------------------

struct UtlVectorExtra
{
	int offset;
	int stride;
	int maxElements;
	EnsureCapacityFn ensureCapacity;
	SendVarProxyFn elementProxy;
	SendTableProxyFn elementTableProxy;
};

struct UtlVectorElementExtra
{
	const UtlVectorExtra* vector;
	int index;
};

// Every growable array has the same layout whatever it holds.
const CUtlVector<char>* VectorAt(const void* structBase, int offset)
{
	return reinterpret_cast<const CUtlVector<char>*>(static_cast<const char*>(structBase) + offset);
}

void SendProxy_UtlVectorLength(const SendProp* prop, const void* structBase, const void*, PropValue* out, int, int)
{
	const UtlVectorExtra* extra = static_cast<const UtlVectorExtra*>(prop->m_pExtraData);
	int count = VectorAt(structBase, extra->offset)->Count();
	out->m_Int = count < extra->maxElements ? count : extra->maxElements;
}

void* SendProxy_UtlVectorLengthTable(const SendProp* prop, const void* structBase, const void* data,
									 CSendProxyRecipients*, int)
{
	const UtlVectorExtra* extra = static_cast<const UtlVectorExtra*>(prop->m_pExtraData);
	extra->ensureCapacity(const_cast<void*>(structBase), extra->offset, extra->maxElements);
	return const_cast<void*>(data);
}

void SendProxy_UtlVectorElement(const SendProp* prop, const void* structBase, const void*, PropValue* out, int element,
								int objectID)
{
	const UtlVectorElementExtra* extra = static_cast<const UtlVectorElementExtra*>(prop->m_pExtraData);
	const CUtlVector<char>* vector = VectorAt(structBase, extra->vector->offset);
	if (extra->index < vector->Count())
	{
		const char* item = vector->Base() + extra->index * extra->vector->stride;
		extra->vector->elementProxy(prop, structBase, item, out, element, objectID);
		return;
	}
	out->m_Vector[0] = out->m_Vector[1] = out->m_Vector[2] = 0.0f;
	out->m_Type = prop->m_Type;
	if (prop->m_Type == DPT_String)
		out->m_pString = "";
}

void* SendProxy_UtlVectorElementTable(const SendProp* prop, const void* structBase, const void*,
									  CSendProxyRecipients* recipients, int objectID)
{
	const UtlVectorElementExtra* extra = static_cast<const UtlVectorElementExtra*>(prop->m_pExtraData);
	const CUtlVector<char>* vector = VectorAt(structBase, extra->vector->offset);
	if (extra->index >= vector->Count())
		return nullptr;
	const char* item = vector->Base() + extra->index * extra->vector->stride;
	return extra->vector->elementTableProxy(prop, structBase, item, recipients, objectID);
}
} // namespace

// --- network classes ------------------------------------------------------------------

int CompareNetworkClassNames(const char* a, const char* b)
{
	// Only A-Z fold, whatever locale the process runs in: "_" stays before every letter.
	auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
	for (;; ++a, ++b)
	{
		const int difference = fold(static_cast<unsigned char>(*a)) - fold(static_cast<unsigned char>(*b));
		if (difference != 0 || !*a)
			return difference;
	}
}

ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0xFFFF)
{
	// After every class whose name sorts before it or equals it.
	ServerClass** link = &g_pServerClassHead;
	while (*link && CompareNetworkClassNames((*link)->m_pNetworkName, networkName) <= 0)
		link = &(*link)->m_pNext;
	m_pNext = *link;
	*link = this;
}

ServerClass* GetServerClassListHead() { return g_pServerClassHead; }

// --- quantisation ----------------------------------------------------------------------

float AssignRangeMultiplier(int bits, double range)
{
	// No bits: the top integer is 0, and so is the multiplier.
	if (bits == 0)
		return 0.0f;
	if (bits < 0 || bits > 32 || !(range > 0.0) || !std::isfinite(range))
	{
		Warning("AssignRangeMultiplier: %d bits over a range of %g cannot be quantised\n", bits, range);
		return 0.0f;
	}
	const double top = bits == 32 ? double(0xFFFFFFFEu) : double((1u << bits) - 1u);
	auto fits = [&](float multiplier)
	{
		double scaled = double(multiplier) * range;
		return static_cast<uint64_t>(scaled) <= static_cast<uint64_t>(top) && scaled <= top;
	};
	float multiplier = static_cast<float>(top / range);
	if (fits(multiplier))
		return multiplier;
	// Float rounding took the product past the top: back off a little at a time.
	for (double scale : {0.9999, 0.99, 0.9, 0.8, 0.7})
	{
		float scaled = static_cast<float>(top / range * scale);
		if (fits(scaled))
			return scaled;
	}
	return 0.0f;
}

// --- builders ------------------------------------------------------------------------------

SendProp SendPropPlaceholder()
{
	SendProp prop;
	prop.m_pVarName = "should_never_see_this";
	return prop;
}

void SendTable_FixupArrays(SendProp* props, int count)
{
	for (int i = 1; i < count; ++i)
	{
		if (props[i].m_Type == DPT_Array)
			props[i].m_pArrayProp = &props[i - 1];
	}
}

SendProp SendPropInt(const char* name, int offset, int sizeofVar, int bits, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = DPT_Int;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_nBits = bits > 0 ? bits : (sizeofVar > 0 ? sizeofVar * 8 : 0);
	prop.m_Flags = flags;
	prop.m_ProxyFn = proxy ? proxy : DefaultIntProxy(sizeofVar, (flags & PROPF_UNSIGNED) != 0);
	return prop;
}

SendProp SendPropFloat(const char* name, int offset, int sizeofVar, int bits, int flags, float low, float high,
					   SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = DPT_Float;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_ProxyFn = proxy ? proxy : SendProxy_FloatToFloat;
	// Widths outside 0..32 have no steps (they warn when the multiplier is made).
	const bool stepped = bits >= 0 && bits <= 32;
	if (high == HIGH_DEFAULT)
		high = stepped ? static_cast<float>(std::ldexp(1.0, bits)) : 0.0f;
	if (stepped)
	{
		float step = static_cast<float>((double(high) - low) / std::ldexp(1.0, bits));
		if (flags & PROPF_ROUNDDOWN)
			high -= step;
		else if (flags & PROPF_ROUNDUP)
			low += step;
	}
	prop.m_fLowValue = low;
	prop.m_fHighValue = high;
	ApplyFloatWidthRules(prop, bits, flags);
	return prop;
}

SendProp SendPropVector(const char* name, int offset, int sizeofVar, int bits, int flags, float low, float high,
						SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = DPT_Vector;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_ProxyFn = proxy ? proxy : SendProxy_VectorToVector;
	prop.m_fLowValue = low;
	prop.m_fHighValue = high;
	ApplyFloatWidthRules(prop, bits, flags);
	return prop;
}

namespace
{
SendProp AngleProp(SendPropType type, const char* name, int offset, int bits, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = type;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_nBits = bits;
	prop.m_Flags = bits == 32 ? flags | PROPF_NOSCALE : flags;
	prop.m_fLowValue = 0.0f;
	prop.m_fHighValue = 360.0f;
	prop.m_fHighLowMul = AssignRangeMultiplier(bits, 360.0);
	prop.m_ProxyFn = proxy;
	return prop;
}
} // namespace

SendProp SendPropAngle(const char* name, int offset, int, int bits, int flags, SendVarProxyFn proxy)
{
	return AngleProp(DPT_Float, name, offset, bits, flags, proxy ? proxy : SendProxy_AngleToFloat);
}

SendProp SendPropQAngles(const char* name, int offset, int, int bits, int flags, SendVarProxyFn proxy)
{
	return AngleProp(DPT_Vector, name, offset, bits, flags, proxy ? proxy : SendProxy_QAnglesToVector);
}

SendProp SendPropString(const char* name, int offset, int, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = DPT_String;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_Flags = flags;
	prop.m_ProxyFn = proxy ? proxy : SendProxy_StringToString;
	return prop;
}

SendProp SendPropArray(int elementCount, int elementStride, const char* name, ArrayLengthSendProxyFn lengthProxy)
{
	SendProp prop;
	prop.m_Type = DPT_Array;
	prop.m_pVarName = name;
	prop.m_nElements = elementCount;
	prop.m_ElementStride = elementStride;
	prop.m_ArrayLengthProxy = lengthProxy;
	prop.m_ProxyFn = SendProxy_Empty;
	return prop;
}

SendProp SendPropDataTable(const char* name, int offset, SendTable* table, SendTableProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = DPT_DataTable;
	prop.m_pVarName = name;
	prop.m_Offset = offset;
	prop.m_pDataTable = table;
	prop.m_DataTableProxyFn = proxy ? proxy : SendProxy_DataTableToDataTable;
	if (IsStandardTableProxy(prop.m_DataTableProxyFn))
		prop.m_Flags |= PROPF_PROXY_ALWAYS_YES;
	return prop;
}

SendProp SendPropArrayTable(const char* name, int offset, int elementStride, int elementCount,
							const SendProp& elementTemplate, SendTableProxyFn proxy)
{
	BuilderStore& store = Store();
	SendProp* elements = store.Props(elementCount);
	for (int i = 0; i < elementCount; ++i)
	{
		char number[16];
		snprintf(number, sizeof(number), "%03d", i);
		elements[i] = elementTemplate;
		elements[i].m_pVarName = store.Name(number);
		elements[i].m_Offset = i * elementStride;
		elements[i].m_pExcludeDTName = name;
	}
	return SendPropDataTable(name, offset, store.Table(elements, elementCount, name), proxy);
}

SendProp SendPropExclude(const char* tableName, const char* propName)
{
	SendProp prop;
	prop.m_Flags = PROPF_EXCLUDE;
	prop.m_pExcludeDTName = tableName;
	prop.m_pVarName = propName;
	return prop;
}

SendProp SendPropBool(const char* name, int offset, int sizeofVar)
{
	return SendPropInt(name, offset, sizeofVar, 1, PROPF_UNSIGNED);
}

SendProp SendPropEHandle(const char* name, int offset, int flags, int sizeofVar, SendVarProxyFn proxy)
{
	return SendPropInt(name, offset, sizeofVar, 21, flags | PROPF_UNSIGNED, proxy ? proxy : SendProxy_EHandleToInt);
}

SendProp SendPropTime(const char* name, int offset, int sizeofVar)
{
	return SendPropFloat(name, offset, sizeofVar, 0, PROPF_NOSCALE, 0.0f, HIGH_DEFAULT, SendProxy_FloatToFloat);
}

SendProp SendPropUnsignedInt(const char* name, int offset, int sizeofVar, int bits, SendVarProxyFn proxy)
{
	return SendPropInt(name, offset, sizeofVar, bits, PROPF_UNSIGNED, proxy);
}

SendProp SendPropPredictableId(const char* name, int offset, int sizeofVar)
{
	return SendPropInt(name, offset, sizeofVar, 31, PROPF_UNSIGNED, SendProxy_PredictableIdToInt);
}

SendProp SendPropIntMinusOne(const char* name, int offset, int sizeofVar, int bits, SendVarProxyFn proxy)
{
	return SendPropInt(name, offset, sizeofVar, bits, PROPF_UNSIGNED, proxy);
}

SendProp SendPropStringT(const char* name, int offset)
{
	return SendPropString(name, offset, 512, 0, SendProxy_StringT_To_String);
}

SendProp SendPropUtlVector(const char* name, int offset, int elementStride, EnsureCapacityFn ensureCapacity,
						   int maxElements, const SendProp& elementTemplate)
{
	BuilderStore& store = Store();
	if (maxElements < 0)
		maxElements = 0;
	UtlVectorExtra* extra = new UtlVectorExtra{offset,
											   elementStride,
											   maxElements,
											   ensureCapacity,
											   elementTemplate.m_ProxyFn,
											   elementTemplate.m_DataTableProxyFn};
	static std::deque<std::unique_ptr<UtlVectorExtra>> extras;
	static std::deque<UtlVectorElementExtra> elementExtras;
	extras.emplace_back(extra);

	char text[256];
	SendProp* lengthProps = store.Props(1);
	snprintf(text, sizeof(text), "lengthprop%d", maxElements);
	lengthProps[0] =
		SendPropInt(store.Name(text), 0, 4, NumBitsForCount(maxElements), PROPF_UNSIGNED, SendProxy_UtlVectorLength);
	lengthProps[0].m_pExtraData = extra;
	snprintf(text, sizeof(text), "_LPT_%s_%d", name, maxElements);
	SendTable* lengthTable = store.Table(lengthProps, 1, store.Name(text));

	SendProp* props = store.Props(maxElements + 1);
	props[0] = SendPropDataTable("lengthproxy", 0, lengthTable, SendProxy_UtlVectorLengthTable);
	props[0].m_pExtraData = extra;
	for (int i = 0; i < maxElements; ++i)
	{
		SendProp& element = props[i + 1];
		element = elementTemplate;
		snprintf(text, sizeof(text), "%03d", i);
		element.m_pVarName = store.Name(text);
		element.m_Offset = 0;
		elementExtras.push_back(UtlVectorElementExtra{extra, i});
		element.m_pExtraData = &elementExtras.back();
		if (element.m_Type == DPT_DataTable)
			element.m_DataTableProxyFn = SendProxy_UtlVectorElementTable;
		else
			element.m_ProxyFn = SendProxy_UtlVectorElement;
	}
	snprintf(text, sizeof(text), "_ST_%s_%d", name, maxElements);
	SendTable* table = store.Table(props, maxElements + 1, store.Name(text));
	return SendPropDataTable(name, 0, table, SendProxy_DataTableToDataTable);
}

// --- proxies ------------------------------------------------------------------------------

namespace
{
template <class T> int32_t ReadAs(const void* data)
{
	T value;
	memcpy(&value, data, sizeof(value));
	return static_cast<int32_t>(value);
}

float AngleToNetwork(float angle)
{
	if (!std::isfinite(angle))
		return 0.0f;
	int64_t steps = static_cast<int64_t>(angle * 182.04445f);
	return static_cast<float>(steps & 0xFFFF) * 0.0054931640625f;
}
} // namespace

void SendProxy_Int8ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<int8_t>(data);
}
void SendProxy_Int16ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<int16_t>(data);
}
void SendProxy_Int32ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<int32_t>(data);
}
void SendProxy_UInt8ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<uint8_t>(data);
}
void SendProxy_UInt16ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<uint16_t>(data);
}
void SendProxy_UInt32ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<uint32_t>(data);
}

void SendProxy_FloatToFloat(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	memcpy(&out->m_Float, data, sizeof(float));
}

void SendProxy_VectorToVector(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	memcpy(out->m_Vector, data, sizeof(out->m_Vector));
}

void SendProxy_AngleToFloat(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	float angle;
	memcpy(&angle, data, sizeof(angle));
	out->m_Float = AngleToNetwork(angle);
}

void SendProxy_QAnglesToVector(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	float angles[3];
	memcpy(angles, data, sizeof(angles));
	for (int i = 0; i < 3; ++i)
		out->m_Vector[i] = AngleToNetwork(angles[i]);
}

void SendProxy_StringToString(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_pString = static_cast<const char*>(data);
}

void* SendProxy_DataTableToDataTable(const SendProp*, const void*, const void* data, CSendProxyRecipients*, int)
{
	return const_cast<void*>(data);
}

void* SendProxy_DataTablePtrToDataTable(const SendProp*, const void*, const void* data, CSendProxyRecipients*, int)
{
	void* pointer;
	memcpy(&pointer, data, sizeof(pointer));
	return pointer;
}

void* SendProxy_TeamMembersOnly(const SendProp*, const void* structBase, const void* data,
								CSendProxyRecipients* recipients, int)
{
	recipients->ClearAllRecipients();
	CTeam* team = static_cast<const CBaseEntity*>(structBase)->GetTeam();
	if (!team)
		return nullptr;
	for (int i = 0; i < team->GetNumPlayers(); ++i)
		if (CBasePlayer* member = team->GetPlayer(i))
			recipients->SetRecipient(member->entindex() - 1);
	return const_cast<void*>(data);
}

void SendProxy_Empty(const SendProp*, const void*, const void*, PropValue*, int, int) {}

void SendProxy_EHandleToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	const CHandleBase* handle = static_cast<const CHandleBase*>(data);
	// Only a live entity with an edict has an index the client knows.
	if (handle && handle->Get() && handle->GetEntryIndex() < MAX_EDICTS)
		out->m_Int = handle->GetEntryIndex() | ((handle->GetSerialNumber() & 0x3FF) << 11);
	else
		out->m_Int = 0x1FFFFF;
}

void SendProxy_IntAddOne(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = static_cast<int32_t>(static_cast<uint32_t>(ReadAs<int32_t>(data)) + 1u);
}

void SendProxy_ShortAddOne(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Int = ReadAs<int16_t>(data) + 1;
}

void SendProxy_StringT_To_String(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	const string_t* text = static_cast<const string_t*>(data);
	out->m_pString = STRING(*text);
}

void SendProxy_Color32ToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	const uint8_t* rgba = static_cast<const uint8_t*>(data);
	uint32_t value = uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
	out->m_Int = static_cast<int32_t>(value);
}

void SendProxy_CropFlagsToPlayerFlagBitsLength(const SendProp*, const void*, const void* data, PropValue* out, int,
											   int)
{
	out->m_Int = *static_cast<const int*>(data) & 0x1FF;
}

void SendProxy_PredictableIdToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	const CPredictableId* id = static_cast<const CPredictableId*>(data);
	out->m_Int = id ? static_cast<int32_t>(id->GetRaw()) : 0;
}

SendProxyTable* GetStandardSendProxies()
{
	static SendProxyTable proxies = []
	{
		SendProxyTable p;
		p.m_Int8ToInt32 = SendProxy_Int8ToInt32;
		p.m_Int16ToInt32 = SendProxy_Int16ToInt32;
		p.m_Int32ToInt32 = SendProxy_Int32ToInt32;
		p.m_UInt8ToInt32 = SendProxy_UInt8ToInt32;
		p.m_UInt16ToInt32 = SendProxy_UInt16ToInt32;
		p.m_UInt32ToInt32 = SendProxy_UInt32ToInt32;
		p.m_FloatToFloat = SendProxy_FloatToFloat;
		p.m_VectorToVector = SendProxy_VectorToVector;
		return p;
	}();
	return &proxies;
}
