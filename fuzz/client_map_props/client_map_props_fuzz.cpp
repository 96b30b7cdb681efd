// A map's entity text as the client reads it at level start for its own props:
// every "prop_physics_multiplayer" block goes to a recording sink instead of
// becoming a prop. Text that is not entity text ends in the reader's fatal
// report, as it does on the server first; nothing is read outside the text and
// every key and value handed on fits its buffer.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/entry/c_baseentity.h"
#include "client/physics/c_props.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/saverestoredata.h"

// The server library defines this; here no networked class is listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
class CRecordingSink final : public IClientMapPropSink
{
public:
	void MapProp(IEntityMapKeys& keys) override
	{
		++props;
		char key[kMapKeyLength];
		char value[kMapKeyLength];
		for (bool more = keys.GetFirstKey(key, value); more; more = keys.GetNextKey(key, value))
		{
			QV_FUZZ_CHECK(memchr(key, 0, sizeof(key)) != nullptr);
			QV_FUZZ_CHECK(memchr(value, 0, sizeof(value)) != nullptr);
			++pairs;
		}
	}
	int props = 0;
	int pairs = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string text = qvfuzz::Text(data, size);
	CRecordingSink sink;
	try
	{
		C_PhysPropClientside::MapEntity_ParseAllEntities(text.c_str(), &sink);
	}
	catch (const qvfuzz::FatalReport&)
	{
	}
	return 0;
}
