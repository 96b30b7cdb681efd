#include "brodel1/keyvalues/keyvalues.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/brodel0/memalloc.h"

namespace
{
std::u16string Wide(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

TEST(KeyValues, FindKeyWalksPathsAndCreatesBlocks)
{
	KVPtr root(new KeyValues("root"));
	root->SetString("a", "was a string");
	KeyValues* b = root->FindKey("a/b", true);
	ASSERT_NE(b, nullptr);
	KeyValues* a = root->FindKey("A"); // names compare without case
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->GetDataType(), KeyValues::TYPE_NONE);
	EXPECT_EQ(a->GetFirstSubKey(), b);
	EXPECT_EQ(root->FindKey("a//b"), b);
	EXPECT_EQ(root->FindKey(""), root.get());
	EXPECT_EQ(root->FindKey(nullptr), root.get());
	EXPECT_EQ(root->FindKey("a/missing"), nullptr);
	EXPECT_EQ(root->FindKey("never-seen-name"), nullptr);

	// A segment longer than any fixed buffer is still matched whole.
	std::string longName(300, 'x');
	KeyValues* deep = root->FindKey(("a/" + longName + "y").c_str(), true);
	EXPECT_EQ(root->FindKey(("a/" + longName).c_str()), nullptr);
	EXPECT_EQ(root->FindKey(("a/" + longName + "y").c_str()), deep);
}

TEST(KeyValues, RepeatedKeysAndFallbackChains)
{
	KVPtr root(new KeyValues("root"));
	root->AppendChild("k")->SetInt(nullptr, 1);
	root->AppendChild("k")->SetInt(nullptr, 2);
	EXPECT_EQ(root->GetInt("k"), 1);

	KVPtr fallback(new KeyValues("fallback", "only", "there"));
	root->SetChainedFallback(fallback.get());
	EXPECT_STREQ(root->GetString("only"), "there");
	// A chain that loops back on itself ends the search instead of hanging.
	fallback->SetChainedFallback(root.get());
	EXPECT_EQ(root->FindKey("nowhere"), nullptr);
	root->SetChainedFallback(nullptr);
	fallback->SetChainedFallback(nullptr);
}

// A name this node lacks is looked up in the fallback with the whole rest of the path and never
// created there; with create, the missing part is made under this node.
TEST(KeyValues, FallbackAnswersTheWholePathAndNeverGrows)
{
	KVPtr root(new KeyValues("root"));
	KVPtr fallback(new KeyValues("fallback"));
	fallback->SetInt("panel/wide", 40);
	root->SetChainedFallback(fallback.get());
	EXPECT_EQ(root->GetInt("panel/wide"), 40);
	EXPECT_EQ(root->FindKey("panel/tall"), nullptr);

	KeyValues* made = root->FindKey("panel/tall", true);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(fallback->FindKey("panel/tall"), nullptr) << "the fallback is never written";
	EXPECT_EQ(root->FindKey("panel", false), root->GetFirstSubKey());
	EXPECT_EQ(root->GetFirstSubKey()->FindKey("tall"), made);
	// Now that this node has its own "panel", the fallback's is not consulted for it.
	EXPECT_EQ(root->GetInt("panel/wide", -1), -1);
	root->SetChainedFallback(nullptr);

	// The part before the first "/" counts by its first 255 bytes.
	KVPtr tree(new KeyValues("tree"));
	const std::string longName(255, 'n');
	tree->SetInt((longName + "/v").c_str(), 3);
	EXPECT_EQ(tree->GetInt((longName + "tail/v").c_str()), 3);
}

TEST(KeyValues, ValueConversions)
{
	KVPtr kv(new KeyValues("v"));
	kv->SetInt("i", -42);
	kv->SetFloat("f", 2.75f);
	kv->SetFloat("big", 1e20f);
	kv->SetString("s", "12.5xyz");
	kv->SetString("hex", "0x10");
	kv->SetString("inf", "inf");
	kv->SetColor("c", Color(1, 2, 3, 4));
	kv->FindKey("block/child", true);

	EXPECT_EQ(kv->GetInt("f"), 2);
	EXPECT_EQ(kv->GetInt("big"), INT_MAX);
	EXPECT_EQ(kv->GetInt("s"), 12);
	EXPECT_EQ(kv->GetInt("hex"), 0); // decimal forms only
	EXPECT_FLOAT_EQ(kv->GetFloat("s"), 12.5f);
	EXPECT_EQ(kv->GetFloat("hex"), 0.0f);
	EXPECT_EQ(kv->GetFloat("inf"), 0.0f);
	EXPECT_EQ(kv->GetFloat("i"), -42.0f);
	EXPECT_EQ(kv->GetFloat("c", 9.0f), 0.0f);
	EXPECT_EQ(kv->GetFloat("missing", 9.0f), 9.0f);
	EXPECT_STREQ(kv->GetString("block", "dflt"), "dflt");
	EXPECT_STREQ(kv->GetString("c", "dflt"), "dflt");
	EXPECT_EQ(kv->GetPtr("i", &kv), nullptr);
	EXPECT_EQ(kv->GetPtr("missing", &kv), &kv);

	EXPECT_EQ(kv->GetColor("c"), Color(1, 2, 3, 4));
	EXPECT_EQ(kv->GetColor("f"), Color(2, 0, 0, 0));
	EXPECT_EQ(kv->GetColor("i"), Color(-42 & 0xFF, 0, 0, 0));
	kv->SetString("cs", "10 20.9 30");
	EXPECT_EQ(kv->GetColor("cs"), Color(10, 20, 30, 0));
	EXPECT_EQ(kv->GetColor("missing"), Color(0, 0, 0, 0));

	// Reading a number as text converts the node into a string.
	EXPECT_STREQ(kv->GetString("i"), "-42");
	EXPECT_EQ(kv->GetDataType("i"), KeyValues::TYPE_STRING);
	EXPECT_STREQ(kv->GetString("f"), "2.750000");
	EXPECT_EQ(kv->GetDataType("missing"), KeyValues::TYPE_NONE);
}

TEST(KeyValues, WideStringsAreSixteenBitUnits)
{
	KVPtr kv(new KeyValues("w"));
	// "é", a CJK ideograph and a character outside the basic plane (a surrogate pair).
	kv->SetString("s", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
	EXPECT_EQ(Wide(kv->GetWString("s")), std::u16string(u"\u00E9\u65E5\U0001F600"));
	EXPECT_EQ(kv->GetDataType("s"), KeyValues::TYPE_WIDE_STRING);
	EXPECT_STREQ(kv->GetString("s"), "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");

	// Long texts convert whole rather than failing on a fixed-size area.
	std::u16string longWide(2000, u'\u00E9');
	kv->SetWString("long", longWide.c_str());
	EXPECT_EQ(strlen(kv->GetString("long")), 4000u);
	EXPECT_EQ(kv->GetInt("long"), 0);

	kv->SetString("bad", "\xFF\xFE");
	EXPECT_EQ(Wide(kv->GetWString("bad", u"dflt")), u"dflt");
	kv->SetWString("lone", u"\xD800x");
	EXPECT_STREQ(kv->GetString("lone", "dflt"), "dflt");

	kv->SetInt("n", 7);
	EXPECT_EQ(Wide(kv->GetWString("n")), u"7");
	kv->SetWString("wn", u" -15z");
	EXPECT_EQ(kv->GetInt("wn"), -15);
}

TEST(KeyValues, SettersReplaceValuesAndAcceptTheirOwnText)
{
	KVPtr kv(new KeyValues("s"));
	kv->SetString("a", "hello");
	kv->SetString("a", kv->GetString("a"));
	EXPECT_STREQ(kv->GetString("a"), "hello");
	kv->SetString("a", nullptr);
	EXPECT_STREQ(kv->GetString("a", "dflt"), "");
	EXPECT_EQ(kv->GetDataType("a"), KeyValues::TYPE_STRING);
	kv->SetWString("a", nullptr);
	EXPECT_EQ(Wide(kv->GetWString("a", u"dflt")), u"");
}

TEST(KeyValues, StructureOperations)
{
	KVPtr root(new KeyValues("root"));
	for (const char* name : {"1", "7", "x"})
		root->AppendChild(name);
	EXPECT_STREQ(root->AppendNumberedChild()->GetNameString(), "8");
	KVPtr empty(new KeyValues("e"));
	EXPECT_STREQ(empty->AppendNumberedChild()->GetNameString(), "1");

	KVPtr mixed(new KeyValues("m"));
	mixed->SetInt("v1", 1);
	mixed->FindKey("b1", true)->SetInt("in", 1);
	mixed->SetInt("v2", 2);
	mixed->FindKey("b2", true);
	EXPECT_STREQ(mixed->FirstBlockChild()->GetNameString(), "b1");
	EXPECT_STREQ(mixed->FirstBlockChild()->NextBlockSibling()->GetNameString(), "b2");
	EXPECT_STREQ(mixed->FirstValueChild()->NextValueSibling()->GetNameString(), "v2");
	EXPECT_TRUE(mixed->IsEmpty("b2"));
	EXPECT_FALSE(mixed->IsEmpty("b1"));
	EXPECT_TRUE(mixed->IsEmpty("missing"));

	KeyValues* v2 = mixed->FindKey("v2");
	mixed->RemoveSubKey(v2);
	EXPECT_EQ(mixed->FindKey("v2"), nullptr);
	EXPECT_EQ(v2->GetNextKey(), nullptr);
	EXPECT_NE(mixed->FindKey("b2"), nullptr); // the list stays linked past the removed node
	v2->deleteThis();

	mixed->ClearChildren();
	EXPECT_EQ(mixed->GetFirstSubKey(), nullptr);
	EXPECT_TRUE(mixed->IsEmpty());
}

TEST(KeyValues, CopiesAreDeepAndIndependent)
{
	KVPtr src(new KeyValues("src"));
	src->SetString("s", "text");
	src->SetInt("block/i", 5);
	src->SetFloat("f", 0.5f);
	src->SetEscapeMode(true);

	KVPtr copy(src->DeepCopy());
	src->SetString("s", "changed");
	EXPECT_STREQ(copy->GetNameString(), "src");
	EXPECT_STREQ(copy->GetString("s"), "text");
	EXPECT_EQ(copy->GetInt("block/i"), 5);
	EXPECT_FALSE(copy->GetEscapeMode());

	// CopyChainFrom also copies the following siblings and gives numbers their text.
	KeyValues* second = new KeyValues("second", "k", "v");
	src->SetNextKey(second);
	KVPtr chain(new KeyValues("x"));
	chain->CopyChainFrom(*src);
	ASSERT_NE(chain->GetNextKey(), nullptr);
	EXPECT_STREQ(chain->GetNextKey()->GetString("k"), "v");
	EXPECT_EQ(chain->GetDataType("f"), KeyValues::TYPE_FLOAT);
	EXPECT_FLOAT_EQ(chain->GetFloat("f"), 0.5f);

	// Assigning from a node inside the tree itself must not read freed memory.
	KeyValues* inner = chain->FindKey("block");
	chain->AssignFrom(*inner);
	EXPECT_STREQ(chain->GetNameString(), "block");
	EXPECT_EQ(chain->GetInt("i"), 5);
	chain->AssignFrom(*chain);
	EXPECT_EQ(chain->GetInt("i"), 5);
}

TEST(KeyValues, FreeingARootFreesChildrenAndSiblings)
{
	size_t before = g_pMemAlloc->BytesInUse();
	KeyValues* root = new KeyValues("a", "x", "1");
	KeyValues* sibling = new KeyValues("b", "y", 2);
	sibling->FindKey("deep/er/still", true);
	root->SetNextKey(sibling);
	sibling->SetNextKey(new KeyValues("c"));
	EXPECT_GT(g_pMemAlloc->BytesInUse(), before);
	root->deleteThis();
	EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);
}
} // namespace
