// Panels by meta class under the host: definition files read through the game's
// file system, duplicate and faulty definitions, reloading, variants, the
// holder, and the settings readers on a scaled screen.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/view/client_panels_test_util.h"
#include "client/view/panelmetaclassmgr.h"

namespace
{
// Makes plain panels and keeps the settings and data of the last one.
class CRecordingFactory final : public IPanelFactory
{
public:
	panex::Panel* Create(const char* metaClassName, KeyValues* settings, void* initData, panex::Panel* parent) override
	{
		lastName = metaClassName;
		// Points into the manager's tree, so it holds only until that file is loaded again.
		lastSettings = settings;
		lastData = initData;
		return refuse ? nullptr : new panex::Panel(parent, metaClassName);
	}
	std::string lastName;
	KeyValues* lastSettings = nullptr;
	void* lastData = nullptr;
	// When true, Create answers null, as a real factory does when its panel's Init fails.
	bool refuse = false;
};

CRecordingFactory& Factory()
{
	// Static because the manager keeps the bare pointer for the rest of the run.
	static CRecordingFactory factory;
	static bool registered = false;
	if (!registered)
	{
		// Registered in capitals; the files name it in lower case.
		PanelMetaClassMgr()->RegisterPanelType("Recorded_Panel", &factory);
		registered = true;
	}
	return factory;
}

std::string Load(const std::string& file, const std::string& text)
{
	// The type has to be registered before the file is read, or each "recorded_panel" block would
	// be refused as undefined.
	Factory();
	WriteGameFile(file, text);
	// Starts after the file is written, so the text returned covers the load alone. An empty
	// result therefore means that it gave no message.
	qv::LogCapture log;
	PanelMetaClassMgr()->LoadDefinitionFile(file.c_str());
	return log.Text();
}
} // namespace

// The manager is shared by all these tests and keeps what they load, so each test uses file and
// class names of its own.
TEST(PanelMetaClasses, ASecondFileCannotRedefineANameButAReloadReplacesItsOwn)
{
	EXPECT_EQ("", Load("scripts/meta_first.txt", "\"dup_alpha\" { \"type\" \"recorded_panel\" \"tag\" \"first\" }"));
	// The refused block leaves the first file's definition in place, and three messages follow:
	// the duplicate, the block that failed and the summary for the file.
	const std::string second =
		Load("scripts/meta_second.txt", "\"dup_alpha\" { \"type\" \"recorded_panel\" \"tag\" \"second\" }");
	EXPECT_NE(second.find("Meta class dup_alpha duplicately defined (file scripts/meta_second.txt)"), std::string::npos)
		<< second;
	EXPECT_NE(second.find("MetaClass missing for dup_alpha"), std::string::npos);
	EXPECT_NE(second.find("Detected one or more errors parsing scripts/meta_second.txt"), std::string::npos);

	// The first file read again: its classes go first, so nothing is a duplicate.
	EXPECT_EQ("", Load("scripts/meta_first.txt", "\"dup_alpha\" { \"type\" \"RECORDED_PANEL\" \"tag\" \"again\" }"));
	panex::Panel* panel = PanelMetaClassMgr()->CreateMetaClassPanel("dup_alpha", 7, &Factory(), nullptr);
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->GetZPos(), 7) << "the sort order becomes the z position";
	// The tag tells which definition was used: "again" can come only from the reloaded file.
	EXPECT_STREQ(Factory().lastSettings->GetString("tag"), "again");
	EXPECT_EQ(Factory().lastData, &Factory());
	PanelMetaClassMgr()->DestroyMetaClassPanel(panel);
	// Destroying null must do nothing, as deleting a null pointer does.
	PanelMetaClassMgr()->DestroyMetaClassPanel(nullptr);
}

TEST(PanelMetaClasses, FaultyDefinitionsAreSkippedWithTheirMessage)
{
	struct Row
	{
		const char* block;
		const char* message;
	} rows[] = {
		{"\"bad_notype\" { \"wide\" \"4\" }",
		 "Unable to find type of meta class bad_notype in file scripts/meta_bad.txt"},
		{"\"bad_emptytype\" { \"type\" \"\" }", "Unable to find type of meta class bad_emptytype in file"},
		{"\"bad_unknown\" { \"type\" \"no_such_panel\" }", "Type no_such_panel of meta class bad_unknown undefined!"},
	};
	// Each round loads the same file again, so the good_one of the round before is removed first
	// and is not taken for a duplicate. It stands after the faulty block to show that reading goes
	// on.
	for (const Row& row : rows)
	{
		const std::string said =
			Load("scripts/meta_bad.txt", std::string(row.block) + " \"good_one\" { \"type\" \"recorded_panel\" }");
		EXPECT_NE(said.find(row.message), std::string::npos) << said;
		EXPECT_NE(said.find("Detected one or more errors parsing scripts/meta_bad.txt"), std::string::npos);
		panex::Panel* good = PanelMetaClassMgr()->CreateMetaClassPanel("good_one", 0, nullptr, nullptr);
		EXPECT_NE(good, nullptr) << "the next definition is still read";
		PanelMetaClassMgr()->DestroyMetaClassPanel(good);
	}
	// One name was refused for its type and the other never appeared in a file; both answer null
	// in the same way.
	EXPECT_EQ(PanelMetaClassMgr()->CreateMetaClassPanel("bad_unknown", 0, nullptr, nullptr), nullptr);
	EXPECT_EQ(PanelMetaClassMgr()->CreateMetaClassPanel("never_defined", 0, nullptr, nullptr), nullptr);
	// good_one is still defined from the last round, so this null comes from the factory. The flag
	// is put back because later tests share the factory.
	Factory().refuse = true;
	EXPECT_EQ(PanelMetaClassMgr()->CreateMetaClassPanel("good_one", 0, nullptr, nullptr), nullptr);
	Factory().refuse = false;
}

TEST(PanelMetaClasses, MissingOrOutsideFilesLeaveNoEntry)
{
	Factory();
	// The first name is simply absent; the other two point out of the game folder and must fail
	// with the same message.
	for (const char* name : {"scripts/no_such_meta.txt", "../outside_meta.txt", "/etc/hostname"})
	{
		qv::LogCapture log;
		PanelMetaClassMgr()->LoadDefinitionFile(name);
		EXPECT_TRUE(log.Contains(std::string("Couldn't find metaclass definition file ") + name)) << log.Text();
	}
	// An empty file defines nothing and says nothing.
	EXPECT_EQ("", Load("scripts/meta_empty.txt", "// nothing here\n"));
}

// The variant child "big" appears at the top level and again inside "inner", so the chain has to
// be set at both levels.
TEST(PanelMetaClasses, AVariantKeyFillsInMissingSettingsAtEveryLevel)
{
	ASSERT_EQ("", Load("scripts/meta_variant.txt", R"(
"variant_screen"
{
	"type"	"recorded_panel"
	"size"	"10"
	"big"	{ "size" "64" "color" "1 2 3 4" }
	"inner"	{ "label" "x" "big" { "size" "8" "label" "y" } }
})"));
	panex::Panel* plain = PanelMetaClassMgr()->CreateMetaClassPanel("variant_screen", 0, nullptr, nullptr);
	// This is the stored block, not a copy, so the checks after the second create read the same
	// node, now chained to its variant.
	KeyValues* settings = Factory().lastSettings;
	EXPECT_EQ(settings->GetInt("size"), 10);
	// Without a variant key the color inside "big" stays out of reach and the default comes back.
	EXPECT_STREQ(settings->GetString("color", "none"), "none");
	panex::Panel* big = PanelMetaClassMgr()->CreateMetaClassPanel("variant_screen", 0, nullptr, nullptr, "big");
	EXPECT_EQ(settings->GetInt("size"), 10) << "the block's own value wins";
	EXPECT_STREQ(settings->GetString("color"), "1 2 3 4") << "a missing one comes from the variant";
	KeyValues* inner = settings->FindKey("inner");
	ASSERT_NE(inner, nullptr);
	EXPECT_STREQ(inner->GetString("label"), "x");
	// Inner has no size of its own. The 8 comes from its own "big" child, not the 10 or 64 of the
	// outer level.
	EXPECT_EQ(inner->GetInt("size"), 8);
	PanelMetaClassMgr()->DestroyMetaClassPanel(plain);
	PanelMetaClassMgr()->DestroyMetaClassPanel(big);
}

TEST(PanelMetaClasses, TheHolderKeepsOnePanelAtATime)
{
	ASSERT_EQ("", Load("scripts/meta_holder.txt", "\"held_one\" { \"type\" \"recorded_panel\" }"));
	// Declared outside the block so that it outlives the holder and its children can still be
	// counted afterwards.
	panex::Panel parent(nullptr, "HolderParent");
	{
		CMetaClassPanelHolder holder;
		holder.Activate("held_one", &parent, 3, nullptr);
		ASSERT_NE(holder.GetPanel(), nullptr);
		EXPECT_EQ(parent.GetChildCount(), 1);
		holder.Activate("held_one", &parent, 4, nullptr);
		EXPECT_EQ(parent.GetChildCount(), 1) << "the first panel went when the second came";
		EXPECT_EQ(holder.GetPanel()->GetZPos(), 4);
		// A failed activation still releases the panel held before it.
		holder.Activate("not_a_class", &parent, 0, nullptr);
		EXPECT_EQ(holder.GetPanel(), nullptr);
		EXPECT_EQ(parent.GetChildCount(), 0);
		// Leaves a panel held at the end of the block, for the holder's destructor to remove.
		holder.Activate("held_one", &parent, 0, nullptr);
	}
	EXPECT_EQ(parent.GetChildCount(), 0) << "the holder's end takes its panel";
}

TEST(PanelMetaClasses, SettingsReadersScaleFrom640x480)
{
	// Both directions scale by 1.25 here. In the first row 10, 20, 320 and 240 become 12.5, 25,
	// 400 and 300, and the 12.5 is cut to 12.
	ScopedScreenSize screen(800, 600);
	KeyValues* settings = new KeyValues("settings");
	settings->LoadFromBuffer("settings", R"("settings" {
		"rect" "10 20 320 240" "coord" "5" "pair" "-64 48" "color" "1 2 3" "rgba" "10 20 30 0x40" "hex" "0x10 010 7 9"
		"huge" "99999999999 1 2 3" "empty" "" })");
	struct Row
	{
		// Key and reader are separate so that one value can go through two readers: "coord" holds
		// a single number and fails as a pair and as a rectangle.
		const char* key;
		const char* reader; // "rect", "coord", "color"
		bool ok;
		int values[4];
		const char* message; // "" for none
	} rows[] = {
		{"rect", "rect", true, {12, 25, 400, 300}, ""},
		{"coord", "coord", false, {0, 0}, "Couldn't scan 2d coordinate values from 5"},
		{"pair", "coord", true, {-80, 60}, ""},
		{"color", "color", false, {255, 255, 255, 255}, "Couldn't scan four color values from 1 2 3"},
		{"rgba", "color", true, {10, 20, 30, 64}, ""},
		{"hex", "color", true, {16, 8, 7, 9}, ""},
		{"coord", "rect", false, {0, 0, 0, 0}, "Couldn't scan rectangle values from 5"},
		{"huge", "rect", true, {2147483647, 1, 2, 3}, ""},
		{"empty", "rect", false, {0, 0, 0, 0}, ""},
		{"absent", "color", false, {255, 255, 255, 255}, ""},
	};
	for (const Row& row : rows)
	{
		qv::LogCapture log;
		// Starts at -1, which no row expects, so an output the reader never set would show up.
		int v[4] = {-1, -1, -1, -1};
		const std::string reader = row.reader;
		bool ok;
		int count = 4;
		if (reader == "rect")
			ok = ParseRect(settings, row.key, v[0], v[1], v[2], v[3]);
		else if (reader == "coord")
		{
			ok = ParseCoord(settings, row.key, v[0], v[1]);
			// ParseCoord fills two outputs, so the other two keep their -1 and are left out of the
			// comparison.
			count = 2;
		}
		else
			ok = ParseRGBA(settings, row.key, v[0], v[1], v[2], v[3]);
		EXPECT_EQ(ok, row.ok) << row.key << " " << reader;
		for (int i = 0; i < count; ++i)
			EXPECT_EQ(v[i], row.values[i]) << row.key << " " << reader << " " << i;
		if (row.message[0])
			EXPECT_TRUE(log.Contains(row.message)) << log.Text();
		else
			EXPECT_EQ(log.Warnings(), "") << row.key;
	}
	// The Color overload reads the same text as the "rgba" row, where 0x40 is 64.
	Color color;
	EXPECT_TRUE(ParseRGBA(settings, "rgba", color));
	EXPECT_EQ(color, Color(10, 20, 30, 64));
	settings->deleteThis();
}
