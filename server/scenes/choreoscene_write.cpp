// Writing, exporting and printing the scene text format.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/engine/ifilesystem.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"

namespace
{

// The attribute has GCC and Clang check each argument against the format string. It sits on a
// separate declaration because GCC rejects such an attribute placed after the parameters of a
// definition.
void FilePrintf(std::string& out, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Appends to out and never clears it, so the savers can build one text through nested calls. The
// indent is two spaces per level, and level 0 adds none, which lets a caller extend a line it has
// already begun.
void FilePrintf(std::string& out, int level, const char* fmt, ...)
{
	for (int i = 0; i < level; ++i)
		out += "  ";

	// Lines are short; only a long name needs the second, sized pass.
	char line[512];
	va_list args;
	va_start(args, fmt);
	va_list copy;
	// The first vsnprintf uses up args, so the sized pass needs its own copy taken beforehand.
	va_copy(copy, args);
	const int needed = vsnprintf(line, sizeof(line), fmt, args);
	// The count leaves out the terminator: 511 characters still fit the buffer, while 512 would be
	// cut and go to the second pass. A zero or negative result appends nothing after the indent.
	if (needed > 0 && (size_t)needed < sizeof(line))
	{
		out.append(line, (size_t)needed);
	}
	else if (needed > 0)
	{
		const size_t at = out.size();
		// vsnprintf also writes a terminator, so the string grows by one extra byte here and drops
		// it again in the last resize.
		out.resize(at + (size_t)needed + 1);
		vsnprintf(&out[at], (size_t)needed + 1, fmt, copy);
		out.resize(at + (size_t)needed);
	}
	va_end(copy);
	va_end(args);
}

// Gives false for a null file system or name, a failed open, or a write count that differs from
// the text length.
bool WriteTextFile(IFileSystem* filesystem, const char* filename, const std::string& text)
{
	if (!filesystem || !filename)
		return false;
	FileRef file = filesystem->Open(filename, "wt");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const int written = filesystem->Write(text.data(), (int)text.size(), file);
	// Closing comes before the length check, so the handle is released for a short write too.
	filesystem->Close(file);
	// A file cut short (a full disk) is no saved scene, though the file opened.
	return written == (int)text.size();
}

} // namespace

// Each row holds time first, then value, with four decimals: a sample of value 1 at 0.25 s becomes
// "0.2500 1.0000". The CChoreoSample constructor takes the two the other way round.
void CChoreoScene::FileSaveRamp(std::string& out, int level, const std::vector<CChoreoSample>& ramp)
{
	FilePrintf(out, level, "event_ramp\n");
	FilePrintf(out, level, "{\n");
	for (const CChoreoSample& sample : ramp)
		FilePrintf(out, level + 1, "%.4f %.4f\n", sample.flTime, sample.flValue);
	FilePrintf(out, level, "}\n");
}

// Writes one header line per track, followed by one braced block for each sample list the track
// uses.
void CChoreoScene::FileSaveFlexAnimations(std::string& out, int level, CChoreoEvent* event)
{
	FilePrintf(out, level, "flexanimations samples_use_time\n");
	FilePrintf(out, level, "{\n");
	for (int i = 0; i < event->GetNumFlexAnimationTracks(); ++i)
	{
		CFlexAnimationTrack* track = event->GetFlexAnimationTrack(i);
		// An inactive track is dropped only when its value list is empty. With samples it is kept
		// and flagged, so switching a track off does not lose its curve.
		if (!track->IsTrackActive() && track->GetNumSamples(0) == 0)
			continue;

		// No newline yet: the flags and the range below are added to this same line, and the
		// newline follows once they are done.
		FilePrintf(out, level + 1, "\"%s\"", track->GetFlexControllerName());
		if (!track->IsTrackActive())
			out += " disabled";
		if (track->IsComboType())
			out += " combo";
		// The range appears only when it differs from 0..1; a track of -1..1 adds " range -1.0
		// 1.0".
		if (track->GetMin(0) != 0.0f || track->GetMax(0) != 1.0f)
			FilePrintf(out, 0, " range %.1f %.1f", track->GetMin(0), track->GetMax(0));
		out += "\n";

		// A combo track writes two blocks, values first and balance second, and the second appears
		// even if it is empty, so the position tells them apart. For a plain track, samples in
		// list 1 are not written.
		const int lists = track->IsComboType() ? 2 : 1;
		for (int list = 0; list < lists; ++list)
		{
			FilePrintf(out, level + 1, "{\n");
			for (int s = 0; s < track->GetNumSamples(list); ++s)
			{
				const CChoreoSample* sample = track->GetSample(s, list);
				FilePrintf(out, level + 2, "%.4f %.4f\n", sample->flTime, sample->flValue);
			}
			FilePrintf(out, level + 1, "}\n");
		}
	}
	FilePrintf(out, level, "}\n");
}

// Writes one event block. Most keys appear only when they differ from a plain value such as zero,
// false or empty, so a missing line carries meaning; time and param are written for each saved
// event.
void CChoreoScene::FileSaveEvent(std::string& out, int level, CChoreoEvent* event)
{
	// An unmarked event leaves no trace in the text, not even an empty block.
	if (!event->IsMarkedForSave())
		return;

	FilePrintf(out, level, "event %s \"%s\"\n", CChoreoEvent::NameForType(event->GetType()), event->GetName());
	FilePrintf(out, level, "{\n");
	const int inner = level + 1;

	FilePrintf(out, inner, "time %f %f\n", event->GetStartTime(), event->GetEndTime());
	FilePrintf(out, inner, "param \"%s\"\n", event->GetParameters());
	// Reads the first character to test for an empty string, so the getter must return a real
	// string and not null.
	if (event->GetParameters2()[0])
		FilePrintf(out, inner, "param2 \"%s\"\n", event->GetParameters2());

	if (event->GetRampCount() > 0)
	{
		// FileSaveRamp takes a vector while the event hands out samples by index, hence the
		// temporary copy.
		std::vector<CChoreoSample> ramp;
		for (int i = 0; i < event->GetRampCount(); ++i)
			ramp.push_back(*event->GetRamp(i));
		FileSaveRamp(out, inner, ramp);
	}
	if (event->GetPitch() != 0)
		FilePrintf(out, inner, "pitch \"%i\"\n", event->GetPitch());
	if (event->GetYaw() != 0)
		FilePrintf(out, inner, "yaw \"%i\"\n", event->GetYaw());
	if (event->IsResumeCondition())
		FilePrintf(out, inner, "resumecondition\n");
	if (event->IsLockBodyFacing())
		FilePrintf(out, inner, "lockbodyfacing\n");
	// Zero and negative distances both count as unset and are left out.
	if (event->GetDistanceToTarget() > 0.0f)
		FilePrintf(out, inner, "distancetotarget %.2f\n", event->GetDistanceToTarget());
	if (event->IsFixedLength())
		FilePrintf(out, inner, "fixedlength\n");

	if (event->GetNumRelativeTags() > 0)
	{
		FilePrintf(out, inner, "tags\n");
		FilePrintf(out, inner, "{\n");
		for (int i = 0; i < event->GetNumRelativeTags(); ++i)
		{
			CChoreoRelativeTag* tag = event->GetRelativeTag(i);
			FilePrintf(out, inner + 1, "\"%s\" %f\n", tag->GetName(), tag->GetPercentage());
		}
		FilePrintf(out, inner, "}\n");
	}

	if (event->GetNumTimingTags() > 0)
	{
		FilePrintf(out, inner, "flextimingtags\n");
		FilePrintf(out, inner, "{\n");
		for (int i = 0; i < event->GetNumTimingTags(); ++i)
		{
			CChoreoTimingTag* tag = event->GetTimingTag(i);
			// The third column is the lock state as 1 or 0: a locked tag "a" halfway through gives
			// "a" 0.500000 1.
			FilePrintf(out, inner + 1, "\"%s\" %f %i\n", tag->GetName(), tag->GetPercentage(),
					   tag->GetLocked() ? 1 : 0);
		}
		FilePrintf(out, inner, "}\n");
	}

	// Writes one block per tag type in enum order, with the type's name in the header. The loop
	// relies on the enum values running from 0 up to NUM_ABS_TAG_TYPES without gaps.
	for (int t = 0; t < CChoreoEvent::NUM_ABS_TAG_TYPES; ++t)
	{
		const CChoreoEvent::AbsTagType type = (CChoreoEvent::AbsTagType)t;
		if (event->GetNumAbsoluteTags(type) == 0)
			continue;
		FilePrintf(out, inner, "absolutetags %s\n", CChoreoEvent::NameForAbsoluteTagType(type));
		FilePrintf(out, inner, "{\n");
		for (int i = 0; i < event->GetNumAbsoluteTags(type); ++i)
		{
			CChoreoAbsoluteTag* tag = event->GetAbsoluteTag(type, i);
			FilePrintf(out, inner + 1, "\"%s\" %f\n", tag->GetName(), tag->GetPercentage());
		}
		FilePrintf(out, inner, "}\n");
	}

	float sequenceduration = 0.0f;
	// The duration is asked for only on gestures, and the call both fills the variable and reports
	// whether there is one. Without a known duration the line is left out instead of writing 0.
	if (event->GetType() == CChoreoEvent::GESTURE && event->GetGestureSequenceDuration(sequenceduration))
		FilePrintf(out, inner, "sequenceduration %f\n", sequenceduration);

	if (event->IsUsingRelativeTag())
		FilePrintf(out, inner, "relativetag \"%s\" \"%s\"\n", event->GetRelativeTagName(), event->GetRelativeWavName());

	if (event->GetNumFlexAnimationTracks() > 0)
		FileSaveFlexAnimations(out, inner, event);

	if (event->GetType() == CChoreoEvent::LOOP)
		FilePrintf(out, inner, "loopcount \"%i\"\n", event->GetLoopCount());

	// A speak event gets its caption type and token even when captions are disabled; the flags
	// below are added only when set. The combined file flag also needs captions that are not
	// disabled.
	if (event->GetType() == CChoreoEvent::SPEAK)
	{
		FilePrintf(out, inner, "cctype \"%s\"\n", CChoreoEvent::NameForCCType(event->GetCloseCaptionType()));
		FilePrintf(out, inner, "cctoken \"%s\"\n", event->GetCloseCaptionToken());
		if (event->GetCloseCaptionType() != CChoreoEvent::CC_DISABLED && event->IsUsingCombinedFile())
			FilePrintf(out, inner, "cc_usingcombinedfile\n");
		if (event->IsCombinedUsingGenderToken())
			FilePrintf(out, inner, "cc_combinedusesgender\n");
		if (event->IsSuppressingCaptionAttenuation())
			FilePrintf(out, inner, "cc_noattenuate\n");
	}

	FilePrintf(out, level, "}\n");
}

// An unmarked channel is skipped with all its events, so a marked event is reached only if its
// channel and actor are marked too.
void CChoreoScene::FileSaveChannel(std::string& out, int level, CChoreoChannel* channel)
{
	if (!channel->IsMarkedForSave())
		return;
	FilePrintf(out, level, "channel \"%s\"\n", channel->GetName());
	FilePrintf(out, level, "{\n");
	for (int i = 0; i < channel->GetNumEvents(); ++i)
		FileSaveEvent(out, level + 1, channel->GetEvent(i));
	// Only the inactive state is written, after the events; a channel without this line is active.
	if (!channel->GetActive())
		FilePrintf(out, level + 1, "active \"0\"\n");
	FilePrintf(out, level, "}\n");
}

// Follows the same mark rule as channels, one level up. The closing brace is followed by a blank
// line that separates actors.
void CChoreoScene::FileSaveActor(std::string& out, int level, CChoreoActor* actor)
{
	if (!actor->IsMarkedForSave())
		return;
	FilePrintf(out, level, "actor \"%s\"\n", actor->GetName());
	FilePrintf(out, level, "{\n");
	for (int i = 0; i < actor->GetNumChannels(); ++i)
		FileSaveChannel(out, level + 1, actor->GetChannel(i));
	if (actor->GetMienwrightModelName()[0])
		FilePrintf(out, level + 1, "mienwrightmodel \"%s\"\n", actor->GetMienwrightModelName());
	if (!actor->GetActive())
		FilePrintf(out, level + 1, "active \"0\"\n");
	FilePrintf(out, level, "}\n\n");
}

// Uses the row layout of event_ramp under a different key. An empty ramp writes nothing, so no
// empty block appears.
void CChoreoScene::FileSaveSceneRamp(std::string& out, int level)
{
	if (m_SceneRamp.empty())
		return;
	FilePrintf(out, level, "scene_ramp\n");
	FilePrintf(out, level, "{\n");
	for (const CChoreoSample& sample : m_SceneRamp)
		FilePrintf(out, level + 1, "%.4f %.4f\n", sample.flTime, sample.flValue);
	FilePrintf(out, level, "}\n");
}

void CChoreoScene::FileSaveScaleSettings(std::string& out, int level)
{
	if (m_ScaleSettings.empty())
		return;
	FilePrintf(out, level, "scalesettings\n");
	FilePrintf(out, level, "{\n");
	// The value is cast to int to match %i, then quoted like the name.
	for (const auto& setting : m_ScaleSettings)
		FilePrintf(out, level + 1, "\"%s\" \"%i\"\n", setting.first.c_str(), (int)setting.second);
	FilePrintf(out, level, "}\n");
}

// Shared by the full save and the marked export. It neither clears out nor changes a mark; the
// caller prepares both.
void CChoreoScene::WriteMarked(std::string& out, bool settings)
{
	FilePrintf(out, 0, "// Choreo version 1\n");
	// Events without an actor belong to no channel block, so they go at the top level. The others
	// are left to the actor loop, which would otherwise write them a second time.
	for (CChoreoEvent* event : m_Events)
		if (!event->GetActor())
			FileSaveEvent(out, 0, event);
	for (CChoreoActor* actor : m_Actors)
		FileSaveActor(out, 0, actor);
	// A marked export ends here, with events and actors but none of the scene-wide settings.
	if (!settings)
		return;
	if (m_szMapname[0])
		FilePrintf(out, 0, "mapname \"%s\"\n", m_szMapname);
	FileSaveSceneRamp(out, 0);
	FileSaveScaleSettings(out, 0);
	FilePrintf(out, 0, "fps %i\n", (int)m_nSceneFPS);
	FilePrintf(out, 0, "snap %s\n", m_bUseFrameSnap ? "on" : "off");
}

void CChoreoScene::WriteToText(std::string& out)
{
	out.clear();
	// Marks must be set before writing, since the savers skip whatever is unmarked. They are not
	// restored afterwards, so an earlier selection for ExportMarkedToFile has to be made again.
	MarkForSaveAll(true);
	WriteMarked(out, true);
}

// The whole text is built in memory before the file is opened, and the result reports whether all
// of it was written.
bool CChoreoScene::SaveToFile(IFileSystem* filesystem, const char* filename)
{
	std::string text;
	WriteToText(text);
	return WriteTextFile(filesystem, filename, text);
}

// Uses the marks as they stand, so the caller selects events, channels and actors first.
bool CChoreoScene::ExportMarkedToFile(IFileSystem* filesystem, const char* filename)
{
	std::string text;
	WriteMarked(text, false);
	return WriteTextFile(filesystem, filename, text);
}

// Writes the events flat, without actor or channel blocks around them. An empty list leaves out
// empty, without even the header.
void CChoreoScene::ExportEventsToText(std::string& out, const std::vector<CChoreoEvent*>& events)
{
	out.clear();
	if (events.empty())
		return;
	FilePrintf(out, 0, "// Choreo version 1:  <%i> Exported Events\n", (int)events.size());
	// Only marked events that have an actor are taken, the reverse of the top-level loop in
	// WriteMarked.
	for (CChoreoEvent* event : events)
		if (event->GetActor() && event->IsMarkedForSave())
			FileSaveEvent(out, 0, event);
}

void CChoreoScene::ExportEvents(IFileSystem* filesystem, const char* filename, const std::vector<CChoreoEvent*>& events)
{
	// Returning early means no file is opened for an empty list.
	if (events.empty())
		return;
	std::string text;
	ExportEventsToText(text, events);
	WriteTextFile(filesystem, filename, text);
}

// ---- console print ----------------------------------------------------------

void CChoreoScene::PrintEvent(int level, CChoreoEvent* event)
{
	// A short form of the saved block: name, time and parameters, without ramps, tags or flags.
	ChoreoPrintf(level, "event %s \"%s\"\n", CChoreoEvent::NameForType(event->GetType()), event->GetName());
	ChoreoPrintf(level, "{\n");
	ChoreoPrintf(level + 1, "time %f %f\n", event->GetStartTime(), event->GetEndTime());
	ChoreoPrintf(level + 1, "param \"%s\"\n", event->GetParameters());
	if (event->GetParameters2()[0])
		ChoreoPrintf(level + 1, "param2 \"%s\"\n", event->GetParameters2());
	ChoreoPrintf(level, "}\n");
}

// Printing ignores the save marks, so unmarked channels and events show up as well.
void CChoreoScene::PrintChannel(int level, CChoreoChannel* channel)
{
	ChoreoPrintf(level, "channel \"%s\"\n", channel->GetName());
	ChoreoPrintf(level, "{\n");
	for (int i = 0; i < channel->GetNumEvents(); ++i)
		PrintEvent(level + 1, channel->GetEvent(i));
	ChoreoPrintf(level, "}\n");
}

void CChoreoScene::PrintActor(int level, CChoreoActor* actor)
{
	ChoreoPrintf(level, "actor \"%s\"\n", actor->GetName());
	ChoreoPrintf(level, "{\n");
	for (int i = 0; i < actor->GetNumChannels(); ++i)
		PrintChannel(level + 1, actor->GetChannel(i));
	ChoreoPrintf(level, "}\n\n");
}

// Walks the scene in the order WriteMarked uses, actorless events first, but sends it to
// ChoreoPrintf and leaves out the scene settings.
void CChoreoScene::Print()
{
	for (CChoreoEvent* event : m_Events)
		if (!event->GetActor())
			PrintEvent(0, event);
	for (CChoreoActor* actor : m_Actors)
		PrintActor(0, actor);
}
