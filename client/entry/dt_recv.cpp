/*
 * Builds the receive properties and tables that map networked values onto object fields, and
 * supplies the proxies that store those values. The scalar and table builders fill in a RecvProp
 * and pick a default proxy when given null; the array builders also create element properties,
 * names and tables, kept in one shared store because properties refer to them by raw pointer.
 * Client classes link themselves into a global list as they are constructed, and their entity
 * sizes sit in a separate map keyed by address. A growable array needs its capacity grown and its
 * length set before its element proxies run, since those write straight through its storage
 * pointer.
 */
#include "client/entry/dt_recv.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/brodel0/dbg.h"

namespace
{
// Names, tables, properties and records that the array builders make live as
// long as the library, owned here.
struct BuilderStore
{
	// These are deques because adding at the end never moves existing elements. In a vector,
	// growth would move short strings and tables and leave the raw pointers already handed out
	// dangling.
	std::deque<std::string> names;
	std::deque<std::vector<RecvProp>> props;
	std::deque<RecvTable> tables;
	std::deque<CRecvPropExtra_UtlVector> extras;
};

BuilderStore& Store()
{
	// A function-local static exists from its first use on, so tables built by static initialisers
	// in other source files can call the builders in any order.
	static BuilderStore store;
	return store;
}

const char* KeepName(const std::string& name)
{
	Store().names.push_back(name);
	return Store().names.back().c_str();
}

RecvProp* KeepProps(int count)
{
	// The cast turns a negative count into a huge one, so count must be zero or more. The vector
	// is never resized afterwards, which keeps the returned pointer valid.
	Store().props.emplace_back(static_cast<size_t>(count));
	return Store().props.back().data();
}

RecvTable* KeepTable(RecvProp* props, int count, const char* name)
{
	Store().tables.emplace_back(props, count, name);
	return &Store().tables.back();
}

const char* ElementName(int index)
{
	char name[8];
	snprintf(name, sizeof(name), "%03d", index);
	return KeepName(name);
}

RecvProp MakeProp(const char* name, SendPropType type, int offset, int flags)
{
	RecvProp prop;
	// Only the pointer is stored, so the name must live as long as the property. Literals do;
	// names put together at run time go through KeepName first.
	prop.m_pVarName = name;
	prop.m_RecvType = type;
	prop.m_Offset = offset;
	prop.m_Flags = flags;
	return prop;
}

// A constant initialiser sets this before any constructor runs, so client classes in any source
// file can register during static initialisation.
ClientClass* g_pClientClassHead = nullptr;
} // namespace

ClientClass::ClientClass(const char* networkName, CreateClientClassFn create, CreateEventFn createEvent,
						 RecvTable* table)
	: m_pCreateFn(create), m_pCreateEventFn(createEvent), m_pNetworkName(networkName), m_pRecvTable(table),
	  m_pNext(g_pClientClassHead)
{
	// The initialiser list has already saved the old head in m_pNext, so overwriting the head here
	// loses nothing.
	g_pClientClassHead = this;
}

ClientClass* GetClientClassListHead() { return g_pClientClassHead; }

namespace
{
// Filled by the classes' static initialisers, so built on first use.
std::unordered_map<const ClientClass*, size_t>& ClientClassSizes()
{
	static std::unordered_map<const ClientClass*, size_t> sizes;
	return sizes;
}
} // namespace

bool NoteClientClassSize(const ClientClass* clientClass, size_t size)
{
	// Noting the same class again replaces its size. The constant true result exists so that the
	// call can initialise a static variable, as QV_CLIENT_CLASS_IMPL does.
	ClientClassSizes()[clientClass] = size;
	return true;
}

size_t ClientClassSize(const ClientClass* clientClass)
{
	// Uses find and not the subscript operator, so asking about an unknown class adds no entry.
	auto found = ClientClassSizes().find(clientClass);
	return found == ClientClassSizes().end() ? 0 : found->second;
}

ClientClass* FindClientClass(const char* networkName)
{
	// A null name ends the loop at once and gives null. The comparison is case-sensitive, and of
	// two classes with one name the later registered is found, as it is nearer the head.
	for (ClientClass* c = g_pClientClassHead; c && networkName; c = c->m_pNext)
	{
		if (strcmp(c->m_pNetworkName, networkName) == 0)
			return c;
	}
	return nullptr;
}

// --- builders --------------------------------------------------------------------

RecvProp RecvPropInt(const char* name, int offset, int sizeofVar, int flags, RecvVarProxyFn proxy)
{
	RecvProp prop = MakeProp(name, DPT_Int, offset, flags);
	if (!proxy)
	{
		// A bool has its own marker size because the byte store keeps only the low eight bits: 256
		// would be stored as 0, while RecvProxy_IntToBool gives true. Sizes other than the marker,
		// 2 and 4 take the byte store, so an 8-byte field has one byte written. A proxy passed by
		// the caller makes the size irrelevant.
		if (sizeofVar == kRecvBoolSize)
			proxy = RecvProxy_IntToBool;
		else if (sizeofVar == 2)
			proxy = RecvProxy_IntToShort;
		else if (sizeofVar == 4)
			proxy = RecvProxy_IntToInt;
		else
			proxy = RecvProxy_IntToByte;
	}
	prop.m_ProxyFn = proxy;
	return prop;
}

RecvProp RecvPropFloat(const char* name, int offset, int, int flags, RecvVarProxyFn proxy)
{
	// The size parameter is unnamed and ignored; the default proxy writes a whole float whatever
	// size is passed.
	RecvProp prop = MakeProp(name, DPT_Float, offset, flags);
	prop.m_ProxyFn = proxy ? proxy : RecvProxy_CopyFloat;
	return prop;
}

RecvProp RecvPropVector(const char* name, int offset, int, int flags, RecvVarProxyFn proxy)
{
	RecvProp prop = MakeProp(name, DPT_Vector, offset, flags);
	prop.m_ProxyFn = proxy ? proxy : RecvProxy_CopyVector;
	return prop;
}

RecvProp RecvPropString(const char* name, int offset, int bufferSize, int flags, RecvVarProxyFn proxy)
{
	RecvProp prop = MakeProp(name, DPT_String, offset, flags);
	prop.m_StringBufferSize = bufferSize;
	prop.m_ProxyFn = proxy ? proxy : RecvProxy_CopyString;
	return prop;
}

RecvProp RecvPropDataTable(const char* name, int offset, int flags, RecvTable* table, DataTableRecvVarProxyFn proxy)
{
	RecvProp prop = MakeProp(name, DPT_DataTable, offset, flags);
	prop.m_pDataTable = table;
	prop.m_DataTableProxyFn = proxy ? proxy : RecvProxy_DataTableInPlace;
	return prop;
}

RecvProp RecvPropArray(int elementCount, int elementStride, const char* name, ArrayLengthRecvProxyFn lengthProxy)
{
	// The element is not known yet. m_pArrayProp stays unset until RecvTable_FixupArrays links the
	// entry before this one in the finished table.
	RecvProp prop = MakeProp(name, DPT_Array, 0, 0);
	prop.m_nElements = elementCount;
	prop.m_ElementStride = elementStride;
	prop.m_ArrayLengthProxy = lengthProxy;
	return prop;
}

RecvProp RecvPropInternalArray(const char* name, int offset, int elementStride, int elementCount,
							   const RecvProp& elementTemplate, DataTableRecvVarProxyFn proxy)
{
	// Element names have three digits.
	if (elementCount > 256)
	{
		DevWarning("RecvPropInternalArray: %s has %d elements; only 256 are named\n", name, elementCount);
		elementCount = 256;
	}
	RecvProp* elements = KeepProps(elementCount);
	// The table and the elements use this kept copy, but the returned property holds the caller's
	// own pointer, so that string must outlive it too.
	const char* parentName = KeepName(name);
	for (int i = 0; i < elementCount; ++i)
	{
		elements[i] = elementTemplate;
		elements[i].m_pVarName = ElementName(i);
		// Offsets count from the start of the array, since the returned table property already
		// carries the array's offset in the object. With a stride of 4, element 255 is at 1020.
		// The template's own offset is overwritten.
		elements[i].m_Offset = i * elementStride;
		elements[i].m_pParentArrayPropName = parentName;
	}
	RecvTable* table = KeepTable(elements, elementCount, parentName);
	return RecvPropDataTable(name, offset, 0, table, proxy);
}

RecvProp RecvPropIntMinusOne(const char* name, int offset, int sizeofVar, RecvVarProxyFn proxy)
{
	return RecvPropInt(name, offset, sizeofVar, 0, proxy);
}

RecvProp RecvPropEHandle(const char* name, int offset, int sizeofVar, RecvVarProxyFn proxy)
{
	return RecvPropInt(name, offset, sizeofVar, 0, proxy);
}

RecvProp RecvPropIntDefault(const char* name, int offset, int sizeofVar)
{
	return RecvPropInt(name, offset, sizeofVar, 0, nullptr);
}

RecvProp RecvPropFloatDefault(const char* name, int offset, int sizeofVar)
{
	return RecvPropFloat(name, offset, sizeofVar, 0, RecvProxy_CopyFloat);
}

RecvProp RecvPropPredictableId(const char* name, int offset, int sizeofVar)
{
	return RecvPropInt(name, offset, sizeofVar, 0, RecvProxy_PredictableId);
}

RecvProp RecvPropPlaceholder() { return RecvPropInt("should_never_see_this", 0, 4); }

void RecvTable_FixupArrays(RecvProp* props, int count)
{
	// Starts at 1 because entry 0 has nothing before it to serve as element. An array whose
	// m_pArrayProp is already set is left alone, so a second pass changes nothing.
	for (int i = 1; i < count; ++i)
	{
		if (props[i].m_RecvType == DPT_Array && !props[i].m_pArrayProp)
		{
			props[i].m_pArrayProp = &props[i - 1];
			props[i - 1].m_bInsideArray = 1;
		}
	}
}

// --- growable arrays ---------------------------------------------------------------

namespace
{
// Valid only for properties made by RecvPropDynamicArray, which points m_pExtraData at the shared
// record; the cast checks nothing.
const CRecvPropExtra_UtlVector& ExtraOf(const RecvProp* prop)
{
	return *static_cast<const CRecvPropExtra_UtlVector*>(prop->m_pExtraData);
}

// Sets the array's length through the typed resize function and ignores the output pointer. With a
// maximum of 15, a received 16 becomes 15 and -5 becomes 0; without the clamp the array could
// outgrow the capacity reserved for it.
void RecvProxy_UtlVectorLength(const RecvProxyInput* data, void* object, void*)
{
	const CRecvPropExtra_UtlVector& extra = ExtraOf(data->m_pRecvProp);
	int length = data->m_Value.m_Int;
	if (length < 0 || length > extra.m_nMaxElements)
	{
		DevWarning("%s: received %d elements of at most %d\n", data->m_pRecvProp->m_pVarName, length,
				   extra.m_nMaxElements);
		length = length < 0 ? 0 : extra.m_nMaxElements;
	}
	extra.m_ResizeFn(object, extra.m_Offset, length);
}

// Besides passing the object on unchanged, this grows the array to its full capacity. It must run
// before the length and element proxies, so that storage for the largest permitted length is
// already there.
void DataTableRecvProxy_LengthProxy(const RecvProp* prop, void** out, void* data, int)
{
	const CRecvPropExtra_UtlVector& extra = ExtraOf(prop);
	extra.m_EnsureCapacityFn(data, extra.m_Offset, extra.m_nMaxElements);
	*out = data;
}

// The array object's storage pointer, read where the object begins.
static_assert(std::is_standard_layout<CUtlVector<int>>::value && std::is_standard_layout<CUtlMemory<int>>::value,
			  "a growable array's storage pointer is the first thing in it");

// Here the property's m_ElementStride is the element's index, while the shared record's
// m_ElementStride is its size in bytes. Index 1 of 8-byte elements is therefore 8 bytes past the
// storage pointer. Gives null while the array has no storage.
void* ElementAddress(const RecvProp* prop, void* object)
{
	const CRecvPropExtra_UtlVector& extra = ExtraOf(prop);
	char* base = nullptr;
	// Copies the pointer's bytes out because the element type is not known here; this relies on
	// the layout asserted above.
	memcpy(&base, static_cast<char*>(object) + extra.m_Offset, sizeof(base));
	return base ? base + prop->m_ElementStride * extra.m_ElementStride : nullptr;
}

void RecvProxy_UtlVectorElement(const RecvProxyInput* data, void* object, void*)
{
	void* element = ElementAddress(data->m_pRecvProp, object);
	if (element)
		ExtraOf(data->m_pRecvProp).m_ProxyFn(data, object, element);
}

void DataTableRecvProxy_UtlVectorElement(const RecvProp* prop, void** out, void* data, int objectID)
{
	void* element = ElementAddress(prop, data);
	// With no storage there is no element to receive into, so the output is null and the element's
	// own proxy is not called.
	if (!element)
	{
		*out = nullptr;
		return;
	}
	ExtraOf(prop).m_DataTableProxyFn(prop, out, element, objectID);
}
} // namespace

RecvProp RecvPropDynamicArray(const char* name, int offset, int elementStride, ResizeArrayFn resize,
							  EnsureCapacityArrayFn ensureCapacity, int maxElements, const RecvProp& elementTemplate)
{
	// Keeps the property count below at one or more, so slot 0 exists even for an empty array.
	if (maxElements < 0)
		maxElements = 0;
	// One record serves the length property, the length table and every element, so all of them
	// agree on offset, stride and maximum.
	Store().extras.emplace_back();
	CRecvPropExtra_UtlVector* extra = &Store().extras.back();
	extra->m_ResizeFn = resize;
	extra->m_EnsureCapacityFn = ensureCapacity;
	extra->m_ElementStride = elementStride;
	extra->m_Offset = offset;
	extra->m_nMaxElements = maxElements;
	const bool tableElement = elementTemplate.m_RecvType == DPT_DataTable;
	if (tableElement)
		extra->m_DataTableProxyFn = elementTemplate.m_DataTableProxyFn;
	else
		extra->m_ProxyFn = elementTemplate.m_ProxyFn;

	char text[256];
	snprintf(text, sizeof(text), "lengthprop%d", maxElements);
	RecvProp* lengthProp = KeepProps(1);
	*lengthProp = RecvPropInt(KeepName(text), 0, 4, 0, RecvProxy_UtlVectorLength);
	lengthProp->m_pExtraData = extra;
	snprintf(text, sizeof(text), "_LPT_%s_%d", name, maxElements);
	RecvTable* lengthTable = KeepTable(lengthProp, 1, KeepName(text));

	// Slot 0 holds the length table and slots 1 to maxElements hold elements 0 to maxElements - 1,
	// hence the extra property.
	RecvProp* props = KeepProps(maxElements + 1);
	props[0] = RecvPropDataTable("lengthproxy", 0, 0, lengthTable, DataTableRecvProxy_LengthProxy);
	props[0].m_pExtraData = extra;
	for (int i = 1; i <= maxElements; ++i)
	{
		RecvProp& element = props[i];
		element = elementTemplate;
		element.m_pVarName = ElementName(i - 1);
		// The offset stays 0 so that the proxies receive the object itself; ElementAddress adds
		// the array's offset from the shared record. The template's real proxy was saved in that
		// record, since the wrapper set below replaces it.
		element.m_Offset = 0;
		element.m_pExtraData = extra;
		element.m_ElementStride = i - 1;
		if (tableElement)
			element.m_DataTableProxyFn = DataTableRecvProxy_UtlVectorElement;
		else
			element.m_ProxyFn = RecvProxy_UtlVectorElement;
	}
	snprintf(text, sizeof(text), "_ST_%s_%d", name, maxElements);
	RecvTable* table = KeepTable(props, maxElements + 1, KeepName(text));
	// Offset 0 again, because the shared record already holds the array's offset and adding it
	// here would count it twice.
	return RecvPropDataTable(name, 0, 0, table, RecvProxy_DataTableInPlace);
}

// --- proxies -----------------------------------------------------------------------

void RecvProxy_IntToByte(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint8_t*>(out) = static_cast<uint8_t>(data->m_Value.m_Int);
}

void RecvProxy_IntToBool(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<bool*>(out) = data->m_Value.m_Int != 0;
}

void RecvProxy_IntToShort(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint16_t*>(out) = static_cast<uint16_t>(data->m_Value.m_Int);
}

void RecvProxy_IntToInt(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<int32_t*>(out) = data->m_Value.m_Int;
}

void RecvProxy_CopyFloat(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<float*>(out) = data->m_Value.m_Float;
}

void RecvProxy_CopyVector(const RecvProxyInput* data, void*, void* out)
{
	memcpy(out, data->m_Value.m_Vector, sizeof(data->m_Value.m_Vector));
}

void RecvProxy_CopyString(const RecvProxyInput* data, void*, void* out)
{
	const int size = data->m_pRecvProp->m_StringBufferSize;
	if (size <= 0)
		return;
	char* dest = static_cast<char*>(out);
	const char* text = data->m_Value.m_pString ? data->m_Value.m_pString : "";
	int i = 0;
	// Stops at the terminator or at the buffer's end. In a 6-byte buffer a longer text fills all
	// six bytes, and the last write then replaces the sixth with the terminator, leaving five
	// characters.
	for (; i < size && text[i]; ++i)
		dest[i] = text[i];
	if (i < size)
		dest[i] = 0;
	dest[size - 1] = 0;
}

void RecvProxy_IntToColor32(const RecvProxyInput* data, void*, void* out)
{
	// Shifting an unsigned value brings in zeros whatever the sign: 0x11223344 gives 0x11, 0x22,
	// 0x33, 0x44.
	const uint32_t value = static_cast<uint32_t>(data->m_Value.m_Int);
	uint8_t* colour = static_cast<uint8_t*>(out);
	colour[0] = static_cast<uint8_t>(value >> 24);
	colour[1] = static_cast<uint8_t>(value >> 16);
	colour[2] = static_cast<uint8_t>(value >> 8);
	colour[3] = static_cast<uint8_t>(value);
}

void RecvProxy_IntSubOne(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<int32_t*>(out) = static_cast<int32_t>(static_cast<uint32_t>(data->m_Value.m_Int) - 1u);
}

void RecvProxy_ShortSubOne(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<int16_t*>(out) = static_cast<int16_t>(data->m_Value.m_Int - 1);
}

// Repacks a handle from 11 index bits to 12, leaving the serial above them. Wire value 6149 is
// index 5 with serial 3 (5 + 3 * 2048) and becomes 12293 (5 + 3 * 4096). Bits above the 21 used
// are dropped first, so -1 also reads as none, and none becomes all ones.
uint32_t ClientHandleFromWire(int wire)
{
	constexpr uint32_t kNone = (1u << 21) - 1;
	const uint32_t value = static_cast<uint32_t>(wire) & kNone;
	if (value == kNone)
		return 0xFFFFFFFFu;
	const uint32_t index = value & 0x7FF;
	const uint32_t serial = value >> 11;
	return index | (serial << 12);
}

void RecvProxy_IntToEHandle(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint32_t*>(out) = ClientHandleFromWire(data->m_Value.m_Int);
}

void RecvProxy_IntToMoveParent(const RecvProxyInput* data, void* object, void* out)
{
	RecvProxy_IntToEHandle(data, object, out);
}

void RecvProxy_PredictableId(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<int32_t*>(out) = data->m_Value.m_Int;
}

void RecvProxy_DataTableInPlace(const RecvProp*, void** out, void* data, int) { *out = data; }

RecvProxyTable* GetStandardRecvProxies()
{
	// Filled once, on the first call; every caller gets the same table and could change it for the
	// others.
	static RecvProxyTable proxies = []
	{
		RecvProxyTable p;
		p.m_Int32ToInt8 = RecvProxy_IntToByte;
		p.m_Int32ToInt16 = RecvProxy_IntToShort;
		p.m_Int32ToInt32 = RecvProxy_IntToInt;
		p.m_FloatToFloat = RecvProxy_CopyFloat;
		p.m_VectorToVector = RecvProxy_CopyVector;
		return p;
	}();
	return &proxies;
}
