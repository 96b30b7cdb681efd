// Mutated key-value texts and binary records through the readers. Whatever the
// text reader keeps is written and read again: the second writing must match the
// first, and the binary form must carry the tree over byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "brodel1/keyvalues/scripttoken.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
const std::vector<std::string>& TextSeeds()
{
	static const std::vector<std::string> seeds = {
		"\"settings\"\n{\n\t\"name\"\t\"Quorvane\"\n\t\"count\"\t\"12\"\n\t\"scale\"\t\"1.5\"\n"
		"\t\"nested\"\n\t{\n\t\t\"deep\" { \"leaf\" \"-7\" }\n\t\t\"empty\" { }\n\t}\n}\n",
		"// comment line\nroot { key value other 3.25e2 \"quoted key\" \"with // slashes\" }\n"
		"second { a b }\n",
		"\"esc\" { \"line\" \"one\\ntwo\" \"tab\" \"a\\tb\" \"quote\" \"say \\\"hi\\\"\" \"back\" \"c:\\\\dir\" }",
		"#include \"inc.txt\"\n\"main\" { \"k\" \"v\" \"utf\" \"caf\xC3\xA9\" \"n\" \"-2147483648\" }\n"
		"#include \"cycle.txt\"\n",
		"a{b{c{d{e{f \"1\"}}}}} z { \"\" \"\" }",
	};
	return seeds;
}

// The reader only stops at the text's terminator, so the copy ends exactly there
// and any read past it lands outside the allocation.
std::unique_ptr<char[]> ExactCopy(const std::string& text)
{
	size_t len = strnlen(text.c_str(), text.size());
	std::unique_ptr<char[]> copy(new char[len + 1]);
	memcpy(copy.get(), text.data(), len);
	copy[len] = 0;
	return copy;
}

std::string SaveTextTellingWritten(KeyValues* kv, bool* allWritten)
{
	CByteBuffer buffer(0, 0, true);
	*allWritten = kv->SaveToBuffer(buffer);
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}

std::string SaveBinary(KeyValues* kv)
{
	CByteBuffer buffer;
	EXPECT_TRUE(kv->WriteBinary(buffer));
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}

KVPtr ReadBinaryBytes(const std::string& bytes, bool* ok)
{
	std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
	memcpy(exact.get(), bytes.data(), bytes.size());
	CByteBuffer buffer(exact.get(), static_cast<int>(bytes.size()), false, static_cast<int>(bytes.size()));
	KVPtr kv(new KeyValues("binary"));
	*ok = kv->ReadBinary(buffer);
	return kv;
}

CMemoryFileSystem& IncludeFiles()
{
	static CMemoryFileSystem fs;
	static bool filled = false;
	if (!filled)
	{
		fs.Add("fuzz/inc.txt", "\"inc\" { \"from\" \"include\" \"n\" \"4\" }\n");
		fs.Add("fuzz/cycle.txt", "#include \"main.txt\"\n\"cycle\" { \"x\" \"y\" }\n");
		fs.Add("fuzz/main.txt", "#include \"cycle.txt\"\n\"main\" { }\n");
		filled = true;
	}
	return fs;
}

TEST(KeyValuesFuzz, MutatedTextLoadsAndWhatLoadedWritesBackTheSame)
{
	qvfuzz::Mutator mutator({"#include ", "#include \"inc.txt\"", "#include \"cycle.txt\"", "#base ", "\"k\" \"v\" ",
							 "{ ", "} ", "\\n", "\\\"", "\\\\", "1.5", "-0.0", "1e-38", "3.4e38 "});
	qvfuzz::Campaign campaign(TextSeeds(), mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng& rng)
							  {
								  qv::LogCapture quiet;
								  const bool escapes = rng.OneIn(2);
								  std::unique_ptr<char[]> text = ExactCopy(input);
								  KVPtr kv(new KeyValues("unnamed"));
								  kv->SetEscapeMode(escapes);
								  ASSERT_TRUE(kv->LoadFromBuffer("fuzz/main.txt", text.get(), &IncludeFiles()));
								  EXPECT_EQ(IncludeFiles().openCount, 0);

								  bool allWritten = false;
								  const std::string written = SaveTextTellingWritten(kv.get(), &allWritten);
								  if (allWritten)
								  {
									  KVPtr again = ParseText(written.c_str(), escapes);
									  bool againWritten = false;
									  EXPECT_EQ(written, SaveTextTellingWritten(again.get(), &againWritten)) << "from: " << input;
									  EXPECT_TRUE(againWritten);
								  }

								  const std::string binary = SaveBinary(kv.get());
								  bool ok = false;
								  KVPtr fromBinary = ReadBinaryBytes(binary, &ok);
								  ASSERT_TRUE(ok) << "from: " << input;
								  EXPECT_EQ(binary, SaveBinary(fromBinary.get()));
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}

// Found by the run above: the binary reader stopped one level short of the text reader.
TEST(KeyValuesFuzz, DeepestTextTreeCarriesOverInBinary)
{
	qv::LogCapture quiet;
	std::string text = "root { ";
	for (int i = 0; i < KeyValues::kMaxNesting + 5; ++i)
		text += "k{";
	for (int i = 0; i < KeyValues::kMaxNesting + 5; ++i)
		text += "}";
	text += " }";
	KVPtr kv = ParseText(text.c_str());
	const std::string binary = SaveBinary(kv.get());
	bool ok = false;
	KVPtr back = ReadBinaryBytes(binary, &ok);
	ASSERT_TRUE(ok);
	EXPECT_EQ(binary, SaveBinary(back.get()));
}

TEST(KeyValuesFuzz, MutatedBinaryRecordsAreRefusedOrReadWhole)
{
	std::vector<std::string> seeds;
	for (const std::string& text : TextSeeds())
	{
		qv::LogCapture quiet;
		KVPtr kv = ParseText(text.c_str(), true);
		seeds.push_back(SaveBinary(kv.get()));
	}
	// Every type byte, a colour and a pointer record, which text never makes.
	KVPtr typed(new KeyValues("typed"));
	typed->SetColor("c", Color(1, 2, 3, 4));
	typed->SetPtr("p", typed.get());
	typed->SetWString("w", u"wide");
	typed->SetFloat("f", 0.25f);
	typed->SetInt("i", -3);
	seeds.push_back(SaveBinary(typed.get()));

	qvfuzz::Mutator mutator({std::string(1, '\x08'), std::string("\x00\x00", 2), std::string(300, '\0')});
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(2000),
							  [](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  bool ok = false;
								  KVPtr kv = ReadBinaryBytes(input, &ok);
								  if (!ok)
									  return;
								  // What was read whole writes out as a record that reads back the same.
								  const std::string again = SaveBinary(kv.get());
								  bool reread = false;
								  KVPtr second = ReadBinaryBytes(again, &reread);
								  ASSERT_TRUE(reread);
								  EXPECT_EQ(again, SaveBinary(second.get()));
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(2000));
}

TEST(KeyValuesFuzz, ScriptTokensAlwaysAdvanceAndStayInsideTheToken)
{
	std::vector<std::string> seeds = {
		"$model \"models/thing.mdl\" { frame(1): 'x' } // rest\n/* block */ word",
		"a:b c{d}e(f)g'h' \"unterminated",
		"/* never closed",
	};
	characterset_t custom;
	BuildCharacterSet(&custom, ",;=\"");
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({":", "'", "(", ")", "/*", "*/"}));
	int inputs = campaign.Run(qvfuzz::Iterations(2000),
							  [&custom](const std::string& input, qvfuzz::Rng& rng)
							  {
								  std::unique_ptr<char[]> text = ExactCopy(input);
								  const char* end = text.get() + strlen(text.get());
								  const int sizes[] = {0, 1, 2, 8, 64, 1024};
								  const int tokenSize = sizes[rng.Below(6)];
								  std::vector<char> token(static_cast<size_t>(tokenSize) + 8, '#');
								  const characterset_t* breaks = rng.OneIn(3) ? &custom : nullptr;
								  const char* p = text.get();
								  while (p)
								  {
									  bool quoted = false;
									  const char* next = ParseScriptToken(p, tokenSize ? token.data() : nullptr,
																		  tokenSize, &quoted, breaks);
									  if (tokenSize)
									  {
										  ASSERT_LT(strlen(token.data()), static_cast<size_t>(tokenSize));
									  }
									  for (size_t i = static_cast<size_t>(tokenSize); i < token.size(); ++i)
										  ASSERT_EQ(token[i], '#') << "token written past its size " << tokenSize;
									  if (next)
									  {
										  ASSERT_GT(next, p);
										  ASSERT_LE(next, end);
									  }
									  p = next;
								  }
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(2000));
}
} // namespace
