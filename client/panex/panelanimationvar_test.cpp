// Animation variables: declared members, their converters and the dump.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// Declares one variable for each case under test: scaled numbers, three spellings of a bool, a
// scheme colour and font, a short text, an unknown type, a text on a plain pointer and a name that
// the base also uses.
class MeterPanel : public Panel
{
	PANEX_DECLARE_CLASS(MeterPanel, Panel);

public:
	static void DeclareAnimationVariables(PanelAnimationMapBuilder<MeterPanel>& vars)
	{
		vars.Add<&MeterPanel::m_flGap>("gap", "m_flGap", "proportional_float", "2.5");
		vars.Add<&MeterPanel::m_nInset>("inset", "m_nInset", "proportional_int", "10");
		// "TRUE" and "1" must turn their members on, while "yes" must count as false.
		vars.Add<&MeterPanel::m_bLit>("lit", "m_bLit", "bool", "TRUE");
		vars.Add<&MeterPanel::m_bOn>("on", "m_bOn", "bool", "1");
		vars.Add<&MeterPanel::m_bYes>("yes", "m_bYes", "bool", "yes");
		vars.Add<&MeterPanel::m_Tint>("tint", "m_Tint", "Color", "Gauge.Tint");
		// The member holds eight bytes, so seven characters and the terminator fit, which leaves
		// "a defau".
		vars.Add<&MeterPanel::m_szLabel>("label", "m_szLabel", "string", "a default longer than eight");
		vars.Add<&MeterPanel::m_hFont>("font", "m_hFont", "HFont", "Default");
		vars.Add<&MeterPanel::m_nMystery>("mystery", "m_nMystery", "no such type", "5");
		vars.Add<&MeterPanel::m_pszNotABuffer>("notabuffer", "m_pszNotABuffer", "string", "x");
		// Hides Panel's "alpha" for this class.
		vars.Add<&MeterPanel::m_flOwnAlpha>("alpha", "m_flOwnAlpha", "float", "17");
	}
	// Registers the class on construction, so a test needs a live MeterPanel before it can look up
	// the map.
	MeterPanel() : Panel(nullptr, "gauge") { RegisterPanelClass<MeterPanel>(); }

	float m_flGap = 0;
	int m_nInset = 0;
	bool m_bLit = false;
	bool m_bOn = false;
	// Starts true so that the expected false can only come from the default having been applied.
	bool m_bYes = true;
	Color m_Tint;
	char m_szLabel[8] = "";
	HFont m_hFont = 0;
	// Starts at a value other than the declared default of 5, which shows whether anything wrote
	// to it.
	int m_nMystery = -1;
	const char* m_pszNotABuffer = nullptr;
	float m_flOwnAlpha = 0;
};

class AnimationVariableTest : public ::testing::Test
{
protected:
	AnimationVariableTest()
	{
		// Gives the colour names "Gauge.Tint" and "Red" and the font "Big" something to resolve
		// to; the tests compare against these numbers.
		env.gui.Schemes().LoadSchemeFromText(
			"test.res", "Scheme { Colors { Gauge.Tint \"1 2 3 4\" Red \"255 0 0 255\" } Fonts { Big { tall 20 } } }",
			"Test");
	}
	CPanexTestEnv env;
};

TEST_F(AnimationVariableTest, DefaultsComeFromTextThroughEachConverter)
{
	MeterPanel gauge;
	// A text variable on a member that is no char array was refused (with a warning) at registration.
	EXPECT_EQ(nullptr, LookupAnimationVariable(gauge.GetAnimMap(), "notabuffer"));
	gauge.PerformApplySchemeSettings();
	// 2.5 is cut to 2 before scaling: 2 x 768 / 480 = 3.2, stored as the whole 3.
	EXPECT_FLOAT_EQ(3.0f, gauge.m_flGap);
	// 10 x 768 / 480 = 16.
	EXPECT_EQ(16, gauge.m_nInset);
	EXPECT_TRUE(gauge.m_bLit);
	EXPECT_TRUE(gauge.m_bOn);
	EXPECT_FALSE(gauge.m_bYes);
	EXPECT_EQ(Color(1, 2, 3, 4), gauge.m_Tint);
	EXPECT_STREQ("a defau", gauge.m_szLabel) << "cut to the member's eight bytes";
	EXPECT_EQ(16, GetSurface()->GetFontTall(gauge.m_hFont));
	EXPECT_EQ(-1, gauge.m_nMystery) << "a type without a converter is left alone";
	EXPECT_EQ(nullptr, gauge.m_pszNotABuffer);
	EXPECT_FLOAT_EQ(17.0f, gauge.m_flOwnAlpha);
	EXPECT_EQ(255, gauge.GetAlpha()) << "Panel's own alpha is hidden by the class's";
}

TEST_F(AnimationVariableTest, SettingsAndMessagesReadAndWriteVariables)
{
	MeterPanel gauge;
	KeyValues* settings = new KeyValues("settings");
	// The keys differ in case from the declared "tint" and "label", as lookups ignore case.
	settings->SetString("TINT", "Red");
	settings->SetString("Label", "a text far too long for it");
	settings->SetInt("gap", 10);
	settings->SetString("font", "Big");
	// No variable has this name, so the key must be passed over without disturbing the others.
	settings->SetString("unrelated", "x");
	ApplyAnimationSettings(&gauge, settings);
	// The block is freed before the checks, so the members must hold their own copies of what was
	// set.
	settings->deleteThis();
	EXPECT_EQ(Color(255, 0, 0, 255), gauge.m_Tint);
	EXPECT_STREQ("a text ", gauge.m_szLabel);
	// The setting is scaled like a default: 10 x 768 / 480 = 16.
	EXPECT_FLOAT_EQ(16.0f, gauge.m_flGap);
	EXPECT_EQ(20, GetSurface()->GetFontTall(gauge.m_hFont));

	// An empty text takes the entry's colour value.
	KeyValues* tint = new KeyValues("tint");
	tint->SetColor("tint", Color(9, 8, 7, 6));
	EXPECT_TRUE(gauge.SetInfo(tint));
	EXPECT_EQ(Color(9, 8, 7, 6), gauge.m_Tint);
	tint->deleteThis();

	// A proportional value written and read back returns to the same screen value.
	KeyValues* gap = new KeyValues("gap");
	// Reading undoes the scaling, 16 x 480 / 768 = 10, so the block holds the unscaled number.
	ASSERT_TRUE(gauge.RequestInfo(gap));
	EXPECT_FLOAT_EQ(10.0f, gap->GetFloat("gap"));
	// Cleared first, so the 16 below has to come from the write and not from the earlier setting.
	gauge.m_flGap = 0;
	EXPECT_TRUE(gauge.SetInfo(gap));
	EXPECT_FLOAT_EQ(16.0f, gauge.m_flGap);
	gap->deleteThis();

	KeyValues* font = new KeyValues("font");
	ASSERT_TRUE(gauge.RequestInfo(font));
	// A font reads back as its scheme name, not as a handle number.
	EXPECT_STREQ("Big", font->GetString("font"));
	font->deleteThis();

	// The gauge has no parent to pass the request to, so an unknown name ends in false both ways.
	KeyValues* unknown = new KeyValues("nothing");
	EXPECT_FALSE(gauge.RequestInfo(unknown));
	EXPECT_FALSE(gauge.SetInfo(unknown));
	unknown->deleteThis();
}

// The child is a plain Panel without a "lit" variable, so the answer has to come from its parent's
// member.
TEST_F(AnimationVariableTest, RequestsForOtherNamesGoUpTheTree)
{
	MeterPanel* gauge = new MeterPanel;
	Panel child(gauge, "child");
	KeyValues* lit = new KeyValues("lit");
	gauge->m_bLit = true;
	EXPECT_TRUE(child.RequestInfo(lit));
	EXPECT_EQ(1, lit->GetInt("lit"));
	lit->deleteThis();
	// The child lives on the stack while its parent is deleted by hand. Unhooking it first keeps
	// the parent's destructor from reaching it.
	child.SetParent(static_cast<Panel*>(nullptr));
	delete gauge;
}

TEST_F(AnimationVariableTest, EachTextureFileHasOneId)
{
	Panel first, second;
	first.PerformApplySchemeSettings();
	second.PerformApplySchemeSettings();
	EXPECT_NE(kInvalidTexture, first.GetBackgroundTexture(1));
	// Two panels that name the same file share one id, while different files get different ids.
	EXPECT_EQ(first.GetBackgroundTexture(1), second.GetBackgroundTexture(1));
	EXPECT_NE(first.GetBackgroundTexture(1), first.GetBackgroundTexture(2));
	KeyValues* texture = new KeyValues("Texture3");
	ASSERT_TRUE(first.RequestInfo(texture));
	// The variable reads back as the texture's file name, although the panel stores an id.
	EXPECT_STREQ("panex/hud/800corner3", texture->GetString("Texture3"));
	texture->SetString("Texture3", "");
	first.SetInfo(texture);
	EXPECT_EQ(kInvalidTexture, first.GetBackgroundTexture(3));
	ASSERT_TRUE(first.RequestInfo(texture));
	EXPECT_STREQ("", texture->GetString("Texture3"));
	texture->deleteThis();
}

TEST_F(AnimationVariableTest, ConvertersRegisterOncePerType)
{
	qv::LogCapture log;
	EXPECT_NE(nullptr, FindConverter("proportional_int"));
	// Both names must give the very same object, so pointers are compared.
	EXPECT_EQ(FindConverter("HFont"), FindConverter("panex::HFont"));
	EXPECT_EQ(FindConverter("char"), FindConverter("string"));
	IPanelAnimationPropertyConverter* first = FindConverter("float");
	// Offers the int converter under a name already taken; the lookup below must still return the
	// first one.
	AddConverter("float", FindConverter("int"));
	EXPECT_EQ(first, FindConverter("float"));
	EXPECT_TRUE(log.Contains("Already have converter for type float, ignoring...\n"));
}

TEST_F(AnimationVariableTest, MapsPrintTheirVariablesAndBases)
{
	MeterPanel gauge;
	EXPECT_EQ(FindPanelAnimationMap("panex::MeterPanel"), FindPanelAnimationMap("meterpanel"));
	// Capture starts after the panel is built, so messages from registering its class stay out of
	// the log.
	qv::LogCapture log;
	PrintPanelAnimationMap("MeterPanel");
	EXPECT_TRUE(log.Contains("MeterPanel\n  proportional_float gap\n")) << log.Text();
	// The base's map follows under its own heading, with its variables in the order they were
	// declared.
	EXPECT_TRUE(log.Contains("Panel\n  float alpha\n  int PaintBackgroundType\n  textureid Texture1\n")) << log.Text();
	log.Clear();
	PrintPanelAnimationMap("Nope");
	// Compares the whole log, so an unknown class must print this one line and nothing else.
	EXPECT_EQ("No such Panel Animation class Nope\n", log.Text());
	log.Clear();
	// Null prints each map on its own, in no order the test relies on, so the two headings are
	// checked separately.
	PrintPanelAnimationMap(nullptr);
	EXPECT_TRUE(log.Contains("MeterPanel\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Panel\n  float alpha\n")) << log.Text();
}
} // namespace
