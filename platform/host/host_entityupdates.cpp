#include "platform/host/host_entityupdates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/dt_recv.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/iclientnetworkable.h"

// A packet is a list of records, each behind a one bit:
//   index (11 bits), kind (2 bits: changed, enter, leave, delete);
//   enter: serial (10 bits) and class number (10 bits);
//   enter and changed: properties, each behind a one bit: leaf (12 bits) and value;
// a zero bit ends the list (and each list of properties).
namespace
{
constexpr int kIndexBits = 11;
constexpr int kMaxIndex = 1 << kIndexBits;
constexpr int kSerialBits = 10;
constexpr int kClassBits = 10;
constexpr int kLeafBits = 12;
constexpr int kStringLengthBits = 9;
constexpr int kMaxPacketBytes = 1 << 20;

enum RecordKind
{
	kChanged = 0,
	kEnter = 1,
	kLeave = 2,
	kDelete = 3,
};

int IntBits(const SendProp& prop) { return prop.m_nBits > 0 && prop.m_nBits <= 32 ? prop.m_nBits : 32; }

bool RawFloat(const SendProp& prop)
{
	return (prop.m_Flags & PROPF_NOSCALE) || prop.m_nBits <= 0 || prop.m_nBits >= 32 || prop.m_fHighLowMul == 0.0f;
}

void WriteFloat(CBitBufferWriter& out, const SendProp& prop, float value)
{
	if (prop.m_Flags & PROPF_COORD)
		out.WriteBitCoord(value);
	else if (prop.m_Flags & PROPF_NORMAL)
		out.WriteBitNormal(value);
	else if (RawFloat(prop))
		out.WriteFloat(value);
	else
	{
		const uint32_t top = prop.m_nBits >= 32 ? 0xFFFFFFFFu : (1u << prop.m_nBits) - 1u;
		double scaled = (static_cast<double>(value) - prop.m_fLowValue) * prop.m_fHighLowMul;
		scaled = std::isfinite(scaled) ? (scaled < 0 ? 0 : (scaled > top ? top : scaled)) : 0;
		out.WriteUBitLong(static_cast<uint32_t>(scaled + 0.5 > top ? top : scaled + 0.5), prop.m_nBits);
	}
}

float ReadFloat(CBitBufferReader& in, const SendProp& prop)
{
	if (prop.m_Flags & PROPF_COORD)
		return in.ReadBitCoord();
	if (prop.m_Flags & PROPF_NORMAL)
		return in.ReadBitNormal();
	if (RawFloat(prop))
		return in.ReadFloat();
	const uint32_t top = (1u << prop.m_nBits) - 1u;
	const uint32_t q = in.ReadUBitLong(prop.m_nBits);
	return prop.m_fLowValue +
		   (prop.m_fHighValue - prop.m_fLowValue) * (static_cast<float>(q) / static_cast<float>(top));
}

void WriteValue(CBitBufferWriter& out, const SendProp& prop, const uint32_t* words, const std::string& text)
{
	switch (prop.m_Type)
	{
	case DPT_Int:
		if (prop.m_Flags & PROPF_UNSIGNED)
			out.WriteUBitLong(IntBits(prop) == 32 ? words[0] : words[0] & ((1u << IntBits(prop)) - 1u), IntBits(prop));
		else
			out.WriteSBitLong(static_cast<int32_t>(words[0]), IntBits(prop));
		break;
	case DPT_Float:
	case DPT_Vector:
		for (int i = 0; i < (prop.m_Type == DPT_Vector ? 3 : 1); ++i)
		{
			float v;
			memcpy(&v, &words[i], sizeof(v));
			WriteFloat(out, prop, v);
		}
		break;
	case DPT_String:
	{
		const int length =
			static_cast<int>(text.size() < (1u << kStringLengthBits) ? text.size() : (1u << kStringLengthBits) - 1);
		out.WriteUBitLong(static_cast<uint32_t>(length), kStringLengthBits);
		out.WriteBytes(text.data(), length);
		break;
	}
	default:
		break;
	}
}

// A string's length and bytes; the text holds them up to the first zero.
__attribute__((noinline)) void ReadText(CBitBufferReader& in, PropValue& value, std::string& text)
{
	const int length = static_cast<int>(in.ReadUBitLong(kStringLengthBits));
	text.assign(static_cast<size_t>(length), '\0');
	in.ReadBytes(&text[0], length);
	text.resize(strnlen(text.c_str(), text.size()));
	value.m_pString = text.c_str();
}

// Reads one value into the variant (and the text of a string). Inline: every property of every
// entity read comes through here.
inline void ReadValue(CBitBufferReader& in, const SendProp& prop, PropValue& value, std::string& text)
{
	value.m_Type = prop.m_Type;
	switch (prop.m_Type)
	{
	case DPT_Int:
		if (prop.m_Flags & PROPF_UNSIGNED)
			value.m_Int = static_cast<int32_t>(in.ReadUBitLong(IntBits(prop)));
		else
			value.m_Int = in.ReadSBitLong(IntBits(prop));
		break;
	case DPT_Float:
		value.m_Float = ReadFloat(in, prop);
		break;
	case DPT_Vector:
		for (float& v : value.m_Vector)
			v = ReadFloat(in, prop);
		break;
	case DPT_String:
		ReadText(in, value, text);
		break;
	default:
		break;
	}
}

bool FiniteValue(const PropValue& value)
{
	if (value.m_Type == DPT_Float)
		return std::isfinite(value.m_Float);
	if (value.m_Type == DPT_Vector)
		return std::isfinite(value.m_Vector[0]) && std::isfinite(value.m_Vector[1]) && std::isfinite(value.m_Vector[2]);
	return true;
}
} // namespace

void EncodePropertyValue(CBitBufferWriter& out, const SendProp& prop, const uint32_t* words, const std::string& text)
{
	WriteValue(out, prop, words, text);
}

void DecodePropertyValue(CBitBufferReader& in, const SendProp& prop, PropValue& value, std::string& text)
{
	ReadValue(in, prop, value, text);
}

// --- matching a server class with the client's -------------------------------------------------

namespace
{
constexpr int kMaxTableDepth = 32;

// Where one leaf of the server's tables lands: the data tables to pass through
// from the entity, then the property (an array's element for array leaves).
struct RecvLeaf
{
	std::vector<const RecvProp*> tables;
	const RecvProp* prop = nullptr;
	int element = 0;
	int stride = 0;
};

// The client's leaves by the same names the server's walk gives them.
void CollectRecvLeaves(const RecvTable* table, const std::string& prefix, std::vector<const RecvProp*>& chain,
					   std::map<std::string, RecvLeaf>& out, int depth)
{
	if (!table || depth > kMaxTableDepth)
		return;
	for (int i = 0; i < table->m_nProps; ++i)
	{
		const RecvProp& prop = table->m_pProps[i];
		const std::string name = prop.m_pVarName ? prop.m_pVarName : "";
		if (prop.m_bInsideArray)
			continue;
		if (prop.m_RecvType == DPT_DataTable)
		{
			chain.push_back(&prop);
			CollectRecvLeaves(prop.m_pDataTable, name == "baseclass" ? prefix : prefix + name + ".", chain, out,
							  depth + 1);
			chain.pop_back();
		}
		else if (prop.m_RecvType == DPT_Array)
		{
			for (int e = 0; prop.m_pArrayProp && e < prop.m_nElements; ++e)
			{
				char element[16];
				snprintf(element, sizeof(element), ".%03d", e);
				out[prefix + name + element] = RecvLeaf{chain, prop.m_pArrayProp, e, prop.m_ElementStride};
			}
		}
		else
			out[prefix + name] = RecvLeaf{chain, &prop, 0, 0};
	}
}
} // namespace

struct CHostEntityUpdates::ClassMatch
{
	const ServerClass* serverClass = nullptr;
	ClientClass* clientClass = nullptr; // null: the class is skipped
	const std::vector<const SendProp*>* sendProps = nullptr;
	std::vector<RecvLeaf> leaves; // by the server's leaf number; prop null when unmatched
};

// An entity read this packet, waiting for its PostDataUpdate.
struct CHostEntityUpdates::Pending
{
	int index;
	int updateType;
	bool entering;
};

CHostEntityUpdates::CHostEntityUpdates()
	: m_entityClass(kMaxIndex, -1), m_readClass(kMaxIndex, -1), m_readSerial(kMaxIndex, -1)
{
}

CHostEntityUpdates::~CHostEntityUpdates() = default;

// --- writing -------------------------------------------------------------------------------------

void CHostEntityUpdates::StartRecord(int index, int kind)
{
	if (!m_writing)
	{
		// The writer sets bits into zeros: clear what the last packet used.
		if (m_buffer.empty())
			m_buffer.assign(kMaxPacketBytes, 0);
		else
			memset(m_buffer.data(), 0, static_cast<size_t>(m_writer.GetNumBytesWritten()));
		m_writer.StartWriting(m_buffer.data(), static_cast<int32_t>(m_buffer.size()));
		m_writing = true;
	}
	if (m_currentIndex != -1)
		m_writer.WriteOneBit(0); // the previous record's properties end
	m_writer.WriteOneBit(1);
	m_writer.WriteUBitLong(static_cast<uint32_t>(index), kIndexBits);
	m_writer.WriteUBitLong(static_cast<uint32_t>(kind), 2);
	m_currentIndex = kind == kChanged || kind == kEnter ? index : -1;
}

int CHostEntityUpdates::ClassNumber(const ServerClass* serverClass, const std::vector<std::string>* leafPaths,
									const std::vector<const SendProp*>* leafProps)
{
	auto found = m_classNumbers.find(serverClass);
	if (found != m_classNumbers.end())
		return found->second;
	if (m_classes.size() >= (1u << kClassBits))
		return -1;
	const int number = static_cast<int>(m_classes.size());
	m_classes.push_back(serverClass);
	m_classLeaves.push_back(ClassLeaves{leafPaths, leafProps});
	m_classNumbers[serverClass] = number;
	return number;
}

void CHostEntityUpdates::EnterEntity(int index, int serial, const ServerClass* serverClass,
									 const std::vector<std::string>* leafPaths,
									 const std::vector<const SendProp*>* leafProps)
{
	if (index < 0 || index >= kMaxIndex)
		return;
	const int number = ClassNumber(serverClass, leafPaths, leafProps);
	if (number < 0)
		return;
	StartRecord(index, kEnter);
	m_writer.WriteUBitLong(static_cast<uint32_t>(serial) & ((1u << kSerialBits) - 1u), kSerialBits);
	m_writer.WriteUBitLong(static_cast<uint32_t>(number), kClassBits);
	m_entityClass[index] = number;
}

void CHostEntityUpdates::ChangedProperty(int index, int leaf, const SendProp& prop, const uint32_t* words,
										 const std::string& text)
{
	if (index < 0 || index >= kMaxIndex || m_entityClass[index] < 0 || leaf < 0 || leaf >= (1 << kLeafBits))
		return;
	if (m_currentIndex != index)
		StartRecord(index, kChanged);
	m_writer.WriteOneBit(1);
	m_writer.WriteUBitLong(static_cast<uint32_t>(leaf), kLeafBits);
	WriteValue(m_writer, prop, words, text);
}

void CHostEntityUpdates::LeaveEntity(int index, bool deleted)
{
	if (index < 0 || index >= kMaxIndex)
		return;
	StartRecord(index, deleted ? kDelete : kLeave);
	if (deleted)
		m_entityClass[index] = -1;
}

void CHostEntityUpdates::EndPacket()
{
	if (!m_writing)
		return;
	if (m_currentIndex != -1)
		m_writer.WriteOneBit(0);
	m_writer.WriteOneBit(0);
	m_currentIndex = -1;
	m_writing = false;
	if (m_writer.IsOverflowed())
	{
		Warning("qvhost: an entity update overflowed %d bytes and was dropped\n", kMaxPacketBytes);
		return;
	}
	m_lastPacket.assign(m_buffer.begin(), m_buffer.begin() + m_writer.GetNumBytesWritten());
	m_packets.push_back(m_lastPacket);
	m_lastPacketBits = m_writer.GetNumBitsWritten();
}

// --- reading -------------------------------------------------------------------------------------

void CHostEntityUpdates::Attach(IBaseClientDLL* client, IClientEntityList* list)
{
	m_client = client;
	m_list = list;
	m_matches.clear();
}

void CHostEntityUpdates::Detach()
{
	Clear();
	m_client = nullptr;
	m_list = nullptr;
	m_matches.clear();
}

void CHostEntityUpdates::Clear()
{
	m_packets.clear();
	m_tempEntities.clear();
	m_tempEntityClass = -1;
	m_pending.clear();
	m_writing = false;
	m_currentIndex = -1;
	std::fill(m_entityClass.begin(), m_entityClass.end(), -1);
	std::fill(m_readClass.begin(), m_readClass.end(), -1);
	std::fill(m_readSerial.begin(), m_readSerial.end(), -1);
}

const CHostEntityUpdates::ClassMatch* CHostEntityUpdates::MakeMatch(int number)
{
	if (number < 0 || number >= static_cast<int>(m_classes.size()))
		return nullptr;
	if (m_matches.size() < m_classes.size())
		m_matches.resize(m_classes.size());
	std::unique_ptr<ClassMatch>& match = m_matches[static_cast<size_t>(number)];
	if (match)
		return match.get();
	match.reset(new ClassMatch);
	const ServerClass* serverClass = m_classes[number];
	const ClassLeaves& leaves = m_classLeaves[number];
	match->serverClass = serverClass;
	match->sendProps = leaves.props;
	const char* name = serverClass ? serverClass->m_pNetworkName : "?";
	for (ClientClass* c = m_client ? m_client->GetAllClasses() : nullptr; c; c = c->m_pNext)
	{
		if (c->m_pNetworkName && strcmp(c->m_pNetworkName, name) == 0)
			match->clientClass = c;
	}
	// A class the client does not know yet arrives as the nearest base class it
	// knows, through the send tables' "baseclass" chain; its own fields are left out.
	bool viaBase = false;
	for (const SendTable* table = serverClass ? serverClass->m_pTable : nullptr; table && !match->clientClass;)
	{
		const SendTable* base = nullptr;
		for (int i = 0; i < table->GetNumProps() && !base; ++i)
			if (table->GetProp(i)->GetDataTable() && strcmp(table->GetProp(i)->GetName(), "baseclass") == 0)
				base = table->GetProp(i)->GetDataTable();
		for (ClientClass* c = m_client && base ? m_client->GetAllClasses() : nullptr; c; c = c->m_pNext)
			if (c->m_pRecvTable && strcmp(c->m_pRecvTable->GetName(), base->GetName()) == 0)
				match->clientClass = c;
		viaBase = match->clientClass != nullptr;
		table = base;
	}
	if (!match->clientClass)
	{
		m_unmodelled.push_back(std::string("the client's class for ") + name);
		return match.get();
	}
	std::map<std::string, RecvLeaf> recvLeaves;
	std::vector<const RecvProp*> chain;
	CollectRecvLeaves(match->clientClass->m_pRecvTable, "", chain, recvLeaves, 0);
	int unmatched = 0;
	std::string first;
	match->leaves.resize(leaves.paths ? leaves.paths->size() : 0);
	for (size_t i = 0; i < match->leaves.size(); ++i)
	{
		auto found = recvLeaves.find((*leaves.paths)[i]);
		if (found != recvLeaves.end() && found->second.prop->m_RecvType == (*leaves.props)[i]->m_Type)
			match->leaves[i] = found->second;
		else if (unmatched++ == 0)
			first = (*leaves.paths)[i];
	}
	if (unmatched && !viaBase)
		m_unmodelled.push_back(std::to_string(unmatched) + (unmatched == 1 ? " property" : " properties") + " of " +
							   name + " without a match in " + match->clientClass->m_pRecvTable->GetName() +
							   " (the first \"" + first + "\")");
	return match.get();
}

bool CHostEntityUpdates::ReadProperties(CBitBufferReader& reader, int index, const ClassMatch* match, void* base)
{
	// A string's text lives until the next string is read, after its proxy has taken it.
	std::string text;
	while (reader.ReadOneBit() == 1)
	{
		const int leaf = static_cast<int>(reader.ReadUBitLong(kLeafBits));
		if (reader.IsOverflowed() || !match || !match->sendProps || leaf >= static_cast<int>(match->sendProps->size()))
			return false;
		const SendProp& sendProp = *(*match->sendProps)[leaf];
		RecvProxyInput data;
		ReadValue(reader, sendProp, data.m_Value, text);
		if (reader.IsOverflowed())
			return false;
		const RecvLeaf* recv = leaf < static_cast<int>(match->leaves.size()) ? &match->leaves[leaf] : nullptr;
		// A number that is not finite is refused where it is read: the entity or
		// event keeps the value it had, as a property never sent.
		if (!FiniteValue(data.m_Value))
		{
			const char* name = sendProp.m_pVarName ? sendProp.m_pVarName
												   : (recv && recv->prop ? recv->prop->m_pVarName : nullptr);
			DevWarning("%s: %s is not a finite number; ignored\n",
					   match->serverClass ? match->serverClass->m_pNetworkName : reader.GetDebugName(),
					   name ? name : "a property");
			continue;
		}
		if (!base || !recv || !recv->prop || !recv->prop->m_ProxyFn)
			continue;
		// Each data table on the way hands over the object its properties go into.
		char* object = static_cast<char*>(base);
		for (const RecvProp* table : recv->tables)
		{
			void* inner = nullptr;
			if (table->m_DataTableProxyFn)
				table->m_DataTableProxyFn(table, &inner, object + table->m_Offset, index);
			object = static_cast<char*>(inner);
			if (!object)
				break;
		}
		if (!object)
			continue;
		data.m_pRecvProp = recv->prop;
		data.m_iElement = recv->element;
		data.m_ObjectID = index;
		recv->prop->m_ProxyFn(&data, object, object + recv->prop->m_Offset + recv->element * recv->stride);
	}
	return !reader.IsOverflowed();
}

void CHostEntityUpdates::ReadPacket()
{
	if (m_packets.empty() || !m_client || !m_list)
		return;
	const std::vector<uint8_t> packet = std::move(m_packets.front());
	m_packets.erase(m_packets.begin());
	CBitBufferReader reader("entity update", packet.data(), static_cast<int32_t>(packet.size()));
	while (reader.ReadOneBit() == 1 && !reader.IsOverflowed())
	{
		const int index = static_cast<int>(reader.ReadUBitLong(kIndexBits));
		const int kind = static_cast<int>(reader.ReadUBitLong(2));
		if (reader.IsOverflowed())
			break;
		IClientNetworkable* networkable = m_list->NetworkableAtIndex(index);
		if (kind == kLeave || kind == kDelete)
		{
			if (networkable && kind == kDelete)
			{
				networkable->Release();
				m_readClass[index] = -1;
			}
			else if (networkable)
				networkable->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
			continue;
		}
		int updateType = UPDATE_KIND_CHANGED;
		if (kind == kEnter)
		{
			const int serial = static_cast<int>(reader.ReadUBitLong(kSerialBits));
			const int number = static_cast<int>(reader.ReadUBitLong(kClassBits));
			if (reader.IsOverflowed())
				break;
			const ClassMatch* match = MatchFor(number);
			if (!match)
			{
				Warning("qvhost: an entity update names class %d, which was never sent; the rest is dropped\n", number);
				break;
			}
			// The server's slot now holds another entity (or another class).
			const bool sameEntity = m_readClass[index] == number && m_readSerial[index] == serial;
			if (networkable && !sameEntity)
			{
				networkable->Release();
				networkable = nullptr;
			}
			m_readClass[index] = number;
			m_readSerial[index] = serial;
			if (!networkable && match->clientClass && match->clientClass->m_pCreateFn)
			{
				networkable = match->clientClass->m_pCreateFn(index, serial);
				updateType = UPDATE_KIND_CREATED;
			}
		}
		const int number = m_readClass[index];
		const ClassMatch* match = MatchFor(number);
		if (!match)
		{
			Warning("qvhost: an entity update changes entity %d, which the client never received; the rest is "
					"dropped\n",
					index);
			break;
		}
		if (networkable)
			networkable->PreDataUpdate(static_cast<DataUpdateKind>(updateType));
		if (!ReadProperties(reader, index, match, networkable ? networkable->GetDataTableBasePtr() : nullptr))
		{
			Warning("qvhost: an entity update of entity %d is malformed; the rest is dropped\n", index);
			if (networkable)
				m_pending.push_back(Pending{index, updateType, kind == kEnter});
			break;
		}
		if (networkable)
			m_pending.push_back(Pending{index, updateType, kind == kEnter});
	}
}

void CHostEntityUpdates::ApplyPostDataUpdates()
{
	// The list is taken whole (a hook could read another packet); its storage comes back for the
	// next packet.
	std::vector<Pending> pending;
	pending.swap(m_pending);
	for (const Pending& p : pending)
	{
		IClientNetworkable* networkable = m_list ? m_list->NetworkableAtIndex(p.index) : nullptr;
		if (!networkable)
			continue;
		networkable->PostDataUpdate(static_cast<DataUpdateKind>(p.updateType));
		if (p.entering)
			networkable->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	}
	if (m_pending.empty())
	{
		pending.clear();
		m_pending.swap(pending);
	}
}

// --- temporary entities ----------------------------------------------------------------------------
// Each event is its own list of properties as an entity record has them.

namespace
{
constexpr int kMaxTempEntityBytes = 1024;
// A client that never runs a frame would keep them all.
constexpr size_t kMaxQueuedTempEntities = 4096;
} // namespace

void CHostEntityUpdates::BeginTempEntity(const ServerClass* serverClass,
										 const std::vector<std::string>* leafPaths,
										 const std::vector<const SendProp*>* leafProps, float fireTime)
{
	m_tempEntityClass = ClassNumber(serverClass, leafPaths, leafProps);
	if (m_tempEntityClass < 0)
		return;
	m_tempEntityBuffer.assign(kMaxTempEntityBytes, 0);
	m_tempEntityWriter.StartWriting(m_tempEntityBuffer.data(), kMaxTempEntityBytes);
	m_tempEntities.push_back(QueuedTempEntity{m_tempEntityClass, fireTime, {}});
}

void CHostEntityUpdates::TempEntityProperty(int leaf, const SendProp& prop, const uint32_t* words,
											const std::string& text)
{
	if (m_tempEntityClass < 0 || leaf < 0 || leaf >= (1 << kLeafBits))
		return;
	m_tempEntityWriter.WriteOneBit(1);
	m_tempEntityWriter.WriteUBitLong(static_cast<uint32_t>(leaf), kLeafBits);
	WriteValue(m_tempEntityWriter, prop, words, text);
}

void CHostEntityUpdates::EndTempEntity()
{
	if (m_tempEntityClass < 0)
		return;
	m_tempEntityClass = -1;
	m_tempEntityWriter.WriteOneBit(0);
	if (m_tempEntityWriter.IsOverflowed())
	{
		Warning("qvhost: a temporary entity overflowed %d bytes and was dropped\n", kMaxTempEntityBytes);
		m_tempEntities.pop_back();
		return;
	}
	m_lastTempEntity.assign(m_tempEntityBuffer.begin(),
							m_tempEntityBuffer.begin() + m_tempEntityWriter.GetNumBytesWritten());
	m_tempEntities.back().bytes = m_lastTempEntity;
	if (m_tempEntities.size() > kMaxQueuedTempEntities)
		m_tempEntities.erase(m_tempEntities.begin());
}

void CHostEntityUpdates::QueueTempEntityBytes(const ServerClass* serverClass,
											  const std::vector<std::string>* leafPaths,
											  const std::vector<const SendProp*>* leafProps, float fireTime,
											  std::vector<uint8_t> bytes)
{
	const int number = ClassNumber(serverClass, leafPaths, leafProps);
	if (number < 0)
		return;
	m_tempEntities.push_back(QueuedTempEntity{number, fireTime, std::move(bytes)});
	if (m_tempEntities.size() > kMaxQueuedTempEntities)
		m_tempEntities.erase(m_tempEntities.begin());
}

void CHostEntityUpdates::ReadTempEntities(float time)
{
	if (!m_client)
		return;
	std::vector<QueuedTempEntity> due;
	for (auto it = m_tempEntities.begin(); it != m_tempEntities.end();)
	{
		if (it->fireTime <= time)
		{
			due.push_back(std::move(*it));
			it = m_tempEntities.erase(it);
		}
		else
			++it;
	}
	for (const QueuedTempEntity& event : due)
	{
		const ClassMatch* match = MatchFor(event.classNumber);
		if (!match || !match->clientClass)
			continue;
		const char* name = match->serverClass ? match->serverClass->m_pNetworkName : "?";
		// A kind the client does not model is not played as its base kind.
		if (!match->clientClass->m_pNetworkName || strcmp(match->clientClass->m_pNetworkName, name) != 0)
		{
			const std::string note = std::string("the client's class for ") + name;
			if (std::find(m_unmodelled.begin(), m_unmodelled.end(), note) == m_unmodelled.end())
				m_unmodelled.push_back(note);
			continue;
		}
		IClientNetworkable* networkable = nullptr;
		if (match->clientClass->m_pCreateEventFn)
			networkable = match->clientClass->m_pCreateEventFn();
		else if (match->clientClass->m_pCreateFn)
			networkable = match->clientClass->m_pCreateFn(-1, 0);
		if (!networkable)
			continue;
		networkable->PreDataUpdate(UPDATE_KIND_CREATED);
		CBitBufferReader reader("temp entity", event.bytes.data(), static_cast<int32_t>(event.bytes.size()));
		if (!ReadProperties(reader, -1, match, networkable->GetDataTableBasePtr()))
		{
			Warning("qvhost: a temporary entity of %s is malformed and was dropped\n", name);
			continue;
		}
		networkable->PostDataUpdate(UPDATE_KIND_CREATED);
	}
}
