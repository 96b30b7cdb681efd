// The user-message registry, the writers, and what reaches the engine.
#include "server/entry/usermessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/vector.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
class UserMessagesTest : public ClientsLevelTest
{
};

// Runs fn and returns the text of the fatal error it raised, or an empty string when there was
// none. Searching that empty string finds nothing, so a missing error fails the caller's check.
template <class Fn> std::string FatalOf(Fn fn)
{
	try
	{
		fn();
	}
	catch (const qv::FatalError& error)
	{
		return error.what();
	}
	return "";
}
} // namespace

TEST(UserMessageTable, TheTwentyFiveMessagesInTheirWireOrder)
{
	// A row's position is the index the message travels under, so reordering rows means changing
	// the wire format. A size of -1 marks a message without a fixed length and 0 one without any
	// content.
	struct Row
	{
		const char* name;
		int size;
	} rows[] = {{"Geiger", 1},
				{"Train", 1},
				{"HudText", -1},
				{"SayText", -1},
				{"TextMsg", -1},
				{"HudMsg", -1},
				{"ResetHUD", 1},
				{"GameTitle", 0},
				{"ItemPickup", -1},
				{"ShowMenu", -1},
				{"Shake", 13},
				{"Fade", 10},
				{"PANEXMenu", -1},
				{"Battery", 2},
				{"Damage", 18},
				{"VoiceMask", 9},
				{"RequestState", 0},
				{"CloseCaption", 6},
				{"HintText", -1},
				{"SquadMemberDied", 0},
				{"AmmoDenied", 2},
				{"CreditsMsg", 1},
				{"QVAddItemData", -1},
				{"QVRemoveItemData", -1},
				{"QVReplaceItemData", -1}};
	ASSERT_EQ(usermessages->Count(), 25);
	IServerGameLibrary* server = ClientsTestHost().Server();
	for (int i = 0; i < 25; ++i)
	{
		EXPECT_STREQ(usermessages->GetUserMessageName(i), rows[i].name);
		EXPECT_EQ(usermessages->GetUserMessageSize(i), rows[i].size) << rows[i].name;
		// Deliberately short: eight bytes hold seven characters and the terminator. "HudText" just
		// fits, while "ItemPickup" comes back as "ItemPic".
		char name[8];
		// No row has size 99, so a call that left the size unset would be noticed.
		int size = 99;
		ASSERT_TRUE(server->GetUserMessageInfo(i, name, sizeof(name), size));
		EXPECT_EQ(std::string(name), std::string(rows[i].name).substr(0, 7)) << "cut to the buffer";
		EXPECT_EQ(size, rows[i].size);
	}
	// The last and the first name, each in a different letter case, so both ends of the table are
	// looked up.
	EXPECT_EQ(usermessages->LookupUserMessage("qvreplaceitemdata"), 24);
	EXPECT_EQ(usermessages->LookupUserMessage("GEIGER"), 0);
	EXPECT_EQ(usermessages->LookupUserMessage("Nope"), -1);

	// Out of range: the engine's question answers false, the registry's is fatal.
	int size = 0;
	char name[32];
	// One below the range, the first index past its end, and one far beyond it.
	for (int bad : {-1, 25, 1000})
	{
		EXPECT_FALSE(server->GetUserMessageInfo(bad, name, sizeof(name), size));
		EXPECT_NE(FatalOf([&] { usermessages->GetUserMessageSize(bad); })
					  .find("CUserMessages::GetUserMessageSize( " + std::to_string(bad) + " ) out of range!!!"),
				  std::string::npos);
		EXPECT_NE(FatalOf([&] { usermessages->GetUserMessageName(bad); }).find("out of range"), std::string::npos);
	}
	// The name differs from the registered one only in letter case and must still be refused. The
	// unchanged count below shows that nothing was added.
	EXPECT_NE(
		FatalOf([] { usermessages->Register("shake", 3); }).find("CUserMessages::Register 'shake' already registered"),
		std::string::npos);
	EXPECT_EQ(usermessages->Count(), 25);
	// An empty reader is enough, because the dispatch call fails before it reads anything.
	CBitBufferReader nothing(nullptr, 0);
	EXPECT_NE(FatalOf([&] { usermessages->HookMessage("Shake", nullptr); }).find("called from server code"),
			  std::string::npos);
	EXPECT_NE(FatalOf([&] { usermessages->DispatchUserMessage(0, nothing); }).find("called from server code"),
			  std::string::npos);
}

TEST_F(UserMessagesTest, WritersFillTheOpenMessageAndMisuseIsFatal)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CSingleUserRecipientFilter filter(player);
	UserMessageBegin(filter, "Shake");
	// One byte and three four-byte floats make the 13 bytes declared for this message.
	WRITE_BYTE(1);
	WriteFloat(2.5f);
	WriteFloat(10.0f);
	WriteFloat(0.5f);
	MessageEnd();
	UserMessageBegin(filter, "fade"); // any letter case
	// Three 16-bit values, one char and three bytes add up to the declared 10.
	WRITE_SHORT(-2);
	WRITE_WORD(0xFFFF);
	WRITE_SHORT(1);
	WRITE_CHAR(-1);
	WRITE_BYTE(2);
	WRITE_BYTE(3);
	WRITE_BYTE(4);
	MessageEnd();
	ASSERT_EQ(Clients().Messages().size(), 2u);
	EXPECT_EQ(Clients().Messages()[0].name, "Shake");
	EXPECT_EQ(Clients().Messages()[0].bytes.size(), 13u) << "a fixed-size message writes its declared bytes";
	EXPECT_FALSE(Clients().Messages()[0].reliable);
	// Begun as "fade" but recorded under its registered spelling, because the message is sent by
	// index.
	EXPECT_EQ(Clients().Messages()[1].name, "Fade");
	EXPECT_EQ(Clients().Messages()[1].bytes.size(), 10u);
	CBitBufferReader fade(Clients().Messages()[1].bytes.data(), 10);
	// A negative short and a word with all bits set show that one keeps its sign and the other is
	// read as unsigned.
	EXPECT_EQ(fade.ReadShort(), -2);
	EXPECT_EQ(fade.ReadWord(), 0xFFFF);

	// The other writers, as the engine's buffer reads them back.
	UserMessageBegin(filter, "HudText");
	// This message has no fixed size, so it can carry one field of each remaining kind.
	WriteLong(-123456);
	WriteAngle(90.0f);
	WriteCoord(-2.5f);
	WriteVec3Coord(Vector(1, 0, -3));
	WriteAngles(QAngle(10, 20, 0));
	WriteString("hello");
	WriteEntity(7);
	// The widths are chosen to fit the values: 3 unsigned bits reach 7, and 4 signed bits cover -8
	// to 7.
	WriteUBitLong(5, 3);
	WriteSBitLong(-3, 4);
	WriteBool(true);
	const uint8_t raw = 0xA5;
	WriteBits(&raw, 8);
	WriteVec3Normal(Vector(0, 0, 1));
	MessageEnd();
	const std::vector<uint8_t>& bytes = Clients().Messages().back().bytes;
	CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
	// The stream carries no field markers, so the reads must repeat the order and bit widths of
	// the writes exactly. One wrong width would shift everything after it.
	EXPECT_EQ(reader.ReadLong(), -123456);
	EXPECT_FLOAT_EQ(reader.ReadBitAngle(8), 90.0f);
	EXPECT_FLOAT_EQ(reader.ReadBitCoord(), -2.5f);
	Vector v;
	reader.ReadBitVec3Coord(v);
	EXPECT_EQ(v, Vector(1, 0, -3));
	QAngle a;
	reader.ReadBitAngles(a);
	EXPECT_EQ(a, QAngle(10, 20, 0));
	char text[16];
	reader.ReadString(text, sizeof(text));
	EXPECT_STREQ(text, "hello");
	EXPECT_EQ(reader.ReadShort(), 7);
	EXPECT_EQ(reader.ReadUBitLong(3), 5u);
	EXPECT_EQ(reader.ReadSBitLong(4), -3);
	EXPECT_EQ(reader.ReadOneBit(), 1);
	// The raw byte was written as a block of 8 bits and is read back as an 8-bit number, which
	// must give the same value.
	EXPECT_EQ(reader.ReadUBitLong(8), 0xA5u);
	reader.ReadBitVec3Normal(v);
	// A normal is stored with limited precision, so it is compared with a tolerance.
	EXPECT_NEAR(v.z, 1.0f, 1e-3f);
	// Confirms that the reads did not run past the bytes that were sent.
	EXPECT_FALSE(reader.IsOverflowed());

	struct Misuse
	{
		const char* expected;
		// The lambdas capture nothing, so they convert to plain function pointers. They run after
		// the last MessageEnd, when no buffer is open.
		void (*write)();
	} misuses[] = {
		{"WRITE_BYTE called with no active message", [] { WRITE_BYTE(1); }},
		{"WRITE_CHAR called with no active message", [] { WRITE_CHAR(1); }},
		{"WRITE_SHORT called with no active message", [] { WRITE_SHORT(1); }},
		{"WRITE_WORD called with no active message", [] { WRITE_WORD(1); }},
		{"WriteLong called with no active message", [] { WriteLong(1); }},
		{"WriteFloat called with no active message", [] { WriteFloat(1); }},
		{"WriteAngle called with no active message", [] { WriteAngle(1); }},
		{"WriteCoord called with no active message", [] { WriteCoord(1); }},
		{"WriteVec3Coord called with no active message", [] { WriteVec3Coord(Vector()); }},
		{"WriteVec3Normal called with no active message", [] { WriteVec3Normal(Vector()); }},
		{"WriteAngles called with no active message", [] { WriteAngles(QAngle()); }},
		{"WriteString called with no active message", [] { WriteString("x"); }},
		{"WriteEntity called with no active message", [] { WriteEntity(1); }},
		{"WriteUBitLong called with no active message", [] { WriteUBitLong(1, 2); }},
		{"WriteSBitLong called with no active message", [] { WriteSBitLong(1, 2); }},
		{"WriteBits called with no active message", [] { WriteBits("x", 8); }},
		{"WriteBool called with no active message", [] { WriteBool(true); }},
	};
	for (const Misuse& m : misuses)
		EXPECT_NE(FatalOf(m.write).find(m.expected), std::string::npos) << m.expected;
	// The name is refused before the engine opens a message, so the count below still covers only
	// Shake, Fade and HudText.
	EXPECT_NE(FatalOf([&] { UserMessageBegin(filter, "NoSuchMessage"); })
				  .find("UserMessageBegin:  Unregistered message 'NoSuchMessage'"),
			  std::string::npos);
	EXPECT_EQ(Clients().Messages().size(), 3u) << "nothing more was sent";
}

TEST_F(UserMessagesTest, EntityMessagesNameTheirEntity)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// No recipient filter is involved here. The message is recorded under the entity's index,
	// which is 1 for the player in slot 1, and true overrides the unreliable default.
	EntityMessageBegin(player, true);
	WRITE_BYTE(9);
	MessageEnd();
	ASSERT_EQ(Clients().Messages().size(), 1u);
	EXPECT_EQ(Clients().Messages()[0].name, "entity 1");
	EXPECT_TRUE(Clients().Messages()[0].reliable);
	// The content is just the byte written; the entity's index is not part of it.
	EXPECT_EQ(Clients().Messages()[0].bytes, std::vector<uint8_t>{9});
}
