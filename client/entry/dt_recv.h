#pragma once
// Building receive tables: the property builders, the proxies that store a
// received value, the array forms and the macros that declare a class's
// client class and table.
//
//   QV_CLIENT_CLASS_IMPL(C_MyEntity, DT_MyEntity, CMyEntity);
//   RECV_TABLE_BEGIN(C_MyEntity, DT_MyEntity)
//       RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
//       RecvPropInt(RECV_MEMBER(m_iValue)),
//   RECV_TABLE_END()
#include <type_traits>
#include <cstddef>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/dt_recv.h"

RecvProp RecvPropInt(const char* name, int offset, int sizeofVar = 4, int flags = 0, RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropFloat(const char* name, int offset, int sizeofVar = 4, int flags = 0, RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropVector(const char* name, int offset, int sizeofVar = 12, int flags = 0,
						RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropString(const char* name, int offset, int bufferSize, int flags = 0, RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropDataTable(const char* name, int offset, int flags, RecvTable* table,
						   DataTableRecvVarProxyFn proxy = nullptr);
// The element is the table entry just before this one.
RecvProp RecvPropArray(int elementCount, int elementStride, const char* name,
					   ArrayLengthRecvProxyFn lengthProxy = nullptr);
// One property per element ("000" to "255"), in a table named after the array.
RecvProp RecvPropInternalArray(const char* name, int offset, int elementStride, int elementCount,
							   const RecvProp& elementTemplate, DataTableRecvVarProxyFn proxy = nullptr);
RecvProp RecvPropIntMinusOne(const char* name, int offset, int sizeofVar = 4, RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropEHandle(const char* name, int offset, int sizeofVar = 4, RecvVarProxyFn proxy = nullptr);
RecvProp RecvPropIntDefault(const char* name, int offset, int sizeofVar = 4);
RecvProp RecvPropFloatDefault(const char* name, int offset, int sizeofVar = 4);
RecvProp RecvPropPredictableId(const char* name, int offset, int sizeofVar = 4);

// --- growable arrays inside an object --------------------------------------------

// The array object lives at object + offset.
typedef void (*ResizeArrayFn)(void* object, int offset, int length);
typedef void (*EnsureCapacityArrayFn)(void* object, int offset, int length);

// What every property of one growable array shares.
struct CRecvPropExtra_UtlVector
{
	DataTableRecvVarProxyFn m_DataTableProxyFn = nullptr; // the element's, for a table element
	RecvVarProxyFn m_ProxyFn = nullptr;                   // the element's, otherwise
	ResizeArrayFn m_ResizeFn = nullptr;
	EnsureCapacityArrayFn m_EnsureCapacityFn = nullptr;
	int32_t m_ElementStride = 0;
	int32_t m_Offset = 0;
	int32_t m_nMaxElements = 0;
};

template <class T> CUtlVector<T>& UtlVectorAt(void* object, int offset)
{
	return *static_cast<CUtlVector<T>*>(static_cast<void*>(static_cast<char*>(object) + offset));
}
// An array already of the received length keeps its elements.
template <class T> void UtlVector_Resize(void* object, int offset, int length)
{
	CUtlVector<T>& array = UtlVectorAt<T>(object, offset);
	if (array.Count() != length)
		array.SetCount(length);
}
template <class T> void UtlVector_EnsureCapacity(void* object, int offset, int length)
{
	UtlVectorAt<T>(object, offset).EnsureCapacity(length);
}

// A growable array of at most maxElements whose object at the offset begins with its storage
// pointer (as CUtlVector does); a received length outside 0..maxElements is clamped with a
// developer warning.
RecvProp RecvPropDynamicArray(const char* name, int offset, int elementStride, ResizeArrayFn resize,
							  EnsureCapacityArrayFn ensureCapacity, int maxElements, const RecvProp& elementTemplate);
#define RecvPropUtlVector(name, offset, type, maxElements, elementTemplate)                                            \
	RecvPropDynamicArray(name, offset, static_cast<int>(sizeof(type)), UtlVector_Resize<type>,                         \
						 UtlVector_EnsureCapacity<type>, maxElements, elementTemplate)

// --- proxies ---------------------------------------------------------------------

void RecvProxy_IntToByte(const RecvProxyInput* data, void* object, void* out);
// Any value but 0 is true.
void RecvProxy_IntToBool(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_IntToShort(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_IntToInt(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_CopyFloat(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_CopyVector(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_CopyString(const RecvProxyInput* data, void* object, void* out);
// Red is the int's most significant byte, alpha its least.
void RecvProxy_IntToColor32(const RecvProxyInput* data, void* object, void* out);
// The sender adds one, so -1 travels as 0.
void RecvProxy_IntSubOne(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_ShortSubOne(const RecvProxyInput* data, void* object, void* out);
// The wire's 11-bit index and 10-bit serial as a client handle; 0x1FFFFF is none.
void RecvProxy_IntToEHandle(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_IntToMoveParent(const RecvProxyInput* data, void* object, void* out);
// A changed flag byte makes the entity (the object) apply its interpolation settings again.
void RecvProxy_InterpolationFlagChanged(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_PredictableId(const RecvProxyInput* data, void* object, void* out);
void RecvProxy_DataTableInPlace(const RecvProp* prop, void** out, void* data, int objectID);

// The wire form of a handle as the client keeps it.
uint32_t ClientHandleFromWire(int wire);

RecvProxyTable* GetStandardRecvProxies();
// The head of the library's client classes (the newest registration first).
ClientClass* GetClientClassListHead();
ClientClass* FindClientClass(const char* networkName);
// The size of the entity class a client class makes (0 for one not noted).
bool NoteClientClassSize(const ClientClass* clientClass, size_t size);
size_t ClientClassSize(const ClientClass* clientClass);

// --- declaring tables -------------------------------------------------------------

struct CRecvTableInitialiser
{
	explicit CRecvTableInitialiser(void (*init)()) { init(); }
};
// The table's own array starts after this entry.
RecvProp RecvPropPlaceholder();
// Points each array property at the entry before it.
void RecvTable_FixupArrays(RecvProp* props, int count);

#define REFERENCE_RECV_TABLE(tableName) g_RecvTable_##tableName
#define EXTERN_RECV_TABLE(tableName) extern RecvTable g_RecvTable_##tableName
#define QV_RECV_TABLE_ACCESS(tableName) friend struct RecvTableInit_##tableName

#define RECV_TABLE_BEGIN(className, tableName)                                                                         \
	RecvTable g_RecvTable_##tableName;                                                                                 \
	struct RecvTableInit_##tableName                                                                                   \
	{                                                                                                                  \
		static void Init();                                                                                            \
	};                                                                                                                 \
	static CRecvTableInitialiser g_RecvTableInitialiser_##tableName(RecvTableInit_##tableName::Init);                  \
	void RecvTableInit_##tableName::Init()                                                                             \
	{                                                                                                                  \
		typedef className currentRecvDTClass;                                                                          \
		static_cast<void>(sizeof(currentRecvDTClass));                                                                 \
		RecvTable& currentTable = g_RecvTable_##tableName;                                                             \
		const char* const currentTableName = #tableName;                                                               \
		_Pragma("GCC diagnostic push")                                                                                 \
			_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static RecvProp props[] = {                       \
				RecvPropPlaceholder(),

#define RECV_TABLE_END()                                                                                               \
	}                                                                                                                  \
	;                                                                                                                  \
	_Pragma("GCC diagnostic pop") constexpr int count = static_cast<int>(sizeof(props) / sizeof(props[0])) - 1;        \
	RecvTable_FixupArrays(props + 1, count);                                                                           \
	currentTable.Construct(props + 1, count, currentTableName);                                                        \
	}

// The size a member is received with; a bool gets kRecvBoolSize, so the value it is sent as
// is stored as true or false and never as another byte.
constexpr int kRecvBoolSize = -1;
template <class T> constexpr int QvRecvSizeOf()
{
	return std::is_same<std::remove_cv_t<T>, bool>::value ? kRecvBoolSize : static_cast<int>(sizeof(T));
}
#define RECV_MEMBER(name)                                                                                              \
#name, static_cast < int>(offsetof(currentRecvDTClass, name)), QvRecvSizeOf<decltype(currentRecvDTClass::name)>()
#define RECV_MEMBER_NAMED(name, networkName)                                                                           \
#networkName, static_cast < int>(offsetof(currentRecvDTClass, name)),                                              \
		static_cast < int>(sizeof(currentRecvDTClass::name))
#define RECV_MEMBER_TABLE(name) #name, static_cast < int>(offsetof(currentRecvDTClass, name))
#define RECV_MEMBER_ARRAY(name)                                                                                        \
#name, static_cast < int>(offsetof(currentRecvDTClass, name)),                                                     \
		QvRecvSizeOf<std::remove_reference_t<decltype(static_cast <currentRecvDTClass*>(nullptr)->name[0])>>()
// The element template of an array whose elements carry a name of their own.
#define RECV_MEMBER_ELEMENT(name, elementName)                                                                         \
elementName, static_cast < int>(offsetof(currentRecvDTClass, name)),                                               \
		QvRecvSizeOf<std::remove_reference_t<decltype(static_cast <currentRecvDTClass*>(nullptr)->name[0])>>()

// The client class of an entity class: its create function makes the entity
// zero-filled, runs its Init with the slot and serial, and answers its network face.
#define QV_CLIENT_CLASS_IMPL(clientClassName, tableName, serverClassName)                                              \
	EXTERN_RECV_TABLE(tableName);                                                                                      \
	static IClientNetworkable* CreateClientClass_##clientClassName(int entityIndex, int serialNumber)                  \
	{                                                                                                                  \
		return CreateNetworkedEntity<clientClassName>(entityIndex, serialNumber);                                      \
	}                                                                                                                  \
	ClientClass g_##clientClassName##_ClassReg(#serverClassName, CreateClientClass_##clientClassName, nullptr,         \
											   &REFERENCE_RECV_TABLE(tableName));                                      \
	ClientClass* clientClassName::GetClientClass() { return &g_##clientClassName##_ClassReg; }                         \
	static const bool g_##clientClassName##_SizeNoted =                                                                \
		NoteClientClassSize(&g_##clientClassName##_ClassReg, sizeof(clientClassName));

#define QV_CLIENT_CLASS()                                                                                              \
public:                                                                                                                \
	ClientClass* GetClientClass() override;
