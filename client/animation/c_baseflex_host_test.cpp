// The sample's face under the host: it speaks a sentence whose voice wave has
// sentence data, its lips follow the phonemes through the sample's phoneme
// file, it blinks, and a picture shows the curves over 2 s (blink red, jaw
// green, mouth corners blue, chin yellow; the grey line is 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseflex.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/mouthinfo.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/flexsettings_test_util.h"

namespace
{
// The sample's phoneme file: which mouth each phoneme code (a letter) makes.
CFlexSettingsWriter SamplePhonemes()
{
	// Each pair in a setting is a place in this list and a weight, so the order counts: "wide" is
	// jaw_drop 0.3 with both corner pullers at 0.6. "open" splits a full jaw into 0.7 and 0.3,
	// which the model's rules add up again.
	CFlexSettingsWriter file;
	file.controllers = {"jaw_drop", "ah", "right_corner_puller", "left_corner_puller", "chin_raiser"};
	file.settings.push_back({"rest", 0, {{0, 0.15f}}, {}});
	file.settings.push_back({"open", 0, {{0, 0.7f}, {1, 0.3f}}, {}});
	file.settings.push_back({"wide", 0, {{0, 0.3f}, {2, 0.6f}, {3, 0.6f}}, {}});
	file.settings.push_back({"round", 0, {{0, 0.3f}, {4, 0.5f}}, {}});
	file.settings.push_back({"closed", 0, {{4, 0.6f}}, {}});
	// One key for each of the 128 character codes, all starting at setting 0, "rest". A letter
	// named in none of the loops below, such as "h" or "l", therefore leaves the jaw at 0.15.
	file.phonemeKeys.assign(128, 0);
	for (char c : std::string("ao"))
		file.phonemeKeys[static_cast<size_t>(c)] = 1;
	for (char c : std::string("ei"))
		file.phonemeKeys[static_cast<size_t>(c)] = 2;
	for (char c : std::string("uw"))
		file.phonemeKeys[static_cast<size_t>(c)] = 3;
	for (char c : std::string("mbp"))
		file.phonemeKeys[static_cast<size_t>(c)] = 4;
	return file;
}

// One drawn frame of the face. The flex values and the voice count are taken together, so a test
// can hold the one against the other at the same time.
struct FaceFrame
{
	// Seconds since the first frame with a voice, so the first record has time 0.
	float time = 0.0f;
	std::vector<float> values; // blink, jaw, smile, lids, brow, chin
	int voices = 0;
};
// Places in FaceFrame::values and in a draw's flex list. They must follow the descriptor order of
// the sample model; 3 and 4 are left out because no test here reads them.
enum
{
	kBlink = 0,
	kJaw = 1,
	kSmile = 2,
	kChin = 5
};

// Client 1 watches the sample's face say its first sentence: one record a frame,
// timed from the first frame the voice is in the face's mouth record.
const std::vector<FaceFrame>& SpokenSentence()
{
	// Recorded once and kept for the process, because two tests read the same run. The second
	// caller gets the stored frames back without starting the level again.
	static std::vector<FaceFrame> frames;
	if (!frames.empty())
		return frames;
	ClientLevel level("flex_demo");
	CQvHost& host = ClientTestHost();
	cvar->FindVar("flex_talk")->SetValueString("-1");
	float start = -1.0f;
	// The 600 ticks end the loop when no voice ever starts. The test of start has to come first:
	// frames is still empty while start is negative, and back() on an empty vector is undefined.
	for (int tick = 0; tick < 600 && (start < 0.0f || frames.back().time < 3.0f); ++tick)
	{
		host.RunTicks(1);
		for (const CHostModelDraw& draw : host.ModelRender().m_draws)
		{
			// The face is told from the other drawn models by its six flex values alone. Another
			// model with six descriptors in this level would be recorded as well.
			if (draw.flex.size() != 6)
				continue;
			IClientEntity* entity = host.ClientEntityList()->ClientEntityAtIndex(draw.entityIndex);
			CMouthInfo* mouth = entity ? entity->GetMouth() : nullptr;
			const int voices = mouth ? mouth->m_nVoiceSources : 0;
			const float now = host.ClientGlobalsRecord().curtime;
			// Silent frames are dropped only before the voice starts. Later ones are kept, since
			// the test needs them to see the mouth rest and the voice count fall to 0.
			if (start < 0.0f && voices == 0)
				continue;
			if (start < 0.0f)
				start = now;
			frames.push_back({now - start, draw.flex, voices});
			if (std::getenv("QV_PRINT_FACE"))
				printf("%.3f v%d blink %.2f jaw %.2f smile %.2f chin %.2f\n", now - start, voices, draw.flex[0],
					   draw.flex[1], draw.flex[2], draw.flex[5]);
		}
	}
	return frames;
}

// Both ends of the window count. The peak starts at 0, so a window without frames gives 0, and so
// does a descriptor that stays negative.
float Peak(const std::vector<FaceFrame>& frames, int descriptor, float from, float to)
{
	float peak = 0.0f;
	for (const FaceFrame& frame : frames)
		if (frame.time >= from && frame.time <= to)
			peak = std::max(peak, frame.values[static_cast<size_t>(descriptor)]);
	return peak;
}
} // namespace

TEST(ClientFaceHost, TheSamplesPhonemeFileIsTheTableAbove)
{
	const std::string path = qv::SourceDir() + "/game/expressions/phonemes.vfe";
	const std::vector<uint8_t> expected = SamplePhonemes().Write();
	// Writing comes before reading, so a run with the variable set compares the fresh file with
	// its own bytes. Binary mode keeps a byte equal to a newline from being translated on some
	// platforms.
	if (std::getenv("QV_WRITE_SAMPLE_FILES"))
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(expected.data()),
													static_cast<std::streamsize>(expected.size()));
	std::ifstream in(path, std::ios::binary);
	// The stream-buffer iterators take every byte, where formatted reading would skip white space.
	// A file that can't be opened gives an empty vector, and the comparison below then fails.
	const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	EXPECT_EQ(bytes, expected) << "run with QV_WRITE_SAMPLE_FILES=1 to write it again";
}

TEST(ClientFaceHost, TheLipsFollowTheSentenceAndTheEyesBlink)
{
	const std::vector<FaceFrame>& frames = SpokenSentence();
	// Peak gives 0 for a window without frames, so the upper bounds below would hold on an empty
	// recording. This stops the test first.
	ASSERT_GT(frames.size(), 100u);
	// "hello there" (sound/face/hello_there.txt): the open "o" from 0.45 s, the wide "e"
	// from 0.95 s; the sentence lasts 2 s (scripts/sentences.txt).
	EXPECT_GT(Peak(frames, kJaw, 0.45f, 0.7f), 0.9f) << "the jaw opens on the o";
	// "o" maps to the "open" setting, which holds no corner puller.
	EXPECT_LT(Peak(frames, kSmile, 0.45f, 0.7f), 0.01f);
	// "e" maps to "wide", which pulls both corners by 0.6; the bound leaves some room below that.
	EXPECT_GT(Peak(frames, kSmile, 0.95f, 1.2f), 0.4f) << "the corners pull on the e";
	// Even the "rest" setting drops the jaw by 0.15, so a peak under 0.01 shows that no phoneme is
	// weighed in any more.
	EXPECT_LT(Peak(frames, kJaw, 1.6f, 3.0f), 0.01f) << "the mouth rests after the last phoneme";
	// The change is expected at 1.99 s and not at 2 s, so a frame whose float time comes out as
	// 1.9999 already counts as silent.
	for (const FaceFrame& frame : frames)
		EXPECT_EQ(frame.voices, frame.time < 1.99f ? 1 : 0)
			<< "at " << frame.time << " s: the host keeps the voice in the mouth record while the wave plays";
	EXPECT_GT(Peak(frames, kBlink, 0.0f, 3.0f), 0.9f) << "the eyes blink";
}

TEST(ClientFaceHost, AVoiceTheClientPlaysMovesTheLipsToo)
{
	ClientLevel level("flex_demo");
	CQvHost& host = ClientTestHost();
	// The face is looked up among the drawn models, so the host has to run before the search.
	host.RunTicks(2);
	int face = -1;
	for (const CHostModelDraw& draw : host.ModelRender().m_draws)
		if (draw.flex.size() == 6)
			face = draw.entityIndex;
	// Rejects both the -1 of a search without a match and index 0, which is the world.
	ASSERT_GT(face, 0);
	// "welcome" (sound/face/welcome.txt): the rounded "u" from 0.45 s, the closed "m" from 0.55 s.
	host.ClientEngineSound().EmitSound(face, 2, "face/welcome.wav", 1.0f, 0.8f, 0, 100);
	float chin = 0.0f, jaw = 0.0f;
	const float start = host.ClientGlobalsRecord().curtime;
	while (host.ClientGlobalsRecord().curtime < start + 0.7f)
	{
		host.RunTicks(1);
		for (const CHostModelDraw& draw : host.ModelRender().m_draws)
			if (draw.entityIndex == face && draw.flex.size() == 6)
			{
				chin = std::max(chin, draw.flex[kChin]);
				jaw = std::max(jaw, draw.flex[kJaw]);
			}
	}
	// The "round" setting of the "u" raises the chin by 0.5 and "closed" of the "m" by 0.6, while
	// "round" also drops the jaw by 0.3. Both bounds lie below these weights.
	EXPECT_GT(chin, 0.3f);
	EXPECT_GT(jaw, 0.2f);

	// A filter of no width would divide by it: the window counts as a thousandth of a second.
	ConVar* filter = cvar->FindVar("phonemefilter");
	ASSERT_NE(filter, nullptr);
	filter->SetValueString("0");
	host.ClientEngineSound().EmitSound(face, 2, "face/welcome.wav", 1.0f, 0.8f, 0, 100);
	bool finite = true;
	jaw = 0.0f;
	const float again = host.ClientGlobalsRecord().curtime;
	while (host.ClientGlobalsRecord().curtime < again + 0.5f)
	{
		host.RunTicks(1);
		for (const CHostModelDraw& draw : host.ModelRender().m_draws)
			if (draw.entityIndex == face && draw.flex.size() == 6)
			{
				// Checked apart from the peak, because std::max(jaw, NaN) returns jaw and would
				// hide a bad frame. One such frame keeps finite false to the end.
				finite = finite && std::isfinite(draw.flex[kJaw]);
				jaw = std::max(jaw, draw.flex[kJaw]);
			}
	}
	// Put back by hand before the checks. An ASSERT placed between the two settings would return
	// early and leave the width at 0 for the tests that follow.
	filter->SetValueString("0.08");
	EXPECT_TRUE(finite);
	EXPECT_GT(jaw, 0.2f);
	// A voice on another channel is no voice.
	host.ClientEngineSound().StopSound(face, 2, "face/welcome.wav");
	// Only the channel differs from the calls above, 1 in place of 2, and the sound on channel 2
	// has been stopped. A count of 0 must then come from the channel.
	host.ClientEngineSound().EmitSound(face, 1, "face/welcome.wav", 1.0f, 0.8f, 0, 100);
	host.RunTicks(1);
	IClientEntity* entity = host.ClientEntityList()->ClientEntityAtIndex(face);
	ASSERT_NE(entity, nullptr);
	EXPECT_EQ(entity->GetMouth()->m_nVoiceSources, 0);
}

TEST(ClientFaceHost, FaceCurvesPicture)
{
	const std::vector<FaceFrame>& frames = SpokenSentence();
	ASSERT_FALSE(frames.empty());
	constexpr int kWide = 800, kTall = 300, kMargin = 20;
	CHostGui gui;
	gui.SetScreenSize(kWide, kTall);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	// The time axis, with a mark every half second.
	auto px = [](float time) { return kMargin + static_cast<int>(time / 2.0f * (kWide - 2 * kMargin)); };
	// Values up to 1.25: the rules add the jaw's two controllers.
	auto py = [](float value) { return kTall - kMargin - static_cast<int>(value / 1.25f * (kTall - 2 * kMargin)); };
	// Rows grow downwards: value 0 lies on row 280 and value 1 on row 72, while 0.5 s falls on
	// column 210.
	surface.SetDrawColor(90, 90, 100, 255);
	surface.DrawLine(px(0.0f), py(0.0f), px(2.0f), py(0.0f));
	surface.SetDrawColor(60, 60, 70, 255);
	surface.DrawLine(px(0.0f), py(1.0f), px(2.0f), py(1.0f));
	surface.SetDrawColor(90, 90, 100, 255);
	for (int mark = 0; mark <= 4; ++mark)
		surface.DrawLine(px(0.5f * mark), py(0.0f), px(0.5f * mark), py(0.0f) + 6);
	struct Curve
	{
		int descriptor;
		int r, g, b;
	};
	for (const Curve& curve : {Curve{kBlink, 240, 80, 80}, Curve{kJaw, 120, 200, 120}, Curve{kSmile, 120, 170, 240},
							   Curve{kChin, 230, 200, 90}})
	{
		surface.SetDrawColor(curve.r, curve.g, curve.b, 255);
		// Each segment joins a frame to the one before it, hence the start at 1. The recording
		// runs on to about 3 s, but px puts 2 s at the right margin, so later frames are left out.
		for (size_t i = 1; i < frames.size() && frames[i].time <= 2.0f; ++i)
			surface.DrawLine(px(frames[i - 1].time), py(frames[i - 1].values[static_cast<size_t>(curve.descriptor)]),
							 px(frames[i].time), py(frames[i].values[static_cast<size_t>(curve.descriptor)]));
	}
	CGuiRaster picture(kWide, kTall);
	picture.Replay(surface);
	// Only the writing is checked. The curves are there to be looked at, and no pixel is compared.
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_face_curves.png").c_str()));
}

TEST(ClientFaceHost, AVoiceComesFromTheMouthOtherSoundsFromTheEntity)
{
	ClientLevel level("flex_demo");
	CQvHost& host = ClientTestHost();
	host.RunTicks(10);
	C_BaseFlex* face = nullptr;
	// The cast gives null for an entity that is no C_BaseFlex, which the assertion below catches.
	for (const CHostModelDraw& draw : host.ModelRender().m_draws)
		if (draw.flex.size() == 6)
			face = dynamic_cast<C_BaseFlex*>(host.ClientEntityList()->ClientEntityAtIndex(draw.entityIndex));
	ASSERT_NE(face, nullptr);
	ASSERT_GT(face->GetMouthAttachment(), 0);
	Vector mouth;
	QAngle mouthAngles;
	ASSERT_TRUE(face->GetAttachment(face->GetMouthAttachment(), mouth, mouthAngles));
	ASSERT_GT((mouth - face->GetAbsOrigin()).Length(), 1.0f) << "the fixture needs a mouth away from the feet";

	struct Case
	{
		int kind;
		bool fromMouth;
	};
	for (const Case& c : {Case{SoundSpatialization::KIND_VOICE, true}, Case{SoundSpatialization::KIND_START, false},
						  Case{SoundSpatialization::KIND_UPDATE, false}})
	{
		// Origin and radius start at values the answer must not leave behind: a radius still at -1
		// would show that the call returned true without filling it.
		Vector origin(-1, -1, -1);
		QAngle angles;
		float radius = -1.0f;
		SoundSpatialization info;
		info.kind = c.kind;
		info.origin = &origin;
		info.angles = &angles;
		info.radius = &radius;
		ASSERT_TRUE(face->GetSoundSpatialization(info)) << "kind " << c.kind;
		// The assertion above keeps these two points more than 1 unit apart, so with a tolerance
		// of 0.01 the wrong one can't pass.
		const Vector expected = c.fromMouth ? mouth : face->GetAbsOrigin();
		EXPECT_LT((origin - expected).Length(), 0.01f) << "kind " << c.kind;
		EXPECT_GE(radius, 0.0f) << "kind " << c.kind;
	}

	// Only the outputs asked for are written.
	SoundSpatialization onlyRadius;
	onlyRadius.kind = SoundSpatialization::KIND_VOICE;
	float radius = -1.0f;
	onlyRadius.radius = &radius;
	EXPECT_TRUE(face->GetSoundSpatialization(onlyRadius));
	EXPECT_GE(radius, 0.0f);

	// The world answers without filling anything.
	IClientEntity* world = host.ClientEntityList()->ClientEntityAtIndex(0);
	ASSERT_NE(world, nullptr);
	// Three different numbers, so that a write to any one component shows.
	Vector untouched(7, 8, 9);
	SoundSpatialization worldInfo;
	worldInfo.origin = &untouched;
	EXPECT_TRUE(world->GetSoundSpatialization(worldInfo));
	EXPECT_EQ(untouched, Vector(7, 8, 9));
}
