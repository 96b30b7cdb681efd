// The office characters through server.so and client.so: the two libraries
// agree on their network tables field for field, and the guard sample runs as
// a person watches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/dt_recv.h"
#include "platform/engine/dt_send.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A table's own fields (its base class left out) as "name kind", and its base's table name.
struct OwnFields
{
	std::string base;
	std::vector<std::string> fields;
};

SendPropType KindOf(const SendProp* prop) { return prop->m_Type; }
SendPropType KindOf(const RecvProp* prop) { return prop->m_RecvType; }

// Send and receive tables alike.
template <class Table> OwnFields Own(const Table* table)
{
	OwnFields own;
	for (int i = 0; i < table->GetNumProps(); ++i)
	{
		const auto* prop = table->GetProp(i);
		if (strcmp(prop->GetName(), "baseclass") == 0)
			own.base = prop->GetDataTable() ? prop->GetDataTable()->GetName() : "";
		else
			own.fields.push_back(std::string(prop->GetName()) + " " + std::to_string(KindOf(prop)));
	}
	return own;
}

const SendProp* FindSendProp(const SendTable* table, const char* name)
{
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (strcmp(table->GetProp(i)->m_pVarName, name) == 0)
			return table->GetProp(i);
	return nullptr;
}

HostOptions SampleOptions()
{
	HostOptions options;
	options.binDir = qv::OwnBinDir();
	options.gameDir = qv::SourceDir() + "/game";
	return options;
}
} // namespace

TEST(OfficeCharacterTables, ServerAndClientAgreeFieldForField)
{
	CQvHost host;
	qv::LogCapture quiet;
	ASSERT_TRUE(host.Load(SampleOptions())) << host.LastError();
	ASSERT_NE(host.Client(), nullptr);
	for (const char* network : {"QVNpc", "QVGuard"})
	{
		SCOPED_TRACE(network);
		const ServerClass* server = nullptr;
		for (const ServerClass* c = host.Server()->GetAllServerClasses(); c && !server; c = c->m_pNext)
			if (strcmp(c->m_pNetworkName, network) == 0)
				server = c;
		const ClientClass* client = nullptr;
		for (const ClientClass* c = host.Client()->GetAllClasses(); c && !client; c = c->m_pNext)
			if (strcmp(c->m_pNetworkName, network) == 0)
				client = c;
		ASSERT_NE(server, nullptr);
		ASSERT_NE(client, nullptr);
		EXPECT_STREQ(server->m_pTable->GetName(), client->m_pRecvTable->GetName());
		const OwnFields sent = Own(server->m_pTable);
		const OwnFields received = Own(client->m_pRecvTable);
		EXPECT_EQ(sent.fields, received.fields);
		// The client holds each text in 255 bytes, as the server does.
		for (int i = 0; i < client->m_pRecvTable->GetNumProps(); ++i)
		{
			const RecvProp* prop = client->m_pRecvTable->GetProp(i);
			if (prop->m_RecvType == DPT_String)
			{
				EXPECT_EQ(prop->m_StringBufferSize, 255) << prop->m_pVarName;
			}
		}
		// The client's character stands on its animated entity until it has a flexing one.
		if (strcmp(network, "QVGuard") == 0)
		{
			EXPECT_EQ(sent.base, received.base);
		}
	}

	// The wire forms: two texts, whole unscaled floats, one bit a flag.
	const ServerClass* guard = nullptr;
	for (const ServerClass* c = host.Server()->GetAllServerClasses(); c; c = c->m_pNext)
		if (strcmp(c->m_pNetworkName, "QVGuard") == 0)
			guard = c;
	ASSERT_NE(guard, nullptr);
	const SendTable* table = guard->m_pTable;
	EXPECT_EQ(FindSendProp(table, "m_bSeesPlayer")->m_nBits, 1);
	EXPECT_EQ(FindSendProp(table, "m_bIgnoringPlayer")->m_nBits, 1);
	for (const char* name : {"m_flFieldOfView", "m_ViewDistance", "m_LookDirection"})
	{
		const SendProp* prop = FindSendProp(table, name);
		ASSERT_NE(prop, nullptr) << name;
		EXPECT_TRUE(prop->m_Flags & PROPF_NOSCALE) << name << " goes as its 32 bits";
	}
	const SendTable* npc = FindSendProp(table, "baseclass")->m_pDataTable;
	for (const char* name : {"m_DialogFile", "m_ProperName"})
		EXPECT_EQ(FindSendProp(npc, name)->m_Type, DPT_String) << name;
	host.Shutdown();
}

// The sample as a person runs it: her dialogue and scenes first, then the guard's catch in its order.
TEST(OfficeGuardSample, TheReceptionistSpeaksThenTheGuardCatchesThePlayer)
{
	const std::string out = qv::BinaryDir() + "/office_guard_sample.txt";
	const std::string command = "cd " + qv::SourceDir() + " && " + qv::BinaryDir() +
								"/bin/qvhost --map office_guard --ticks 1800 --input maps/office_guard.input --events "
								"--sounds +developer 2 > " +
								out + " 2>&1";
	ASSERT_EQ(system(command.c_str()), 0);
	FILE* file = fopen(out.c_str(), "r");
	ASSERT_NE(file, nullptr);
	std::vector<std::string> order;
	char line[4096];
	while (fgets(line, sizeof(line), file))
	{
		std::string text(line, strcspn(line, "\n"));
		const bool keep = (text.rfind("event QV_", 0) == 0 && text.rfind("event QV_NPCSpawned", 0) != 0) ||
						  text.rfind("output: (qv_guard,guard)", 0) == 0 ||
						  text.find("(QVGuardSign.Exclamation)") != std::string::npos;
		// Each line once: the client asks for a scene again when it redraws, the guard's output
		// repeats at every look while the player is in view.
		if (keep && std::find(order.begin(), order.end(), text) == order.end())
			order.push_back(text);
	}
	fclose(file);
	for (std::string& text : order)
		if (text.rfind("sound ", 0) == 0)
			text = "sign";
	const std::string speak = "event QV_SpeakDialog speaker=Receptionist chorFile=";
	const std::vector<std::string> expected = {
		"event QV_NPCClicked dialogFile=Receptionist.txt entityInt=9",
		speak + "scenes/office/receptionist_greet.vcd",
		speak + "scenes/office/receptionist_badge.vcd",
		speak + "scenes/office/receptionist_boss.vcd",
		speak + "scenes/office/receptionist_bye.vcd",
		speak + "cancel",
		"output: (qv_guard,guard) -> (alarm,Trigger)",
		"sign",
		"event QV_PlayerFreezeState",
		"event QV_NPCClicked dialogFile=Guard.txt",
	};
	EXPECT_EQ(order, expected);
}

// A loaded game sends the receptionist's names to the client again: a click on her opens her dialogue.
TEST(OfficeGuardSample, AfterALoadAClickOnTheReceptionistStillOpensHerDialogue)
{
	const std::string out = qv::BinaryDir() + "/office_guard_load.txt";
	const std::string host = "cd " + qv::SourceDir() + " && " + qv::BinaryDir() + "/bin/qvhost --map office_guard ";
	ASSERT_EQ(system((host + "--ticks 10 --save office_guard_load > /dev/null 2>&1").c_str()), 0);
	const std::string load = "cd " + qv::SourceDir() + " && " + qv::BinaryDir() +
							 "/bin/qvhost --load office_guard_load --ticks 60 --input maps/office_guard.input --events > " +
							 out + " 2>&1";
	ASSERT_EQ(system(load.c_str()), 0);
	FILE* file = fopen(out.c_str(), "r");
	ASSERT_NE(file, nullptr);
	bool opened = false;
	char line[4096];
	while (fgets(line, sizeof(line), file))
		opened = opened || strncmp(line, "event QV_NPCClicked dialogFile=Receptionist.txt", 47) == 0;
	fclose(file);
	EXPECT_TRUE(opened);
}
