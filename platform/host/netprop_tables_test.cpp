// The server's send tables and the client's receive tables, loaded side by side
// as the host runs them: every property one side networks, the other side
// names too, apart from the differences listed beside this test.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/dt_recv.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/library_pair_test_util.h"
#include "platform/testing/qv_testing.h"

namespace
{
constexpr int kMaxDepth = 32;

// "sent": the server sends it and no receive table takes it;
// "received": the client receives it and no send table sends it.
struct Difference
{
	std::string table;
	std::string property;
	std::string direction;
	bool operator<(const Difference& o) const
	{
		return std::tie(table, property, direction) < std::tie(o.table, o.property, o.direction);
	}
};

std::string Text(const Difference& d) { return d.table + " " + d.property + " " + d.direction; }

std::string NameOf(const char* name) { return name ? name : "(unnamed)"; }

// An array's element stands just before the array and is sent as part of it.
bool IsSentArrayElement(const SendTable& table, int i)
{
	return i + 1 < table.m_nProps && table.m_pProps[i + 1].m_Type == DPT_Array &&
		   table.m_pProps[i + 1].m_pArrayProp == &table.m_pProps[i];
}

const RecvProp* FindRecvProp(const RecvTable& table, const char* name)
{
	for (int i = 0; i < table.m_nProps; ++i)
	{
		const RecvProp& prop = table.m_pProps[i];
		if (!prop.m_bInsideArray && prop.m_pVarName && name && strcmp(prop.m_pVarName, name) == 0)
			return &prop;
	}
	return nullptr;
}

const SendProp* FindSendProp(const SendTable& table, const char* name)
{
	for (int i = 0; i < table.m_nProps; ++i)
	{
		const SendProp& prop = table.m_pProps[i];
		if (!prop.IsExcludeProp() && !IsSentArrayElement(table, i) && prop.m_pVarName && name &&
			strcmp(prop.m_pVarName, name) == 0)
			return &prop;
	}
	return nullptr;
}

// Walks a send table and the receive table of the same place side by side,
// nested tables followed by property name.
SendProp Sent(const char* name, SendPropType type = DPT_Int)
{
	SendProp prop;
	prop.m_pVarName = name;
	prop.m_Type = type;
	return prop;
}

RecvProp Received(const char* name, SendPropType type = DPT_Int)
{
	RecvProp prop;
	prop.m_pVarName = name;
	prop.m_RecvType = type;
	return prop;
}

class TableComparison
{
public:
	std::set<Difference> differences;
	std::set<const RecvTable*> reachedRecvTables;

	void Compare(const SendTable* send, const RecvTable* recv, int depth)
	{
		if (!send || !recv || depth > kMaxDepth || !m_compared.insert({send, recv}).second)
			return;
		reachedRecvTables.insert(recv);
		const std::string sendName = NameOf(send->m_pNetTableName);
		for (int i = 0; i < send->m_nProps; ++i)
		{
			const SendProp& prop = send->m_pProps[i];
			if (prop.IsExcludeProp() || IsSentArrayElement(*send, i))
				continue;
			const RecvProp* match = FindRecvProp(*recv, prop.m_pVarName);
			if (!match || !SameShape(prop, *match))
			{
				differences.insert({sendName, NameOf(prop.m_pVarName), "sent"});
				continue;
			}
			if (prop.m_Type == DPT_DataTable)
				Compare(prop.m_pDataTable, match->m_pDataTable, depth + 1);
		}
		const std::string recvName = NameOf(recv->m_pNetTableName);
		for (int i = 0; i < recv->m_nProps; ++i)
		{
			const RecvProp& prop = recv->m_pProps[i];
			if (prop.m_bInsideArray)
				continue;
			const SendProp* match = FindSendProp(*send, prop.m_pVarName);
			if (!match || !SameShape(*match, prop))
				differences.insert({recvName, NameOf(prop.m_pVarName), "received"});
		}
	}

private:
	// The same kind of value; an array's elements of the same kind and count.
	static bool SameShape(const SendProp& send, const RecvProp& recv)
	{
		if (send.m_Type != recv.m_RecvType)
			return false;
		if (send.m_Type != DPT_Array)
			return true;
		return send.m_nElements == recv.m_nElements && send.m_pArrayProp && recv.m_pArrayProp &&
			   send.m_pArrayProp->m_Type == recv.m_pArrayProp->m_RecvType;
	}

	std::set<std::pair<const SendTable*, const RecvTable*>> m_compared;
};

// Table names match whatever their case: the world's table is "DT_WORLD" on the
// server and "DT_World" on the client.
const RecvTable* FindRecvTable(const std::vector<const RecvTable*>& tables, const char* name)
{
	for (const RecvTable* table : tables)
		if (table->m_pNetTableName && name && strcasecmp(table->m_pNetTableName, name) == 0)
			return table;
	return nullptr;
}

bool IsSentTableName(const std::vector<const SendTable*>& tables, const char* name)
{
	for (const SendTable* table : tables)
		if (table->m_pNetTableName && name && strcasecmp(table->m_pNetTableName, name) == 0)
			return true;
	return false;
}

// Every difference between the server classes' tables and the client classes'.
// A class table one side lacks entirely is one difference, property "*".
std::set<Difference> DifferencesOf(const std::vector<const SendTable*>& sendTables,
								   const std::vector<const RecvTable*>& recvTables)
{
	TableComparison comparison;
	for (const SendTable* send : sendTables)
	{
		const RecvTable* recv = FindRecvTable(recvTables, send->m_pNetTableName);
		if (!recv)
			comparison.differences.insert({NameOf(send->m_pNetTableName), "*", "sent"});
		else
			comparison.Compare(send, recv, 0);
	}
	for (const RecvTable* recv : recvTables)
		if (!IsSentTableName(sendTables, recv->m_pNetTableName))
			comparison.differences.insert({NameOf(recv->m_pNetTableName), "*", "received"});
	return comparison.differences;
}

// The checked-in list: "TABLE PROPERTY DIRECTION REASON", '#' starts a comment.
std::map<Difference, std::string> ListedDifferences(const std::string& text, std::vector<std::string>& malformed)
{
	std::map<Difference, std::string> listed;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream words(line);
		Difference d;
		std::string reason;
		words >> d.table >> d.property >> d.direction;
		std::getline(words, reason);
		if (reason.find_first_not_of(" \t") == std::string::npos || (d.direction != "sent" && d.direction != "received"))
			malformed.push_back(line);
		else
			listed[d] = reason.substr(reason.find_first_not_of(" \t"));
	}
	return listed;
}

using NetworkTables = LibraryPairTest;
} // namespace

TEST_F(NetworkTables, EverySentPropertyIsReceivedAndEveryReceivedOneSentSaveTheListedDifferences)
{
	std::vector<const SendTable*> sendTables;
	for (ServerClass* s = host.Server()->GetAllServerClasses(); s; s = s->m_pNext)
		if (s->m_pTable)
			sendTables.push_back(s->m_pTable);
	std::vector<const RecvTable*> recvTables;
	for (ClientClass* c = host.Client()->GetAllClasses(); c; c = c->m_pNext)
		if (c->m_pRecvTable)
			recvTables.push_back(c->m_pRecvTable);
	ASSERT_FALSE(sendTables.empty() || recvTables.empty());
	const std::set<Difference> found = DifferencesOf(sendTables, recvTables);

	const std::string listText = qv::ReadSourceFile("platform/host/netprop_differences.txt");
	ASSERT_FALSE(listText.empty()) << "platform/host/netprop_differences.txt cannot be read";
	std::vector<std::string> malformed;
	const std::map<Difference, std::string> listed = ListedDifferences(listText, malformed);
	for (const std::string& line : malformed)
		ADD_FAILURE() << "not TABLE PROPERTY sent|received REASON: " << line;

	for (const Difference& d : found)
		EXPECT_TRUE(listed.count(d)) << "not on the list of differences: " << Text(d);
	for (const auto& entry : listed)
		EXPECT_TRUE(found.count(entry.first)) << "listed but the tables now agree: " << Text(entry.first);
}

// The walk itself, on tables of its own: a property only one side has, an
// array whose length differs, a nested table followed by name, a class table
// one side lacks, and an excluded property, which this table does not send.
TEST(NetworkTableWalk, FindsEachKindOfDifference)
{
	SendProp innerSend[] = {Sent("m_shared"), Sent("m_serverOnly")};
	SendTable innerSendTable(innerSend, 2, "DT_Inner");
	SendProp outerSend[] = {Sent("inner", DPT_DataTable), Sent("m_element"), Sent("m_list", DPT_Array),
							Sent("m_notHere"), Sent("m_float", DPT_Float)};
	outerSend[0].m_pDataTable = &innerSendTable;
	outerSend[2].m_nElements = 4;
	outerSend[2].m_pArrayProp = &outerSend[1];
	outerSend[3].m_Flags = PROPF_EXCLUDE;
	SendTable outerSendTable(outerSend, 5, "DT_Outer");
	SendTable loneSendTable(nullptr, 0, "DT_Lone");

	RecvProp innerRecv[] = {Received("m_shared"), Received("m_clientOnly")};
	RecvTable innerRecvTable(innerRecv, 2, "DT_Inner");
	RecvProp outerRecv[] = {Received("inner", DPT_DataTable), Received("m_element"), Received("m_list", DPT_Array),
							Received("m_float", DPT_Float)};
	outerRecv[0].m_pDataTable = &innerRecvTable;
	outerRecv[1].m_bInsideArray = 1;
	outerRecv[2].m_nElements = 3;
	outerRecv[2].m_pArrayProp = &outerRecv[1];
	// The world's table differs from the client's only by case.
	RecvTable outerRecvTable(outerRecv, 4, "dt_outer");
	RecvTable clientAloneTable(nullptr, 0, "DT_ClientAlone");

	std::set<std::string> texts;
	for (const Difference& d : DifferencesOf({&outerSendTable, &loneSendTable}, {&outerRecvTable, &clientAloneTable}))
		texts.insert(Text(d));
	EXPECT_EQ(texts, (std::set<std::string>{"DT_Inner m_serverOnly sent", "DT_Inner m_clientOnly received",
											"DT_Outer m_list sent", "dt_outer m_list received", "DT_Lone * sent",
											"DT_ClientAlone * received"}));
}

TEST(NetworkTableWalk, ReadsTheListAndRejectsLinesWithoutAReason)
{
	std::vector<std::string> malformed;
	const auto listed = ListedDifferences("# comment\n\nDT_A m_x sent  the reason, with words\nDT_B m_y received\n"
										  "DT_C m_z both a reason\n",
										  malformed);
	ASSERT_EQ(listed.size(), 1u);
	EXPECT_EQ(listed.begin()->second, "the reason, with words");
	EXPECT_EQ(malformed, (std::vector<std::string>{"DT_B m_y received", "DT_C m_z both a reason"}));
}
