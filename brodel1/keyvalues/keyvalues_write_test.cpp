/*
 * Checks the text and binary forms of KeyValues by writing a tree, comparing the exact output,
 * then reading it back into a second tree. The text tests go through SaveText and ParseText, which
 * must agree on the escape mode, since the same mode decides what may be written and how it is
 * read. The binary tests share the tree from BinarySample and also feed cut, invalid and random
 * bytes to ReadBinary. Several tests capture the log, because a refused value must leave a warning
 * as well as a false result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Saves into a text-mode buffer and takes TellPut bytes, so the length comes from the buffer and
// not from a terminator. What was written is returned even when the save reports false, which lets
// tests look at the partial output.
std::string SaveText(KeyValues* kv, bool* ok = nullptr)
{
	CByteBuffer buf(0, 0, true);
	bool result = kv->SaveToBuffer(buf);
	if (ok)
		*ok = result;
	return std::string(reinterpret_cast<const char*>(buf.Base()), buf.TellPut());
}

TEST(KeyValuesWrite, TextFormIsExact)
{
	KVPtr kv(new KeyValues("root"));
	kv->SetString("name", "value");
	kv->SetInt("count", -3);
	kv->SetFloat("scale", 1.5f);
	// The slash makes a path: "sub" becomes a nested block that holds "inner".
	kv->SetInt("sub/inner", 7);
	// A pointer gets no line in the expected text, and the save must still finish although this
	// one refers to the tree being saved.
	kv->SetPtr("ptr", kv.get());
	EXPECT_EQ(SaveText(kv.get()), "\"root\"\n"
								  "{\n"
								  "\t\"name\"\t\t\"value\"\n"
								  "\t\"count\"\t\t\"-3\"\n"
								  "\t\"scale\"\t\t\"1.500000\"\n"
								  "\t\"sub\"\n"
								  "\t{\n"
								  "\t\t\"inner\"\t\t\"7\"\n"
								  "\t}\n"
								  "}\n");
}

// Whatever the writer accepts reads back as the same values.
TEST(KeyValuesWrite, TextRoundTripsValues)
{
	for (bool escapes : {false, true})
	{
		SCOPED_TRACE(escapes ? "escape mode on" : "escape mode off");
		KVPtr kv(new KeyValues("root"));
		// Must be set before the save, as the mode decides whether the quoted key name below can
		// be written.
		kv->SetEscapeMode(escapes);
		kv->SetString("empty", "");
		kv->SetString("utf8", "caf\xC3\xA9 \xE6\x97\xA5");
		kv->SetString("backslash", "C:\\dir\\file");
		kv->SetString("braces", "{ } // not a comment");
		kv->SetString("looks like int", "12");
		kv->SetFloat("quarter", 0.25f);
		// Goes out as "2.000000"; the point is what makes it read back as a float and not as the
		// integer 2.
		kv->SetFloat("whole", 2.0f);
		// The second character lies beyond 16 bits and takes two code units, so this covers
		// surrogate pairs as well as single units.
		kv->SetWString("wide", u"\u00E9\U0001F600");
		// Passing true creates the missing key, which here gives a block with no children.
		kv->FindKey("empty block", true);
		kv->SetInt("\"quoted\" name", 5);

		bool ok = false;
		qv::LogCapture log;
		std::string text = SaveText(kv.get(), &ok);
		EXPECT_EQ(ok, escapes); // without escapes the quoted name cannot be written
		KVPtr back = ParseText(text.c_str(), escapes);
		EXPECT_STREQ(back->GetString("empty", "missing"), "");
		EXPECT_STREQ(back->GetString("utf8"), "caf\xC3\xA9 \xE6\x97\xA5");
		EXPECT_STREQ(back->GetString("backslash"), "C:\\dir\\file");
		EXPECT_STREQ(back->GetString("braces"), "{ } // not a comment");
		EXPECT_EQ(back->GetInt("looks like int"), 12);
		EXPECT_EQ(back->GetFloat("quarter"), 0.25f);
		EXPECT_EQ(back->GetDataType("whole"), KeyValues::TYPE_FLOAT);
		EXPECT_EQ(std::u16string(back->GetWString("wide")), u"\u00E9\U0001F600");
		ASSERT_NE(back->FindKey("empty block"), nullptr);
		// A block has no value of its own, so its type is TYPE_NONE even when it is empty.
		EXPECT_EQ(back->GetDataType("empty block"), KeyValues::TYPE_NONE);
		if (escapes)
			EXPECT_EQ(back->GetInt("\"quoted\" name"), 5);
		else
			EXPECT_EQ(back->FindKey("\"quoted\" name"), nullptr);
	}
}

// The text form has no line for a colour, and floats go out with six decimals.
TEST(KeyValuesWrite, WhatTheTextFormLeavesOut)
{
	// Both numbers lose precision: 1.25e-7 rounds to "0.000000" and one third to "0.333333".
	// Neither this loss nor the skipped colour makes the save fail, unlike text that cannot be
	// read back.
	KVPtr kv(new KeyValues("root"));
	kv->SetColor("colour", Color(10, 20, 30, 255));
	kv->SetFloat("tiny", 1.25e-7f);
	kv->SetFloat("third", 1.0f / 3.0f);
	// Raised so that the message about the colour reaches the log, and set back to 0 below so that
	// later tests do not inherit it.
	SetDeveloperLevel(1);
	qv::LogCapture log;
	bool ok = false;
	EXPECT_EQ(SaveText(kv.get(), &ok), "\"root\"\n{\n\t\"tiny\"\t\t\"0.000000\"\n\t\"third\"\t\t\"0.333333\"\n}\n");
	SetDeveloperLevel(0);
	EXPECT_TRUE(ok);
	EXPECT_TRUE(log.Contains("KeyValues::RecursiveSaveToFile: TODO, missing code for TYPE_COLOR.\n"));
}

TEST(KeyValuesWrite, TextThatCannotReadBackIsRefusedWithAWarning)
{
	// Each case gives a value, the escape mode and whether the writer must take it. A quote or a
	// newline needs escapes, a carriage return is refused even with them, and a tab passes without
	// them.
	struct Case
	{
		const char* value;
		bool escapes;
		bool accepted;
	} cases[] = {
		{"say \"hi\"", false, false}, {"say \"hi\"", true, true}, {"two\nlines", false, false},
		{"two\nlines", true, true},   {"cr\rhere", true, false},  {"tab\there", false, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.value);
		KVPtr kv(new KeyValues("root"));
		kv->SetEscapeMode(c.escapes);
		// The keys on both sides of "v" show that a refusal drops that one line and leaves the
		// rest of the block readable.
		kv->SetString("before", "1");
		kv->SetString("v", c.value);
		kv->SetString("after", "2");
		qv::LogCapture log;
		bool ok = false;
		std::string text = SaveText(kv.get(), &ok);
		EXPECT_EQ(ok, c.accepted);
		// A warning must appear exactly when the value is refused, so an accepted value may not
		// log one either.
		EXPECT_EQ(log.Warnings().empty(), c.accepted) << log.Warnings();
		KVPtr back = ParseText(text.c_str(), c.escapes);
		EXPECT_EQ(back->GetInt("before"), 1);
		EXPECT_EQ(back->GetInt("after"), 2);
		if (c.accepted)
			EXPECT_STREQ(back->GetString("v"), c.value);
		else
			EXPECT_EQ(back->FindKey("v"), nullptr); // left out, never changed
	}

	// A name the reader would stop at is not written either.
	KVPtr kv(new KeyValues("root"));
	// The child has an empty name but does hold a value, so it is the name alone that keeps it
	// from being written.
	kv->AppendChild("")->SetInt(nullptr, 1);
	kv->SetInt("kept", 2);
	qv::LogCapture log;
	// Starts as true so that the false expected below can only come from the save.
	bool ok = true;
	KVPtr back = ParseText(SaveText(kv.get(), &ok).c_str());
	EXPECT_FALSE(ok);
	EXPECT_EQ(back->GetInt("kept"), 2);
}

TEST(KeyValuesWrite, SaveToFile)
{
	CMemoryFileSystem fs;
	KVPtr kv(new KeyValues("cfg", "k", "v"));
	EXPECT_TRUE(kv->SaveToFile(&fs, "out.txt", "MOD"));
	ASSERT_NE(fs.Find("out.txt"), nullptr);
	EXPECT_EQ(*fs.Find("out.txt"), "\"cfg\"\n{\n\t\"k\"\t\t\"v\"\n}\n");
	// The count is back at zero only if SaveToFile closed the file it opened.
	EXPECT_EQ(fs.openCount, 0);

	SetDeveloperLevel(1);
	qv::LogCapture log;
	// CMemoryFileSystem refuses to open names under "readonly/" for writing. The null path must
	// show up as "NULL" in the message.
	EXPECT_FALSE(kv->SaveToFile(&fs, "readonly/out.txt", nullptr));
	EXPECT_EQ(log.Text(), "KeyValues::SaveToFile: couldn't open file \"readonly/out.txt\" in path \"NULL\".\n");
	SetDeveloperLevel(0);
}

// Builds a tree with one key for each value type plus the awkward shapes: a string longer than the
// reader keeps, a nested key, an empty block and a sibling next to the root.
KVPtr BinarySample()
{
	KVPtr kv(new KeyValues("root"));
	kv->SetString("s", "text");
	kv->SetInt("i", 0x01020304);
	kv->SetFloat("f", -2.5f);
	kv->SetColor("c", Color(1, 2, 3, 4));
	kv->SetWString("w", u"\u00E9");
	kv->SetPtr("p", kv.get());
	kv->SetString("sub/deep", std::string(3000, 'L').c_str());
	kv->FindKey("emptyblock", true);
	// The sibling sits beside the root and not under it, so the round trip also proves that the
	// writer goes on past the first top-level key.
	kv->SetNextKey(new KeyValues("sibling", "x", 9));
	return kv;
}

TEST(KeyValuesBinary, GoldenBytes)
{
	// The integer's four bytes all differ, so the byte order shows: 0x01020304 must come out as 4,
	// 3, 2, 1. Names and strings keep their terminating zero.
	KVPtr kv(new KeyValues("r"));
	kv->SetInt("i", 0x01020304);
	kv->SetString("s", "ab");
	CByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));
	const unsigned char expected[] = {0, 'r', 0, 2, 'i', 0, 4, 3, 2, 1, 1, 's', 0, 'a', 'b', 0, 7, 7};
	// Stops the test on a length mismatch, so memcmp below does not read beyond what was written.
	ASSERT_EQ(buf.TellPut(), static_cast<int>(sizeof(expected)));
	EXPECT_EQ(memcmp(buf.Base(), expected, sizeof(expected)), 0);
}

TEST(KeyValuesBinary, RoundTrip)
{
	KVPtr kv = BinarySample();
	CByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));

	// Starts with another name and a child of its own, to show that ReadBinary replaces the old
	// contents and does not merge into them.
	KVPtr back(new KeyValues("old"));
	back->SetString("stale", "gone");
	ASSERT_TRUE(back->ReadBinary(buf));
	EXPECT_STREQ(back->GetNameString(), "root");
	EXPECT_EQ(back->FindKey("stale"), nullptr);
	EXPECT_STREQ(back->GetString("s"), "text");
	EXPECT_EQ(back->GetInt("i"), 0x01020304);
	EXPECT_EQ(back->GetFloat("f"), -2.5f);
	EXPECT_EQ(back->GetColor("c"), Color(1, 2, 3, 4));
	EXPECT_EQ(back->GetDataType("w"), KeyValues::TYPE_WIDE_STRING);
	EXPECT_EQ(std::u16string(back->GetWString("w")), u"") << "the binary form carries no wide text";
	EXPECT_EQ(back->GetDataType("p"), KeyValues::TYPE_POINTER);
	EXPECT_EQ(back->GetPtr("p"), nullptr); // an address never comes back from data
	// The 3000 characters are cut to 1023, yet the keys after this one still read correctly, so
	// the reader must consume the whole string and not stop at the cut.
	EXPECT_EQ(strlen(back->GetString("sub/deep")), 1023u) << "as much as the text reader keeps";
	ASSERT_NE(back->FindKey("emptyblock"), nullptr);
	EXPECT_EQ(back->FindKey("emptyblock")->GetFirstSubKey(), nullptr) << "an empty block reads back empty";
	ASSERT_NE(back->GetNextKey(), nullptr);
	EXPECT_EQ(back->GetNextKey()->GetInt("x"), 9);
	// Nothing may be left over, so the reader ends exactly where the writer did.
	EXPECT_EQ(buf.GetBytesRemaining(), 0);

	// Text-mode buffers are refused in both directions.
	CByteBuffer text(0, 0, true);
	EXPECT_FALSE(kv->WriteBinary(text));
	EXPECT_FALSE(back->ReadBinary(text));
}

TEST(KeyValuesBinary, BadDataIsRefusedWithoutCrashing)
{
	KVPtr kv = BinarySample();
	CByteBuffer whole;
	ASSERT_TRUE(kv->WriteBinary(whole));
	qv::LogCapture log;

	// Every truncation fails cleanly.
	for (int len = 0; len < whole.TellPut(); ++len)
	{
		// The length runs from 0 to one less than the full size, so no round holds the complete
		// data and each read must fail.
		CByteBuffer part(const_cast<unsigned char*>(whole.Base()), len, false, len);
		KVPtr back(new KeyValues("x"));
		EXPECT_FALSE(back->ReadBinary(part)) << "length " << len;
	}

	// A bad type byte, at the top and inside a block.
	struct Case
	{
		// The wrong type bytes are 9 as the very first byte, then 42 and 255 after a block has
		// been opened.
		std::vector<unsigned char> bytes;
	} cases[] = {{{9, 'a', 0, 7}}, {{0, 'a', 0, 42, 'b', 0, 7, 7}}, {{0, 'a', 0, 0, 'b', 0, 255}}};
	for (Case& c : cases)
	{
		// Without this, a message from an earlier case would satisfy the check for this one.
		log.Clear();
		CByteBuffer buf(c.bytes.data(), static_cast<int>(c.bytes.size()), false, static_cast<int>(c.bytes.size()));
		KVPtr back(new KeyValues("x"));
		EXPECT_FALSE(back->ReadBinary(buf));
		EXPECT_TRUE(log.Contains("KeyValues::ReadBinary: bad type byte")) << log.Text();
	}

	// Deep nesting is refused, not recursed into.
	std::vector<unsigned char> deep;
	// Each round opens one more block inside the last and never closes it, giving 100000 levels. A
	// reader that recursed without a limit would run out of stack here.
	for (int i = 0; i < 100000; ++i)
		deep.insert(deep.end(), {0, 'k', 0});
	CByteBuffer deepBuf(deep.data(), static_cast<int>(deep.size()), false, static_cast<int>(deep.size()));
	KVPtr back(new KeyValues("x"));
	EXPECT_FALSE(back->ReadBinary(deepBuf));

	// The fixed seed gives the same junk on each run, so a failure can be repeated.
	std::mt19937 rng(99);
	for (int round = 0; round < 200; ++round)
	{
		std::vector<unsigned char> junk(64 + rng() % 512);
		// Values stay within 0 to 7, so the reader gets further than it would with arbitrary
		// bytes. A 7 comes up about twice in nine bytes: one in nine from the first draw, and one
		// in eight of the rest.
		for (unsigned char& b : junk)
			b = static_cast<unsigned char>(rng() % 9 == 0 ? 7 : rng() % 8);
		CByteBuffer buf(junk.data(), static_cast<int>(junk.size()), false, static_cast<int>(junk.size()));
		KVPtr random(new KeyValues("x"));
		// The result is ignored because junk may happen to be well formed; the read just has to
		// return.
		random->ReadBinary(buf);
	}
}
} // namespace
