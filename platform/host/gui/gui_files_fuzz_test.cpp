// Mutated scheme and token files through the GUI library's readers: whatever
// they make of the text, lookups, borders and images stay sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Samples come from the source tree, so both campaigns start from the real resource files.
std::string ReadSample(const char* relative) { return qv::ReadSourceFile(std::string("game/resource/") + relative); }

TEST(GuiFilesFuzz, MutatedSchemesAreReadOrRefused)
{
	// The short second seed holds each block kind in little text, so mutations soon strike
	// structure. Its setting X points at colour A, which puts the indirect lookup within reach
	// too.
	std::vector<std::string> seeds = {
		ReadSample("PanexScheme.res"),
		"S { Colors { A \"1 2 3 4\" } BaseSettings { X A Y \"5 6 7\" } Fonts { F { tall 9 } }\n"
		" Borders { B { inset \"1 1 1 1\" backgroundtype 1 Top { 1 { color A offset \"1 1\" } } } }\n"
		" Images { i { wide 2 tall 3 shape corner_br } } }",
	};
	// With a missing sample the campaign would mutate little but the short seed and could still
	// pass.
	ASSERT_GT(seeds[0].size(), 100u) << "the sample scheme is read from the source tree";
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"Colors", "Fonts", "Borders", "Images", "BaseSettings", "tall",
													  "inset", "offset", "shape", "\"255 255 255 255\"", "{ }"}));
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  // A fresh GUI for each input keeps the schemes and fonts of one
								  // mutation from answering for the next.
								  CHostGui gui;
								  panex::HScheme handle = gui.Schemes().LoadSchemeFromText("fuzz.res", input, "Fuzz");
								  panex::ISchemeData* scheme = gui.Schemes().GetSchemeData(handle);
								  // Even refused text must leave a handle that resolves to a
								  // scheme.
								  ASSERT_NE(nullptr, scheme);
								  // The colours found are ignored, since a mutation may change
								  // them; the lookups only have to return.
								  for (const char* name : {"White", "A", "X", "Y", "Panel.BgColor", "", "1 2 3"})
									  scheme->GetColor(name, Color(1, 1, 1, 1));
								  ASSERT_NE(panex::kInvalidFont, scheme->GetFont("Default"));
								  gui.Surface().BeginFrame();
								  for (const char* name : {"B", "ButtonBorder", "FrameBorder"})
									  if (panex::IBorder* border = scheme->GetBorder(name))
										  border->Paint(40, 30);
								  for (const char* name : {"i", "panex/hud/800corner1"})
									  if (panex::IImage* image = gui.Schemes().GetImage(name, false))
										  image->Paint();
							  });
	// A failed ASSERT leaves only the lambda, so the count is checked here to show that the
	// campaign ran.
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}

TEST(GuiFilesFuzz, MutatedTokenFilesAreReadOrRefused)
{
	std::vector<std::string> seeds = {ReadSample("tokens_english.txt"),
									  "lang { Language English Tokens { A \"a\\nb\" B \"\xE2\x98\x83\" } }"};
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"Tokens", "Language", "\\n", "\"#\"", "\xF0\x9F\x98\x80"}));
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  CHostGui gui;
								  CGuiLocalize& localize = gui.Localize();
								  bool read = localize.AddText("fuzz.txt", input);
								  // The table starts empty, so a refused file must leave nothing
								  // half added.
								  ASSERT_TRUE(read || localize.Count() == 0);
								  for (panex::StringIndex_t i = 0; i < localize.Count(); ++i)
								  {
									  // Sixteen bytes make longer values take the cutting path of
									  // the conversion.
									  char narrow[16];
									  localize.ConvertWideToNarrow(localize.GetValueByIndex(i), narrow, sizeof(narrow));
									  // Each name must lead back to its own value, even when a
									  // mutation repeats a name.
									  ASSERT_EQ(localize.GetValueByIndex(i), localize.Find(localize.GetNameByIndex(i)));
								  }
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace
