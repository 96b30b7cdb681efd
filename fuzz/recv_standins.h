#pragma once
// For the fuzz targets that feed the client's receive tables: server classes
// stood in for by tables with the same leaves as the client's, each property
// sent at one of the widths the encoder knows (whole, quantised, coordinates,
// plain floats), in turn.
#include <string>
#include <vector>

#include "platform/engine/dt_recv.h"
#include "platform/engine/dt_send.h"

struct RecvStandInClass
{
	explicit RecvStandInClass(const char* name) : serverClass(name, nullptr) {}
	ServerClass serverClass;
	std::vector<std::string> paths;
	std::vector<SendProp> storage;
	std::vector<const SendProp*> props; // filled from storage once it is complete
};

// The client's leaves, named the way the host's walk names the server's.
inline void CollectRecvStandIns(const RecvTable* table, const std::string& prefix, RecvStandInClass& out, int depth)
{
	for (int i = 0; table && depth < 8 && i < table->m_nProps; ++i)
	{
		const RecvProp& prop = table->m_pProps[i];
		const std::string name = prop.m_pVarName;
		if (prop.m_RecvType == DPT_DataTable)
		{
			CollectRecvStandIns(prop.m_pDataTable, name == "baseclass" ? prefix : prefix + name + ".", out, depth + 1);
			continue;
		}
		SendProp send;
		send.m_Type = prop.m_RecvType;
		send.m_pVarName = prop.m_pVarName;
		switch (out.storage.size() % 4)
		{
		case 0:
			send.m_nBits = 32;
			send.m_Flags = PROPF_NOSCALE;
			break;
		case 1:
			send.m_nBits = 8;
			send.m_Flags = PROPF_UNSIGNED;
			send.m_fHighValue = 256.0f;
			send.m_fHighLowMul = 255.0f / 256.0f;
			break;
		case 2:
			send.m_nBits = 11;
			send.m_Flags = PROPF_COORD;
			break;
		default:
			send.m_nBits = 21;
			break;
		}
		out.paths.push_back(prefix + name);
		out.storage.push_back(send);
	}
}

inline void FinishRecvStandIn(RecvStandInClass& out)
{
	out.props.clear();
	for (SendProp& p : out.storage)
		out.props.push_back(&p);
}
