// Reading the scene text format.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/iscenetokenprocessor.h"

namespace
{

// Keywords are compared through NamesEqual, while the braces below are matched exactly with
// strcmp.
bool IsToken(ISceneTokenProcessor* tokenizer, const char* text)
{
	return choreo::NamesEqual(tokenizer->CurrentToken(), text);
}

// The end shows as an empty current token, so a loop can test for it after a read without having
// kept GetToken's result.
bool AtEnd(ISceneTokenProcessor* tokenizer) { return tokenizer->CurrentToken()[0] == '\0'; }

// A block opens with "{"; anything else is reported and skipped as if the
// brace had been there.
void ExpectOpenBrace(ISceneTokenProcessor* tokenizer, const char* message)
{
	if (strcmp(tokenizer->CurrentToken(), "{") != 0)
		tokenizer->Error("%s", message);
}

bool IsCloseBrace(ISceneTokenProcessor* tokenizer) { return strcmp(tokenizer->CurrentToken(), "}") == 0; }

// atof gives 0 for text that is not a number, so a misplaced word becomes 0 here without a report.
float TokenFloat(ISceneTokenProcessor* tokenizer) { return (float)atof(tokenizer->CurrentToken()); }

int TokenInt(ISceneTokenProcessor* tokenizer) { return atoi(tokenizer->CurrentToken()); }

// Walks the entries of the block whose "{" is the current token. parseEntry
// starts on an entry's first token and leaves its last one current. Returns
// true on the closing "}" (left current), false at the end of data, which is
// reported with endMessage; a null endMessage lets the end close the block
// silently, as it does for actors and channels.
template <typename ParseEntry>
bool ParseBlock(ISceneTokenProcessor* tok, const char* braceMessage, const char* endMessage, ParseEntry parseEntry)
{
	// A wrong token here is used up in place of the brace. In "actor a channel c { } }" the word
	// "channel" is taken as the brace, and "c" becomes the first entry.
	ExpectOpenBrace(tok, braceMessage);
	tok->GetToken(true);
	while (!IsCloseBrace(tok))
	{
		// Data that ends early never yields a "}", so without this test the loop would have no way
		// out.
		if (AtEnd(tok))
		{
			if (endMessage)
				tok->Error("%s", endMessage);
			return false;
		}
		parseEntry();
		// Steps past the entry's last token. For a nested block that is its own "}", which would
		// otherwise be taken for the end of this block.
		tok->GetToken(true);
	}
	return true;
}

// Tag entries are a name and, on the same line, their values; addTag is
// called with the first value current.
template <typename AddTag> void ParseTagBlock(ISceneTokenProcessor* tok, AddTag addTag)
{
	auto readTag = [&]()
	{
		char name[128];
		// The name is copied out before the next read, because the value then takes its place as
		// the current token.
		choreo::CopyName(name, sizeof(name), tok->CurrentToken());
		tok->GetToken(false);
		addTag(name);
	};
	// The result can be dropped: at the end of data the enclosing block finds the end as well and
	// stops by itself.
	ParseBlock(tok, "expecting {\n", "expecting relative tag\n", readTag);
}

// "time value" pairs, kept in file order.
bool ParseSampleBlock(ISceneTokenProcessor* tok, const char* endMessage, std::vector<CChoreoSample>& samples)
{
	auto readSample = [&]()
	{
		const float time = TokenFloat(tok);
		tok->GetToken(false);
		// The text gives time first, but the sample is built from value and then time, so the time
		// has to be held over the second read.
		samples.push_back(CChoreoSample(TokenFloat(tok), time));
	};
	return ParseBlock(tok, "expecting {\n", endMessage, readSample);
}

} // namespace

// Builds a scene and fills it from the tokenizer. The caller owns the result and gets a scene even
// for malformed text, since ParseFromBuffer has no failing answer. The print function is set only
// after the text has been read.
CChoreoScene* ChoreoLoadScene(const char* filename, IChoreoEventCallback* callback, ISceneTokenProcessor* tokenizer,
							  ChoreoPrintFunc_t pfnPrint)
{
	CChoreoScene* scene = new CChoreoScene(callback);
	scene->ParseFromBuffer(filename, tokenizer);
	scene->SetPrintFunc(pfnPrint);
	return scene;
}

// The tokenizer is kept as a plain pointer, through which ParseActor, ParseChannel, ParseEvent and
// the tag readers take their tokens. The answer is true even when reading stopped at an unknown
// token; that shows only in the report and in the token left current.
bool CChoreoScene::ParseFromBuffer(const char* filename, ISceneTokenProcessor* tokenizer)
{
	choreo::CopyName(m_szFileName, sizeof(m_szFileName), filename);
	m_pTokenizer = tokenizer;
	ParseSceneText();
	return true;
}

// An unexpected token at the top level stops reading; the rest of the text is
// ignored, but what was read is still reconciled.
void CChoreoScene::ParseSceneText()
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	// With a null tokenizer nothing is read, but the reconcile passes below still run.
	if (tok)
	{
		tok->GetToken(true);
		while (!AtEnd(tok))
		{
			if (IsToken(tok, "event"))
			{
				ParseEvent(nullptr, nullptr);
			}
			else if (IsToken(tok, "actor"))
			{
				ParseActor();
			}
			else if (IsToken(tok, "mapname"))
			{
				// A repeated "mapname" replaces the earlier one, so the last in the text wins.
				m_szMapname[0] = '\0';
				tok->GetToken(true);
				SetMapname(tok->CurrentToken());
			}
			else if (IsToken(tok, "fps"))
			{
				tok->GetToken(true);
				int fps = TokenInt(tok);
				// Held to 10..240: "fps 5" gives 10, "fps 500" gives 240, and "fps many" reads as
				// 0 and so gives 10.
				if (fps < 10)
					fps = 10;
				else if (fps > 240)
					fps = 240;
				m_nSceneFPS = fps;
			}
			else if (IsToken(tok, "snap"))
			{
				tok->GetToken(true);
				// Any word other than "on" switches snapping off, so "snap on snap yes" ends with
				// it off.
				m_bUseFrameSnap = IsToken(tok, "on");
			}
			else if (IsToken(tok, "scene_ramp"))
			{
				ParseSceneRamp(tok, this);
			}
			else if (IsToken(tok, "scalesettings"))
			{
				ParseScaleSettings(tok, this);
			}
			else
			{
				tok->Error("unexpected token %s\n", tok->CurrentToken());
				// The unknown token is left current, so a caller can tell an early stop from a
				// full read by looking at the tokenizer.
				break;
			}
			// Every branch leaves its last token current, a value or a closing brace, and this
			// moves on to the next keyword.
			if (!tok->GetToken(true))
				break;
		}
	}

	// These passes wait until the whole text is in, because events refer to one another by name
	// and the one referred to may come later.
	ReconcileTags();
	ReconcileGestureTimes();
	ReconcileCloseCaption();
}

// Reads a text made up of events alone into the given channel. Returns false for a null tokenizer
// or at the first token that is not "event"; events read before that stay in the channel. Unlike
// ParseSceneText, it reconciles tags but neither gesture times nor close captions.
bool CChoreoScene::ImportEvents(ISceneTokenProcessor* tokenizer, CChoreoActor* actor, CChoreoChannel* channel)
{
	// ParseEvent reads through this member, so it has to be set before the loop.
	m_pTokenizer = tokenizer;
	if (!tokenizer)
		return false;
	bool complete = true;
	tokenizer->GetToken(true);
	while (!AtEnd(tokenizer))
	{
		if (!IsToken(tokenizer, "event"))
		{
			tokenizer->Error("unexpected token %s\n", tokenizer->CurrentToken());
			complete = false;
			break;
		}
		ParseEvent(actor, channel);
		if (!tokenizer->GetToken(true))
			break;
	}
	ReconcileTags();
	return complete;
}

// Reads "name { ... }" with "actor" as the current token and leaves the closing brace current.
// AllocActor already ties the actor to the scene, so a block cut short by the end of data still
// leaves an actor there.
CChoreoActor* CChoreoScene::ParseActor()
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	CChoreoActor* actor = AllocActor();

	tok->GetToken(false);
	actor->SetName(tok->CurrentToken());
	tok->GetToken(true);
	auto parseEntry = [&]()
	{
		if (IsToken(tok, "channel"))
		{
			ParseChannel(actor);
		}
		else if (IsToken(tok, "mienwrightmodel"))
		{
			tok->GetToken(true);
			actor->SetMienwrightModelName(tok->CurrentToken());
		}
		else if (IsToken(tok, "active"))
		{
			tok->GetToken(true);
			actor->SetActive(TokenInt(tok) != 0);
		}
		else
		{
			// Only the stray token is dropped. In "actor a { hat channel c { } }" the word "hat"
			// is reported and the channel is still read.
			tok->Error("expecting channel got %s\n", tok->CurrentToken());
		}
	};
	ParseBlock(tok, "expecting {", nullptr, parseEntry);
	return actor;
}

// Works like ParseActor one level down, handing both actor and channel to ParseEvent so that each
// event can be linked to them.
CChoreoChannel* CChoreoScene::ParseChannel(CChoreoActor* actor)
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	CChoreoChannel* channel = AllocChannel();

	tok->GetToken(false);
	channel->SetName(tok->CurrentToken());
	tok->GetToken(true);
	auto parseEntry = [&]()
	{
		if (IsToken(tok, "event"))
		{
			ParseEvent(actor, channel);
		}
		else if (IsToken(tok, "active"))
		{
			tok->GetToken(true);
			channel->SetActive(TokenInt(tok) != 0);
		}
		else
		{
			tok->Error("expecting event got %s\n", tok->CurrentToken());
		}
	};
	ParseBlock(tok, "expecting {", nullptr, parseEntry);

	// Both directions are linked here, also when the end of data closed the block.
	actor->AddChannel(channel);
	channel->SetActor(actor);
	return channel;
}

// Reads "type name { properties }". Properties may come in nearly any order; what depends on
// several of them, such as the old three-value ramp, is worked out after the block. Actor and
// channel are null for an event at the top level of the scene.
CChoreoEvent* CChoreoScene::ParseEvent(CChoreoActor* actor, CChoreoChannel* channel)
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	CChoreoEvent* event = AllocEvent();

	tok->GetToken(false);
	event->SetType(CChoreoEvent::TypeForName(tok->CurrentToken()));
	tok->GetToken(false);
	event->SetName(tok->CurrentToken());
	tok->GetToken(true);

	bool legacyramp = false;
	float ramp[3] = {1.0f, 1.0f, 1.0f};

	auto parseProperty = [&]()
	{
		if (IsToken(tok, "time"))
		{
			tok->GetToken(false);
			const float start = TokenFloat(tok);
			// The end used when the line gives only a start. "time 0.5" runs to 1.0; "time 2.5"
			// also passes 1.0 to SetEndTime, yet the event reads back as 2.5 to 2.5.
			float end = 1.0f;
			if (tok->TokenAvailable())
			{
				tok->GetToken(false);
				end = TokenFloat(tok);
			}
			event->SetStartTime(start);
			event->SetEndTime(end);
		}
		else if (IsToken(tok, "param"))
		{
			tok->GetToken(false);
			event->SetParameters(tok->CurrentToken());
		}
		else if (IsToken(tok, "param2"))
		{
			tok->GetToken(false);
			event->SetParameters2(tok->CurrentToken());
		}
		else if (IsToken(tok, "ramp"))
		{
			legacyramp = true;
			// Reset for each "ramp" line, so a short one does not keep values from an earlier one:
			// "ramp 0.5" means 0.5 1 1.
			ramp[0] = ramp[1] = ramp[2] = 1.0f;
			for (float& value : ramp)
			{
				if (!tok->TokenAvailable())
					break;
				tok->GetToken(false);
				value = TokenFloat(tok);
			}
		}
		else if (IsToken(tok, "event_ramp"))
		{
			ParseEventRamp(tok, event);
		}
		else if (IsToken(tok, "pitch"))
		{
			tok->GetToken(false);
			event->SetPitch(TokenInt(tok));
		}
		else if (IsToken(tok, "yaw"))
		{
			tok->GetToken(false);
			event->SetYaw(TokenInt(tok));
		}
		else if (IsToken(tok, "loopcount"))
		{
			tok->GetToken(false);
			event->SetLoopCount(TokenInt(tok));
		}
		else if (IsToken(tok, "resumecondition"))
		{
			// A bare keyword: being present sets the flag, and no value is read.
			event->SetResumeCondition(true);
		}
		else if (IsToken(tok, "fixedlength"))
		{
			event->SetFixedLength(true);
		}
		else if (IsToken(tok, "lockbodyfacing"))
		{
			event->SetLockBodyFacing(true);
		}
		else if (IsToken(tok, "distancetotarget"))
		{
			tok->GetToken(false);
			event->SetDistanceToTarget(TokenFloat(tok));
		}
		else if (IsToken(tok, "tags"))
		{
			ParseRelativeTags(event);
		}
		else if (IsToken(tok, "flextimingtags"))
		{
			ParseTimingTags(event);
		}
		else if (IsToken(tok, "absolutetags"))
		{
			ParseAbsoluteTags(event);
		}
		else if (IsToken(tok, "sequenceduration"))
		{
			tok->GetToken(false);
			event->SetGestureSequenceDuration(TokenFloat(tok));
		}
		else if (IsToken(tok, "relativetag"))
		{
			char tagname[128];
			tok->GetToken(false);
			// Copied because the next read, for the second name, replaces the current token.
			choreo::CopyName(tagname, sizeof(tagname), tok->CurrentToken());
			tok->GetToken(false);
			event->SetUsingRelativeTag(true, tagname, tok->CurrentToken());
		}
		else if (IsToken(tok, "flexanimations"))
		{
			ParseFlexAnimations(tok, event, true);
		}
		else if (IsToken(tok, "cctype"))
		{
			tok->GetToken(false);
			event->SetCloseCaptionType(CChoreoEvent::CCTypeForName(tok->CurrentToken()));
		}
		else if (IsToken(tok, "cctoken"))
		{
			tok->GetToken(false);
			event->SetCloseCaptionToken(tok->CurrentToken());
		}
		else if (IsToken(tok, "cc_usingcombinedfile"))
		{
			event->SetUsingCombinedFile(true);
		}
		else if (IsToken(tok, "cc_combinedusesgender"))
		{
			event->SetCombinedUsingGenderToken(true);
		}
		else if (IsToken(tok, "cc_noattenuate"))
		{
			event->SetSuppressingCaptionAttenuation(true);
		}
		// Anything else is skipped on its own.
	};
	ParseBlock(tok, "expecting {\n", "expecting more tokens!", parseProperty);

	if (channel)
		channel->AddEvent(event);
	event->SetActor(actor);
	event->SetChannel(channel);

	// The old ramp counts only if no event_ramp gave samples, whichever came first, and three ones
	// mean no ramp at all.
	if (legacyramp && event->GetRampCount() == 0 && !(ramp[0] == 1.0f && ramp[1] == 1.0f && ramp[2] == 1.0f))
	{
		const float d = event->GetDuration();
		// For a 2 second event, "ramp 0.5 0.8 1" gives times 1.0, 1.5 and 2.0, all with value 0.8.
		// The duration is taken here because "time" may follow "ramp" in the block.
		const float rampin = d * (1.0f - ramp[0]);
		const float rampout = d * ramp[2];
		event->AddRamp(rampin, ramp[1]);
		event->AddRamp((rampin + rampout) * 0.5f, ramp[1]);
		event->AddRamp(rampout, ramp[1]);
		// The times can come out reversed: "ramp 0.2 1 0.2" over 2 seconds gives 1.6, 1.0 and 0.4.
		event->ResortRamp();
	}
	return event;
}

void CChoreoScene::ParseRelativeTags(CChoreoEvent* event)
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	tok->GetToken(true);
	ParseTagBlock(tok, [&](const char* name) { event->AddRelativeTag(name, TokenFloat(tok)); });
}

void CChoreoScene::ParseTimingTags(CChoreoEvent* event)
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	tok->GetToken(true);
	auto addTag = [&](const char* name)
	{
		// The percentage is held while the next token, the lock flag, is read; any nonzero number
		// locks the tag.
		const float percentage = TokenFloat(tok);
		tok->GetToken(false);
		event->AddTimingTag(name, percentage, TokenInt(tok) != 0);
	};
	ParseTagBlock(tok, addTag);
}

void CChoreoScene::ParseAbsoluteTags(CChoreoEvent* event)
{
	ISceneTokenProcessor* tok = m_pTokenizer;
	tok->GetToken(true);
	// Kept as an int so that a negative answer, meaning an unknown base, can be tested before the
	// cast to the enum.
	const int type = CChoreoEvent::TypeForAbsoluteTagName(tok->CurrentToken());
	if (type < 0)
		tok->Error("expecting valid tag type!!!");
	tok->GetToken(true);
	// An unknown base is still read through so the rest of the event parses.
	auto addTag = [&](const char* name)
	{
		if (type >= 0)
			event->AddAbsoluteTag((CChoreoEvent::AbsTagType)type, name, TokenFloat(tok));
	};
	ParseTagBlock(tok, addTag);
}

// Reads tracks of the form "name [disabled] [combo] [range min max] { samples }", with a second
// sample list after a combo. With reset, tracks from an earlier block are removed first, so the
// last block in an event wins.
void CChoreoScene::ParseFlexAnimations(ISceneTokenProcessor* tok, CChoreoEvent* event, bool reset)
{
	if (reset)
	{
		event->RemoveAllFlexAnimationTracks();
		event->SetTrackLookupSet(false);
	}

	bool samplesusetime = false;
	tok->GetToken(true);
	if (IsToken(tok, "samples_use_time"))
	{
		samplesusetime = true;
		tok->GetToken(true);
	}
	// Taken from the event as read so far, so "time" must stand before this block when samples are
	// fractions. Over 2 seconds, a sample at 0.5 lands at 1.0.
	const float duration = event->GetEndTime() - event->GetStartTime();

	auto parseTrack = [&]()
	{
		char name[128];
		choreo::CopyName(name, sizeof(name), tok->CurrentToken());
		bool active = true, combo = false;
		float minvalue = 0.0f, maxvalue = 1.0f;

		// The optional words are accepted in this order only. Each one found is stepped over, so
		// the current token ends up on the sample list's "{".
		tok->GetToken(true);
		if (IsToken(tok, "disabled"))
		{
			active = false;
			tok->GetToken(true);
		}
		if (IsToken(tok, "combo"))
		{
			combo = true;
			tok->GetToken(true);
		}
		if (IsToken(tok, "range"))
		{
			tok->GetToken(false);
			minvalue = TokenFloat(tok);
			tok->GetToken(false);
			maxvalue = TokenFloat(tok);
			tok->GetToken(true);
		}

		std::vector<CChoreoSample> samples[2];
		const int lists = combo ? 2 : 1;
		for (int list = 0; list < lists; ++list)
		{
			ParseSampleBlock(tok, "expecting flex animation data\n", samples[list]);
			// Without "samples_use_time" the times are fractions of the event.
			if (!samplesusetime)
				for (CChoreoSample& sample : samples[list])
					sample.flTime *= duration;
			// Moves from the first list's "}" to the second's "{". After the last list the brace
			// stays current, as ParseBlock requires of an entry.
			if (combo && list == 0)
				tok->GetToken(true);
		}

		// A disabled track with an empty first list is dropped; an active one is kept even without
		// samples.
		if (active || !samples[0].empty())
		{
			CFlexAnimationTrack* track = event->AddFlexAnimationTrack(name);
			track->SetTrackActive(active);
			track->SetComboType(combo);
			track->SetMin(minvalue);
			track->SetMax(maxvalue);
			for (int list = 0; list < 2; ++list)
				for (const CChoreoSample& sample : samples[list])
					track->AddSample(sample.flTime, sample.flValue, list);
			// Samples were added in file order, which need not be time order.
			track->Resort(0);
			track->Resort(1);
		}
	};
	ParseBlock(tok, "expecting {\n", "expecting flex animation data\n", parseTrack);
}

// Steps from the ramp keyword to its "{" and reads the pairs; shared by event and scene ramps.
bool CChoreoScene::ParseRampBlock(ISceneTokenProcessor* tok, std::vector<CChoreoSample>& samples)
{
	tok->GetToken(true);
	return ParseSampleBlock(tok, "expecting ramp data\n", samples);
}

void CChoreoScene::ParseEventRamp(ISceneTokenProcessor* tok, CChoreoEvent* event)
{
	std::vector<CChoreoSample> samples;
	// The result is not looked at: pairs read before a premature end are still applied.
	ParseRampBlock(tok, samples);
	for (const CChoreoSample& sample : samples)
		event->AddRamp(sample.flTime, sample.flValue);
	event->ResortRamp();
}

void CChoreoScene::ParseSceneRamp(ISceneTokenProcessor* tok, CChoreoScene* scene)
{
	// A later scene_ramp block replaces an earlier one instead of adding to it.
	scene->m_SceneRamp.clear();
	std::vector<CChoreoSample> samples;
	ParseRampBlock(tok, samples);
	// AddSceneRamp takes the value before the time, the reverse of AddRamp on an event.
	for (const CChoreoSample& sample : samples)
		scene->AddSceneRamp(sample.flValue, sample.flTime, false);
	scene->ResortSceneRamp();
}

void CChoreoScene::ParseScaleSettings(ISceneTokenProcessor* tok, CChoreoScene* scene)
{
	tok->GetToken(true);
	auto readSetting = [&]()
	{
		char name[256];
		choreo::CopyName(name, sizeof(name), tok->CurrentToken());
		tok->GetToken(false);
		int value = TokenInt(tok);
		// Zero, negative numbers and text that is not a number all become 100; 1 is the smallest
		// value kept.
		if (value < 1)
			value = 100;
		scene->SetScaleSetting(name, value);
	};
	ParseBlock(tok, "expecting {\n", "expecting scalesettings data\n", readSetting);
}
