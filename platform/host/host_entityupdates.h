#pragma once
// Client 1's entity updates, as the engine would carry them. While the host
// walks the client's snapshot it encodes every changed property with its
// declared bits into one bit buffer; in the client's next frame it decodes
// that buffer through the client library's receive tables, matched once per
// class by table and property names, and runs the client's update hooks:
// create through the client class, PreDataUpdate, the copy, PostDataUpdate;
// NotifyShouldTransmit when transmission stops or starts; Release when the
// server's slot changes serial or its entity is deleted.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"

class CBitBufferReader;
class ClientClass;
class IClientEntityList;
class IBaseClientDLL;
class SendProp;
class ServerClass;
struct RecvProp;
struct PropValue;

// The property encoder: one value (three words as a proxy answered it, the text
// of a string) with the property's declared bits and flags, and back.
void EncodePropertyValue(CBitBufferWriter& out, const SendProp& prop, const uint32_t* words, const std::string& text);
void DecodePropertyValue(CBitBufferReader& in, const SendProp& prop, PropValue& value, std::string& text);

class CHostEntityUpdates
{
public:
	CHostEntityUpdates();
	~CHostEntityUpdates();
	CHostEntityUpdates(const CHostEntityUpdates&) = delete;
	CHostEntityUpdates& operator=(const CHostEntityUpdates&) = delete;

	// --- the server's side, called while client 1's snapshot is walked ---
	// leafPaths names the class's leaves as the wire names them ("m_Collision.m_vecMins").
	void EnterEntity(int index, int serial, const ServerClass* serverClass,
					 const std::vector<std::string>* leafPaths, const std::vector<const SendProp*>* leafProps);
	void ChangedProperty(int index, int leaf, const SendProp& prop, const uint32_t* words, const std::string& text);
	void LeaveEntity(int index, bool deleted);
	// Ends the packet being written; it waits for the client's next frame.
	void EndPacket();
	bool HasPacket() const { return !m_packets.empty(); }
	// The last packet written (kept after it was read), and one to read next in its place.
	const std::vector<uint8_t>& LastPacket() const { return m_lastPacket; }
	void QueuePacket(std::vector<uint8_t> bytes) { m_packets.push_back(std::move(bytes)); }

	// A temporary entity client 1 receives, due at fireTime on the server's clock:
	// Begin, each sent property, End. A full queue drops the oldest.
	void BeginTempEntity(const ServerClass* serverClass, const std::vector<std::string>* leafPaths,
						 const std::vector<const SendProp*>* leafProps, float fireTime);
	void TempEntityProperty(int leaf, const SendProp& prop, const uint32_t* words, const std::string& text);
	void EndTempEntity();
	size_t QueuedTempEntities() const { return m_tempEntities.size(); }
	// An event as it came off the wire: its properties' bits as TempEntityProperty writes them.
	void QueueTempEntityBytes(const ServerClass* serverClass, const std::vector<std::string>* leafPaths,
							  const std::vector<const SendProp*>* leafProps, float fireTime,
							  std::vector<uint8_t> bytes);
	// The bytes of the last event written.
	const std::vector<uint8_t>& LastTempEntityBytes() const { return m_lastTempEntity; }

	// --- the client's side ---
	void Attach(IBaseClientDLL* client, IClientEntityList* list);
	void Detach();
	// Decodes the oldest waiting packet, creating and updating client entities and
	// calling PreDataUpdate and the copy; the PostDataUpdate calls wait for ApplyPostDataUpdates.
	void ReadPacket();
	void ApplyPostDataUpdates();
	// Hands each temporary entity due by the time (the packet's, on the server's clock) to the client as the
	// engine would:
	// the kind's shared instance from its create-event operation (or, for a base kind,
	// a new object from its create operation), PreDataUpdate, the fields, PostDataUpdate.
	void ReadTempEntities(float time);
	// A level's end: the classes' matches stay, the packets go.
	void Clear();

	int PacketBits() const { return m_lastPacketBits; }
	// What the client does not model yet and its updates skip, each said once a run:
	// "the client's class for CNAME", "N properties of CNAME without a match in TABLE (...)".
	const std::vector<std::string>& Unmodelled() const { return m_unmodelled; }

private:
	struct ClassMatch;
	struct Pending;
	// Asked for every record read: a match already made answers inline.
	const ClassMatch* MatchFor(int classNumber)
	{
		if (classNumber >= 0 && static_cast<size_t>(classNumber) < m_classes.size() &&
			static_cast<size_t>(classNumber) < m_matches.size() && m_matches[static_cast<size_t>(classNumber)])
			return m_matches[static_cast<size_t>(classNumber)].get();
		return MakeMatch(classNumber);
	}
	const ClassMatch* MakeMatch(int classNumber);
	int ClassNumber(const ServerClass* serverClass, const std::vector<std::string>* leafPaths,
					const std::vector<const SendProp*>* leafProps);
	bool ReadProperties(class CBitBufferReader& reader, int index, const ClassMatch* match, void* base);
	void StartRecord(int index, int kind);

	// Writing.
	std::vector<uint8_t> m_buffer;
	CBitBufferWriter m_writer;
	bool m_writing = false;
	int m_currentIndex = -1;
	std::vector<std::vector<uint8_t>> m_packets;
	std::vector<uint8_t> m_lastPacket;
	std::vector<const ServerClass*> m_classes;
	std::map<const ServerClass*, int> m_classNumbers;
	struct ClassLeaves
	{
		const std::vector<std::string>* paths;
		const std::vector<const SendProp*>* props;
	};
	std::vector<ClassLeaves> m_classLeaves;
	std::vector<std::string> m_unmodelled;
	std::vector<int> m_entityClass; // the class number of what each slot holds, -1 none
	std::vector<int> m_readClass;   // the same as the client last read it
	std::vector<int> m_readSerial;

	struct QueuedTempEntity
	{
		int classNumber;
		float fireTime;
		std::vector<uint8_t> bytes;
	};
	std::vector<QueuedTempEntity> m_tempEntities;
	std::vector<uint8_t> m_tempEntityBuffer;
	CBitBufferWriter m_tempEntityWriter;
	int m_tempEntityClass = -1; // the class of the one being written; -1 none
	std::vector<uint8_t> m_lastTempEntity;

	// Reading.
	IBaseClientDLL* m_client = nullptr;
	IClientEntityList* m_list = nullptr;
	std::vector<std::unique_ptr<ClassMatch>> m_matches; // by class number, made on first use
	std::vector<Pending> m_pending;
	int m_lastPacketBits = 0;
};
