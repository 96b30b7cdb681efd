// The host's title texts: blocks read from the titles file, bad ones skipped
// with the file and line, and the engine's own records always present.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_titles.h"
#include "platform/testing/qv_testing.h"

// The text's own line breaks give the line numbers expected in the log, so adding or removing a
// line there shifts them.
TEST(HostTitles, BlocksBecomeRecordsAndBadBlocksAreSkippedNamingFileAndLine)
{
	const std::string text = "\"OPENING\"\n"
							 "{\n"
							 "  effect 2\n"
							 "  color \"255 128 0 255\"\n"
							 "  color2 \"0 0 255 255\"\n"
							 "  x -1\n"
							 "  y 0.3\n"
							 "  fadein 0.05\n"
							 "  fadeout 1\n"
							 "  holdtime 3\n"
							 "  fxtime 0.25\n"
							 "  font Trebuchet24\n"
							 "  message \"Monday, 9:00\"\n"
							 "}\n"
							 "BAD_NUMBER\n"
							 "{\n"
							 "  x left\n"
							 "  message text\n"
							 "}\n"
							 "NO_TEXT { effect 0 }\n"
							 "BAD_COLOUR { color \"300 0 0 0\" message m }\n"
							 "__NETMESSAGE__3 { message taken }\n"
							 "GAMETITLE { message \"\" holdtime 9 }\n"
							 "HUGE_EFFECT { effect 5E30 message m }\n";
	CHostTitles titles;
	qv::LogCapture log;
	// Of the seven blocks only OPENING and GAMETITLE are kept, hence 2; each of the other five
	// leaves a message in the log.
	EXPECT_EQ(titles.Parse("scripts/title_texts.txt", text), 2);
	for (const char* expected :
		 {"scripts/title_texts.txt:17: title \"BAD_NUMBER\" skipped: bad value of \"x\"",
		  "scripts/title_texts.txt:20: title \"NO_TEXT\" skipped: no \"message\"",
		  "scripts/title_texts.txt:21: title \"BAD_COLOUR\" skipped",
		  "scripts/title_texts.txt:22: title \"__NETMESSAGE__3\" skipped",
		  "scripts/title_texts.txt:24: title \"HUGE_EFFECT\" skipped: bad value of \"effect\""})
		EXPECT_NE(log.Text().find(expected), std::string::npos) << expected << "\n" << log.Text();

	// The lower-case name finds the block written as "OPENING", so lookup ignores case.
	const client_textmessage_t* opening = titles.Find("opening");
	ASSERT_NE(opening, nullptr);
	EXPECT_EQ(opening->effect, 2);
	EXPECT_EQ(opening->g1, 128);
	EXPECT_EQ(opening->b2, 255);
	EXPECT_EQ(opening->x, -1.0f);
	EXPECT_FLOAT_EQ(opening->fxtime, 0.25f);
	EXPECT_STREQ(opening->pVGuiSchemeFontName, "Trebuchet24");
	EXPECT_STREQ(opening->pMessage, "Monday, 9:00");
	EXPECT_EQ(titles.Find("BAD_NUMBER"), nullptr);
	// GAMETITLE is one of the engine's own records, yet a block in the file may set its fields.
	EXPECT_EQ(titles.Find("GAMETITLE")->holdtime, 9.0f);

	// The network records stay writable and keep their buffers across a new file.
	client_textmessage_t* net = titles.Find("__NETMESSAGE__6");
	ASSERT_NE(net, nullptr);
	ASSERT_NE(net->pMessage, nullptr);
	// Writing the last byte shows that the buffer really has kNetMessageTextSize writable
	// characters.
	const_cast<char*>(net->pMessage)[CHostTitles::kNetMessageTextSize - 1] = '\0';
	// A second parse replaces the first file's titles: OPENING goes, while the engine's records
	// stay although again.txt names none of them.
	titles.Parse("again.txt", "A { message a }");
	EXPECT_NE(titles.Find("__NETMESSAGE__1"), nullptr);
	EXPECT_EQ(titles.Find("OPENING"), nullptr);
	EXPECT_STREQ(titles.Find("GAMETITLE")->pName, "GAMETITLE");
}
