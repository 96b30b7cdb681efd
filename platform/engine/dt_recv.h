#pragma once
// Receive tables as the engine reads them: the client's twin of the send
// tables. Each networked client class names a table of the same name as the
// server's; each property says where in the client object a value goes and
// through which proxy. The engine matches the two tables by property name,
// decodes the wire and calls the proxies. The records keep this field order.
#include <cstdint>

#include "platform/engine/dt_send.h"

struct RecvProp;
class RecvTable;
class IClientNetworkable;

// One received value as the engine hands it to a proxy.
struct RecvProxyInput
{
	const RecvProp* m_pRecvProp = nullptr;
	PropValue m_Value;
	int32_t m_iElement = 0;
	int32_t m_ObjectID = 0;
};

// Stores a received value into the object; out is the field's address.
typedef void (*RecvVarProxyFn)(const RecvProxyInput* data, void* object, void* out);
// Answers (in *out) the object a sub-table decodes into.
typedef void (*DataTableRecvVarProxyFn)(const RecvProp* prop, void** out, void* data, int objectID);
// Told how many elements of an array arrived.
typedef void (*ArrayLengthRecvProxyFn)(void* object, int objectID, int currentArrayLength);

struct RecvProp
{
	const char* m_pVarName = nullptr;
	SendPropType m_RecvType = DPT_Int;
	int32_t m_Flags = 0;
	int32_t m_StringBufferSize = 0;
	int32_t m_bInsideArray = 0; // a bool in a word of its own
	const void* m_pExtraData = nullptr;
	RecvProp* m_pArrayProp = nullptr;
	ArrayLengthRecvProxyFn m_ArrayLengthProxy = nullptr;
	RecvVarProxyFn m_ProxyFn = nullptr;
	DataTableRecvVarProxyFn m_DataTableProxyFn = nullptr;
	RecvTable* m_pDataTable = nullptr;
	int32_t m_Offset = 0;
	int32_t m_ElementStride = -1;
	int32_t m_nElements = 1;
	const char* m_pParentArrayPropName = nullptr;

	const char* GetName() const { return m_pVarName; }
	SendPropType GetType() const { return m_RecvType; }
	RecvTable* GetDataTable() const { return m_pDataTable; }
};

class RecvTable
{
public:
	RecvTable() = default;
	RecvTable(RecvProp* props, int count, const char* name) { Construct(props, count, name); }
	void Construct(RecvProp* props, int count, const char* name)
	{
		m_pProps = props;
		m_nProps = count;
		m_pDecoder = nullptr;
		m_pNetTableName = name;
		m_bInitialized = false;
		m_bInMainList = false;
	}

	const char* GetName() const { return m_pNetTableName; }
	int GetNumProps() const { return m_nProps; }
	RecvProp* GetProp(int i) const { return &m_pProps[i]; }

	RecvProp* m_pProps = nullptr;
	int32_t m_nProps = 0;
	void* m_pDecoder = nullptr; // the engine's own
	const char* m_pNetTableName = nullptr;
	bool m_bInitialized = false;
	bool m_bInMainList = false;
};

// Makes a networked entity for a server slot; null when it cannot.
typedef IClientNetworkable* (*CreateClientClassFn)(int entityIndex, int serialNumber);
// Makes the event object of a temporary entity.
typedef IClientNetworkable* (*CreateEventFn)();

// A networked class on the client: the server class's name, how to make one
// and its receive table. The library's classes form one list, newest first.
class ClientClass
{
public:
	// Defined by the library: puts the class at the head of its list.
	ClientClass(const char* networkName, CreateClientClassFn create, CreateEventFn createEvent, RecvTable* table);

	const char* GetName() const { return m_pNetworkName; }

	CreateClientClassFn m_pCreateFn;
	CreateEventFn m_pCreateEventFn;
	const char* m_pNetworkName;
	RecvTable* m_pRecvTable;
	ClientClass* m_pNext;
	int32_t m_ClassID = 0; // the engine's
};

// The library's five standard proxies, which the engine recognises by address.
class RecvProxyTable
{
public:
	RecvVarProxyFn m_Int32ToInt8 = nullptr;
	RecvVarProxyFn m_Int32ToInt16 = nullptr;
	RecvVarProxyFn m_Int32ToInt32 = nullptr;
	RecvVarProxyFn m_FloatToFloat = nullptr;
	RecvVarProxyFn m_VectorToVector = nullptr;
};
