#pragma once
// Send tables as the engine reads them. Each networked server class names a
// table: a list of properties that says which fields to read from the entity,
// through which proxy, and how to quantise them. The library fills these
// records once; the engine walks them without knowing the classes, so the
// fields keep this order.
#include <cstdint>

class SendProp;
class SendTable;
struct RecvProp;

enum SendPropType
{
	DPT_Int = 0,
	DPT_Float,
	DPT_Vector,
	DPT_String,
	DPT_Array,
	DPT_DataTable,
	DPT_NUMSendPropTypes
};

// Property flags.
#define PROPF_UNSIGNED 0x1
#define PROPF_COORD 0x2
#define PROPF_NOSCALE 0x4
#define PROPF_ROUNDDOWN 0x8
#define PROPF_ROUNDUP 0x10
#define PROPF_NORMAL 0x20
#define PROPF_EXCLUDE 0x40
#define PROPF_PROXY_ALWAYS_YES 0x200
#define PROPF_CHANGES_OFTEN 0x400

// The high value that asks for a range of whole steps (2^bits).
#define HIGH_DEFAULT -121121.125f

// One value as a proxy hands it over.
struct PropValue
{
	union
	{
		float m_Float;
		int32_t m_Int;
		const char* m_pString;
		void* m_pData;
		float m_Vector[3];
	};
	SendPropType m_Type = DPT_Int;

	PropValue() : m_Vector{0.0f, 0.0f, 0.0f} {}
};

// The clients a data table goes to: bit i is the player with entity index i + 1.
class CSendProxyRecipients
{
public:
	static constexpr int kMaxRecipients = 256;
	uint32_t m_Bits[kMaxRecipients / 32];

	void SetAllRecipients()
	{
		for (uint32_t& w : m_Bits)
			w = 0xFFFFFFFFu;
	}
	void ClearAllRecipients()
	{
		for (uint32_t& w : m_Bits)
			w = 0;
	}
	void SetRecipient(int slot)
	{
		if (slot >= 0 && slot < kMaxRecipients)
			m_Bits[slot >> 5] |= 1u << (slot & 31);
	}
	void ClearRecipient(int slot)
	{
		if (slot >= 0 && slot < kMaxRecipients)
			m_Bits[slot >> 5] &= ~(1u << (slot & 31));
	}
	// Only this one client.
	void SetOnly(int slot)
	{
		ClearAllRecipients();
		SetRecipient(slot);
	}
	bool IsSet(int slot) const
	{
		return slot >= 0 && slot < kMaxRecipients && (m_Bits[slot >> 5] & (1u << (slot & 31))) != 0;
	}
};

// Turns the field at data into the value sent; element is the array element
// (0 outside arrays) and objectID the entity's index.
typedef void (*SendVarProxyFn)(const SendProp* prop, const void* structBase, const void* data, PropValue* out,
							   int element, int objectID);
// The object a data table's properties are read from, or null to send nothing;
// it may narrow the recipients.
typedef void* (*SendTableProxyFn)(const SendProp* prop, const void* structBase, const void* data,
								  CSendProxyRecipients* recipients, int objectID);
// How many elements of an array are in use.
typedef int (*ArrayLengthSendProxyFn)(const void* structBase, int objectID);

class SendProp
{
public:
	SendProp() = default;
	SendProp(const SendProp&) = default;
	SendProp& operator=(const SendProp&) = default;
	virtual ~SendProp() = default;

	RecvProp* m_pMatchingRecvProp = nullptr; // the engine pairs tables; empty here
	SendPropType m_Type = DPT_Int;
	int32_t m_nBits = 0;
	float m_fLowValue = 0.0f;
	float m_fHighValue = 0.0f;
	SendProp* m_pArrayProp = nullptr;
	ArrayLengthSendProxyFn m_ArrayLengthProxy = nullptr;
	int32_t m_nElements = 1;
	int32_t m_ElementStride = -1;
	// For an exclusion: the excluded table; for an element of an array table: the array's name.
	const char* m_pExcludeDTName = nullptr;
	const char* m_pVarName = nullptr;
	float m_fHighLowMul = 0.0f;
	int32_t m_Flags = 0;
	SendVarProxyFn m_ProxyFn = nullptr;
	SendTableProxyFn m_DataTableProxyFn = nullptr;
	SendTable* m_pDataTable = nullptr;
	int32_t m_Offset = 0;
	const void* m_pExtraData = nullptr;

	bool IsExcludeProp() const { return (m_Flags & PROPF_EXCLUDE) != 0; }
	const char* GetName() const { return m_pVarName; }
	SendTable* GetDataTable() const { return m_pDataTable; }
};

class SendTable
{
public:
	SendTable() = default;
	SendTable(SendProp* props, int count, const char* name) { Construct(props, count, name); }
	void Construct(SendProp* props, int count, const char* name)
	{
		m_pProps = props;
		m_nProps = count;
		m_pNetTableName = name;
		m_pPrecalc = nullptr;
		m_bInitialized = false;
		m_bHasBeenWritten = false;
	}

	const char* GetName() const { return m_pNetTableName; }
	int GetNumProps() const { return m_nProps; }
	SendProp* GetProp(int i) const { return &m_pProps[i]; }

	SendProp* m_pProps = nullptr;
	int32_t m_nProps = 0;
	const char* m_pNetTableName = nullptr;
	void* m_pPrecalc = nullptr; // the engine's own data
	bool m_bInitialized = false;
	bool m_bHasBeenWritten = false;
};

// A networked class: its name, its table and the next class of the list the
// server hands the engine.
class ServerClass
{
public:
	// Defined by the library: links the class into its list, sorted by name.
	ServerClass(const char* networkName, SendTable* table);

	const char* GetName() const { return m_pNetworkName; }

	const char* m_pNetworkName;
	SendTable* m_pTable;
	ServerClass* m_pNext;
	int32_t m_ClassID;
	int32_t m_InstanceBaselineIndex;
};

// The library's eight standard proxies, which the engine recognises to encode
// plain fields without calling them.
class SendProxyTable
{
public:
	SendVarProxyFn m_Int8ToInt32 = nullptr;
	SendVarProxyFn m_Int16ToInt32 = nullptr;
	SendVarProxyFn m_Int32ToInt32 = nullptr;
	SendVarProxyFn m_UInt8ToInt32 = nullptr;
	SendVarProxyFn m_UInt16ToInt32 = nullptr;
	SendVarProxyFn m_UInt32ToInt32 = nullptr;
	SendVarProxyFn m_FloatToFloat = nullptr;
	SendVarProxyFn m_VectorToVector = nullptr;
};
