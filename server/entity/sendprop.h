#pragma once
// Building send tables: the property builders, the standard proxies and the
// macros that declare a class's network class and table.
//
//   QV_SERVER_CLASS_IMPL(CMyEntity, DT_MyEntity);
//   SEND_TABLE_BEGIN(CMyEntity, DT_MyEntity)
//       SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
//       SendPropInt(SEND_MEMBER(m_iValue), 8, PROPF_UNSIGNED),
//   SEND_TABLE_END()
#include <cstddef>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/dt_send.h"

// Field size for properties whose proxy reads no field of their own.
constexpr int SIZEOF_IGNORE = -1;

// The multiplier that maps range onto the integers of bits bits; 0 (with a
// warning) for a range or width that cannot be quantised.
float AssignRangeMultiplier(int bits, double range);

SendProp SendPropInt(const char* name, int offset, int sizeofVar = 4, int bits = -1, int flags = 0,
					 SendVarProxyFn proxy = nullptr);
SendProp SendPropFloat(const char* name, int offset, int sizeofVar = 4, int bits = 32, int flags = 0, float low = 0.0f,
					   float high = HIGH_DEFAULT, SendVarProxyFn proxy = nullptr);
SendProp SendPropVector(const char* name, int offset, int sizeofVar = 12, int bits = 32, int flags = PROPF_NOSCALE,
						float low = 0.0f, float high = HIGH_DEFAULT, SendVarProxyFn proxy = nullptr);
SendProp SendPropAngle(const char* name, int offset, int sizeofVar = 4, int bits = 32, int flags = 0,
					   SendVarProxyFn proxy = nullptr);
SendProp SendPropQAngles(const char* name, int offset, int sizeofVar = 12, int bits = 32, int flags = 0,
						 SendVarProxyFn proxy = nullptr);
SendProp SendPropString(const char* name, int offset, int bufferLength, int flags = 0, SendVarProxyFn proxy = nullptr);
// The element is the table entry just before this one, declared under the same name.
SendProp SendPropArray(int elementCount, int elementStride, const char* name,
					   ArrayLengthSendProxyFn lengthProxy = nullptr);
SendProp SendPropDataTable(const char* name, int offset, SendTable* table, SendTableProxyFn proxy = nullptr);
SendProp SendPropArrayTable(const char* name, int offset, int elementStride, int elementCount,
							const SendProp& elementTemplate, SendTableProxyFn proxy = nullptr);
SendProp SendPropExclude(const char* tableName, const char* propName);
SendProp SendPropBool(const char* name, int offset, int sizeofVar);
SendProp SendPropEHandle(const char* name, int offset, int flags = 0, int sizeofVar = 4,
						 SendVarProxyFn proxy = nullptr);
SendProp SendPropTime(const char* name, int offset, int sizeofVar = 4);
SendProp SendPropUnsignedInt(const char* name, int offset, int sizeofVar = 4, int bits = -1,
							 SendVarProxyFn proxy = nullptr);
SendProp SendPropPredictableId(const char* name, int offset, int sizeofVar = 4);
SendProp SendPropStringT(const char* name, int offset);
// A signed field that is -1 for "none", sent unsigned through an add-one proxy
// (SendProxy_IntAddOne for 32-bit fields, SendProxy_ShortAddOne for 16-bit ones).
SendProp SendPropIntMinusOne(const char* name, int offset, int sizeofVar, int bits, SendVarProxyFn proxy);
// A pooled string as text of at most 511 characters (the longer rest is cut).
inline SendProp SendPropPooledString(const char* name, int offset) { return SendPropStringT(name, offset); }

// Makes room for length elements in the growable array at object + offset.
typedef void (*EnsureCapacityFn)(void* object, int offset, int length);
template <class T> void UtlVector_EnsureCapacity(void* object, int offset, int length)
{
	static_cast<CUtlVector<T>*>(static_cast<void*>(static_cast<char*>(object) + offset))->EnsureCapacity(length);
}
// A growable array of at most maxElements, sent as a length and that many elements.
SendProp SendPropUtlVector(const char* name, int offset, int elementStride, EnsureCapacityFn ensureCapacity,
						   int maxElements, const SendProp& elementTemplate);

// The standard proxies.
void SendProxy_Int8ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_Int16ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_Int32ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_UInt8ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_UInt16ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_UInt32ToInt32(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_FloatToFloat(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_VectorToVector(const SendProp*, const void*, const void* data, PropValue* out, int, int);
// An angle reduced to [0, 360) in steps of 360 / 65536.
void SendProxy_AngleToFloat(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_QAnglesToVector(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_StringToString(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void* SendProxy_DataTableToDataTable(const SendProp*, const void*, const void* data, CSendProxyRecipients*, int);
void* SendProxy_DataTablePtrToDataTable(const SendProp*, const void*, const void* data, CSendProxyRecipients*, int);
// A data table only the players of the entity's team receive; none without a team.
void* SendProxy_TeamMembersOnly(const SendProp*, const void* structBase, const void* data,
								CSendProxyRecipients* recipients, int);
void SendProxy_Empty(const SendProp*, const void*, const void*, PropValue*, int, int);
// A handle of a live networked entity as index | (serial & 0x3FF) << 11; else 0x1FFFFF.
void SendProxy_EHandleToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int);
// -1 travels as 0.
void SendProxy_IntAddOne(const SendProp*, const void*, const void* data, PropValue* out, int, int);
void SendProxy_ShortAddOne(const SendProp*, const void*, const void* data, PropValue* out, int, int);
// A pooled string as its text, "" when unset.
void SendProxy_StringT_To_String(const SendProp*, const void*, const void* data, PropValue* out, int, int);
// The same proxy under its other name; one address, so tables that compare proxies agree.
inline constexpr SendVarProxyFn SendProxy_PooledStringToString = SendProxy_StringT_To_String;
// Four bytes r, g, b, a as r << 24 | g << 16 | b << 8 | a.
void SendProxy_Color32ToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int);
// The game flags as sent: only the low nine bits mean anything to a client.
void SendProxy_CropFlagsToPlayerFlagBitsLength(const SendProp*, const void*, const void* data, PropValue* out, int,
											   int);
void SendProxy_PredictableIdToInt(const SendProp*, const void*, const void* data, PropValue* out, int, int);

// The eight the engine knows by address.
SendProxyTable* GetStandardSendProxies();
// The head of the library's network classes, sorted by name without regard to case.
ServerClass* GetServerClassListHead();
// The order of the class list: bytes compared with A-Z folded to a-z.
int CompareNetworkClassNames(const char* a, const char* b);

// --- declaring tables ---------------------------------------------------------

// Runs a table's builder when the library loads.
struct CSendTableInitialiser
{
	explicit CSendTableInitialiser(void (*init)()) { init(); }
};
// The table's own array starts after this entry.
SendProp SendPropPlaceholder();
// Points each array property at the entry before it.
void SendTable_FixupArrays(SendProp* props, int count);

#define REFERENCE_SEND_TABLE(tableName) g_SendTable_##tableName
#define EXTERN_SEND_TABLE(tableName) extern SendTable g_SendTable_##tableName
// In a class whose private fields a table sends.
#define QV_SEND_TABLE_ACCESS(tableName) friend struct SendTableInit_##tableName

#define SEND_TABLE_BEGIN(className, tableName)                                                                         \
	SendTable g_SendTable_##tableName;                                                                                 \
	struct SendTableInit_##tableName                                                                                   \
	{                                                                                                                  \
		static void Init();                                                                                            \
	};                                                                                                                 \
	static CSendTableInitialiser g_SendTableInitialiser_##tableName(SendTableInit_##tableName::Init);                  \
	void SendTableInit_##tableName::Init()                                                                             \
	{                                                                                                                  \
		typedef className currentSendDTClass;                                                                          \
		static_cast<void>(sizeof(currentSendDTClass));                                                                 \
		SendTable& currentTable = g_SendTable_##tableName;                                                             \
		const char* const currentTableName = #tableName;                                                               \
		_Pragma("GCC diagnostic push")                                                                                 \
			_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static SendProp props[] = {                       \
				SendPropPlaceholder(),

#define SEND_TABLE_END()                                                                                               \
	}                                                                                                                  \
	;                                                                                                                  \
	_Pragma("GCC diagnostic pop") constexpr int count = static_cast<int>(sizeof(props) / sizeof(props[0])) - 1;        \
	SendTable_FixupArrays(props + 1, count);                                                                           \
	currentTable.Construct(props + 1, count, currentTableName);                                                        \
	}

#define SEND_MEMBER(name)                                                                                              \
#name, static_cast < int>(offsetof(currentSendDTClass, name)), static_cast < int>(sizeof(currentSendDTClass::name))
// One component (0, 1, 2) of a vector or angle field, sent as "name[i]".
#define SEND_MEMBER_VECTOR_ELEM(name, i)                                                                               \
#name "[" #i "]", static_cast < int>(offsetof(currentSendDTClass, name) + (i) * sizeof(float)),                    \
		static_cast < int>(sizeof(float))
// An array field's element size, for an element template.
#define SEND_MEMBER_ARRAY(name)                                                                                        \
#name, static_cast < int>(offsetof(currentSendDTClass, name)),                                                     \
		static_cast < int>(sizeof(static_cast <currentSendDTClass*>(nullptr)->name[0]))

// The network class record of a class and its three network operations.
#define QV_SERVER_CLASS_RECORD(className, tableName)                                                                   \
	EXTERN_SEND_TABLE(tableName);                                                                                      \
	ServerClass g_##className##_ClassReg(#className, &REFERENCE_SEND_TABLE(tableName));                                \
	ServerClass* className::GetServerClass() { return &g_##className##_ClassReg; }                                     \
	const char* className::GetNetworkClassName() { return #className; }
#define QV_SERVER_CLASS_IMPL(className, tableName)                                                                     \
	QV_SERVER_CLASS_RECORD(className, tableName)                                                                       \
	bool className::NetworkClassDeclared() { return true; }
// The same for a class whose network class is made without the declaration mark (it answers false).
#define QV_SERVER_CLASS_IMPL_UNDECLARED(className, tableName)                                                          \
	QV_SERVER_CLASS_RECORD(className, tableName)                                                                       \
	bool className::NetworkClassDeclared() { return false; }

#define QV_SERVER_CLASS()                                                                                              \
public:                                                                                                                \
	ServerClass* GetServerClass() override;                                                                            \
	const char* GetNetworkClassName() override;                                                                        \
	bool NetworkClassDeclared() override;
