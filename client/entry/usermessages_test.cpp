/*
 * Checks a registry of user messages from registration through lookup to dispatch. The fixture
 * gives each test a new registry already filled with the shared messages, and base marks where the
 * test's own indices begin. Hooks decode a payload built by Payload and append what they read to
 * g_read, so a test can compare which hooks ran, in what order and with which bytes. Dropped
 * messages are checked through the captured log, and fatal errors through the exception they
 * raise.
 */
#include "client/entry/usermessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The hooks' shared record of what they read, in the order they ran. SetUp empties it, or one
// test's entries would show up in the next.
std::vector<std::string> g_read;

void ReadByteAndString(CBitBufferReader& message)
{
	int first = message.ReadByte();
	char text[32];
	message.ReadString(text, sizeof(text));
	g_read.push_back(std::to_string(first) + ":" + text);
}

void ReadShort(CBitBufferReader& message) { g_read.push_back("short " + std::to_string(message.ReadShort())); }

// A registry of its own, so each test starts from the shared list alone.
class UserMessages : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_read.clear();
		// The tests that compare developer messages need this level while they dispatch; TearDown
		// puts it back to 0 for tests elsewhere in the process.
		SetDeveloperLevel(1);
	}
	void TearDown() override { SetDeveloperLevel(0); }

	CUserMessages registry;
	// Members are initialised in the order they are declared, so this must stay below registry. It
	// equals the count of shared messages, which is also the index the first message registered by
	// a test receives.
	int base = registry.Count();
};

// Builds one byte followed by a terminated string. Payload(2, "text") gives 6 bytes: the byte,
// four letters and the terminator. The text and its terminator have 63 bytes of the buffer to fit
// in.
std::vector<uint8_t> Payload(int byte, const char* text)
{
	std::vector<uint8_t> data(64);
	CBitBufferWriter writer(data.data(), static_cast<int32_t>(data.size()));
	writer.WriteByte(byte);
	writer.WriteString(text);
	// Cuts off the unused tail, so a reader over the result ends where the message ends.
	data.resize(static_cast<size_t>(writer.GetNumBytesWritten()));
	return data;
}
} // namespace

TEST_F(UserMessages, TheSharedListComesFirst)
{
	// The checks below use fixed indices into the shared list, so a wrong count ends the test
	// here.
	ASSERT_EQ(base, 25);
	EXPECT_STREQ(registry.GetMessageName(0), "Geiger");
	EXPECT_EQ(registry.GetUserMessageSize(0), 1);
	EXPECT_EQ(registry.FindMessageIndex("Shake"), 10);
	EXPECT_EQ(registry.GetUserMessageSize(10), 13);
	EXPECT_STREQ(registry.GetMessageName(24), "QVReplaceItemData");
	EXPECT_EQ(registry.GetUserMessageSize(24), -1);
	EXPECT_EQ(usermessages->Count(), 25) << "a registry made later fills itself, not the library's";

	// The name in lower case hooks the message registered as "HudText".
	registry.HookMessage("hudtext", ReadByteAndString);
	std::vector<uint8_t> data = Payload(2, "text");
	CBitBufferReader reader(data.data(), static_cast<int32_t>(data.size()));
	EXPECT_TRUE(registry.DispatchUserMessage(registry.FindMessageIndex("HudText"), reader));
	EXPECT_EQ(g_read, (std::vector<std::string>{"2:text"}));

	qv::LogCapture log;
	// 25 is one past the last index, 24. The "max" in the text is the count, not the highest valid
	// index.
	EXPECT_FALSE(registry.DispatchUserMessage(25, reader));
	EXPECT_EQ(log.Text(), "CUserMessages::DispatchUserMessage:  Bogus msg type 25 (max == 25)\n");
}

TEST_F(UserMessages, RegistrationIndicesSizesAndNames)
{
	EXPECT_EQ(registry.Register("TestVariable", -1), base);
	EXPECT_EQ(registry.Register("TestEmpty", 0), base + 1);
	EXPECT_EQ(registry.Register("TestFixed", 13), base + 2);
	EXPECT_EQ(registry.Count(), base + 3);

	EXPECT_EQ(registry.FindMessageIndex("testfixed"), base + 2) << "names match in any letter case";
	EXPECT_EQ(registry.FindMessageIndex("NoSuchMessage"), -1);
	EXPECT_EQ(registry.FindMessageIndex(nullptr), -1);
	EXPECT_EQ(registry.GetUserMessageSize(base), -1);
	EXPECT_EQ(registry.GetUserMessageSize(base + 2), 13);
	EXPECT_STREQ(registry.GetMessageName(base + 1), "TestEmpty");
	EXPECT_TRUE(registry.IsValidMessageIndex(base + 2));
	EXPECT_FALSE(registry.IsValidMessageIndex(base + 3));
	EXPECT_FALSE(registry.IsValidMessageIndex(-1));
}

TEST_F(UserMessages, FaultsAreFatalAndNameTheMessage)
{
	// The first case registers this name again in capitals, so the clash must be found without
	// regard to letter case.
	registry.Register("TestDuplicate", 1);
	// The lambdas run in the loop, but the expected texts are built with the array. Both see the
	// same Count() because none of these calls manages to add a message.
	struct Case
	{
		std::function<void()> call;
		std::string text;
	} cases[] = {
		// The name is in the report, in quotes.
		{[&] { registry.Register("TESTDUPLICATE", 2); },
		 "CUserMessages::Register 'TESTDUPLICATE' already registered\n"},
		{[&] { registry.GetUserMessageSize(registry.Count()); },
		 "CUserMessages::GetUserMessageSize( " + std::to_string(registry.Count()) + " ) out of range!!!\n"},
		{[&] { registry.GetUserMessageSize(-1); }, "CUserMessages::GetUserMessageSize( -1 ) out of range!!!\n"},
		{[&] { registry.GetMessageName(-3); }, "CUserMessages::GetMessageName( -3 ) out of range!!!\n"},
	};
	for (const Case& c : cases)
	{
		const std::string& expected = c.text;
		try
		{
			c.call();
			// Reached only if the call returned instead of throwing.
			ADD_FAILURE() << "not fatal: " << expected;
		}
		catch (const qv::FatalError& error)
		{
			EXPECT_EQ(std::string(error.what()), expected);
		}
	}
	// Only TestDuplicate was added: the refused second registration must leave no entry behind.
	EXPECT_EQ(registry.Count(), base + 1);
}

TEST_F(UserMessages, EveryHookReadsTheMessageFromItsStart)
{
	int index = registry.Register("TestText", -1);
	registry.HookMessage("testtext", ReadByteAndString);
	registry.HookMessage("TESTTEXT", ReadByteAndString); // the same hook twice runs twice
	registry.HookMessage("TestText", ReadShort);

	// The bytes are 07, 68, 65 and so on, so the last hook reads 7 + 104 * 256 = 26631. It could
	// not if it went on from where the string hooks stopped.
	std::vector<uint8_t> data = Payload(7, "hello");
	CBitBufferReader reader(data.data(), static_cast<int32_t>(data.size()));
	EXPECT_TRUE(registry.DispatchUserMessage(index, reader));
	// The short is the first two bytes: 7 and 'h'.
	EXPECT_EQ(g_read, (std::vector<std::string>{"7:hello", "7:hello", "short " + std::to_string(7 | ('h' << 8))}));
	EXPECT_EQ(reader.GetNumBitsRead(), 0) << "the engine's reader is not moved";
}

TEST_F(UserMessages, BadIndicesAndUnhookedMessagesAreDroppedWithADeveloperMessage)
{
	int unhooked = registry.Register("TestUnhooked", 0);
	// The unhooked message took the last index, so count is the first index past the end.
	int count = registry.Count();
	std::vector<uint8_t> data = Payload(1, "x");
	CBitBufferReader reader(data.data(), static_cast<int32_t>(data.size()));
	qv::LogCapture log;
	EXPECT_FALSE(registry.DispatchUserMessage(count, reader));
	EXPECT_EQ(log.Text(), "CUserMessages::DispatchUserMessage:  Bogus msg type " + std::to_string(count) +
							  " (max == " + std::to_string(count) + ")\n");
	// The log keeps growing, so it is emptied before each call whose exact text is compared.
	log.Clear();
	EXPECT_FALSE(registry.DispatchUserMessage(-1, reader));
	EXPECT_TRUE(log.Contains("Bogus msg type -1"));
	log.Clear();
	EXPECT_FALSE(registry.DispatchUserMessage(unhooked, reader));
	EXPECT_EQ(log.Text(), "CUserMessages::DispatchUserMessage:  missing client hook for TestUnhooked\n");
	log.Clear();
	registry.HookMessage("NoSuchMessage", ReadShort);
	EXPECT_EQ(log.Text(), "CUserMessages::HookMessage:  no such message NoSuchMessage\n");
	EXPECT_TRUE(g_read.empty());
}
