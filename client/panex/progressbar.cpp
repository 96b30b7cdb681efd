// The progress bar, its time-remaining text, and the divider.
#include "client/panex/progressbar.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// Models a progress fraction, paints it as whole segments, and estimates time left as localised
// text. SetProgress and the dialog variable path clamp the fraction before storing it, while
// ApplySettings stores it as read, so CountFilledSegments clamps once more before PaintBackground
// draws that many blocks. BuildTimeRemainingText stands apart from the bar: it works only on its
// arguments and the localiser. Divider is a thin panel that gets its look from a scheme border.
float ClampProgress(float progress)
{
	if (!(progress > 0.0f)) // NaN too
		return 0.0f;
	return progress > 1.0f ? 1.0f : progress;
}
} // namespace

void ProgressBar::DeclareMessages(PanelMessageMapBuilder<ProgressBar>& map)
{
	map.Add<&ProgressBar::SetProgress>("SetProgress", "progress");
	map.Add<&ProgressBar::OnDialogVariablesChanged>("DialogVariables");
}

ProgressBar::ProgressBar(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_flProgress(0.0f), m_iSegmentGap(4), m_iSegmentWidth(8), m_iBarInset(4)
{
	RegisterPanelClass<ProgressBar>();
}

void ProgressBar::SetProgress(float progress)
{
	// The comparison is with the stored value, before clamping. NaN equals nothing, so it always
	// goes on to the clamp and is stored as 0.
	if (progress == m_flProgress)
		return;
	m_flProgress = ClampProgress(progress);
	Repaint();
}

void ProgressBar::SetSegmentSize(int gap, int width)
{
	m_iSegmentGap = gap;
	m_iSegmentWidth = width;
}

void ProgressBar::OnDialogVariablesChanged(KeyValues* variables)
{
	// The default of -1 tells a missing variable from a real 0, so an update without this variable
	// leaves the bar as it was. A value of 45 becomes 0.45, and one of 250 becomes 2.5, which
	// SetProgress clamps to 1.
	if (m_pszDialogVar.empty() || !variables)
		return;
	const int value = variables->GetInt(m_pszDialogVar.c_str(), -1);
	if (value >= 0)
		SetProgress(static_cast<float>(value) * 0.01f);
}

int ProgressBar::CountFilledSegments()
{
	// A place is one gap plus one segment, summed in 64 bits so that large settings cannot
	// overflow. A sum of zero or less would break the division below and counts as no segments.
	// With gap 4, segment 8 and width 100 there are 8 places; progress 0.6 gives 4.8, cut to 4
	// filled.
	const long long place = static_cast<long long>(m_iSegmentGap) + m_iSegmentWidth;
	if (place <= 0)
		return 0;
	const long long places = GetWide() / place;
	// The layout's value is clamped here too: it is stored as read.
	return static_cast<int>(static_cast<float>(places) * ClampProgress(m_flProgress));
}

void ProgressBar::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetFgColor(GetSchemeColor("ProgressBar.FgColor", scheme));
	SetBgColor(GetSchemeColor("ProgressBar.BgColor", scheme));
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
}

void ProgressBar::ApplySettings(KeyValues* inResourceData)
{
	m_flProgress = inResourceData->GetFloat("progress", 0.0f);
	// A layout without "variable" keeps the name already held, whereas a missing "progress" puts
	// the fraction back to 0.
	const char* variable = inResourceData->GetString("variable", "");
	if (*variable)
		m_pszDialogVar = variable;
	Panel::ApplySettings(inResourceData);
}

void ProgressBar::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	outResourceData->SetFloat("progress", m_flProgress);
	if (!m_pszDialogVar.empty())
		outResourceData->SetString("variable", m_pszDialogVar.c_str());
}

const char* ProgressBar::GetDescription()
{
	// One buffer serves every ProgressBar, so the returned text holds only until the next call.
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string progress, string variable", Panel::GetDescription());
	return description;
}

void ProgressBar::PaintBackground()
{
	int wide, tall;
	GetSize(wide, tall);
	ISurface* surface = GetSurface();
	surface->SetDrawColor(GetBgColor());
	surface->FillRect(0, 0, wide, tall);

	const int segments = CountFilledSegments();
	surface->SetDrawColor(GetFgColor());
	// Each segment is preceded by its gap: with the default sizes they span 4 to 12, 16 to 24, and
	// so on. The 64-bit position matches the sum in CountFilledSegments.
	long long x = 0;
	for (int i = 0; i < segments; ++i)
	{
		x += m_iSegmentGap;
		surface->FillRect(static_cast<int>(x), m_iBarInset, static_cast<int>(x + m_iSegmentWidth), tall - m_iBarInset);
		x += m_iSegmentWidth;
	}
}

bool BuildTimeRemainingText(char16_t* output, int outputSizeBytes, float startTime, float currentTime,
							float currentProgress, float lastProgressUpdateTime, bool addRemainingSuffix)
{
	(void)currentTime; // the estimate rests on the last update alone
	if (!output || outputSizeBytes < static_cast<int>(sizeof(char16_t)))
		return false;
	// Emptied before any estimate is tried, so each later false return leaves a terminated, empty
	// text.
	output[0] = 0;
	const float elapsed = lastProgressUpdateTime - startTime;
	if (!std::isfinite(currentProgress) || !(currentProgress > 0.0f) || !std::isfinite(elapsed) || !(elapsed > 0.0f))
		return false;
	// Assumes the rate so far holds. Start 10, last update 40 and progress 0.25 give 30 seconds
	// elapsed, 120 in total and so 90 remaining, shown as 1 minute 30. Progress of 1 or more
	// leaves nothing remaining and ends in false.
	const float remaining = elapsed / currentProgress - elapsed;
	// An estimate past the int range (or infinite) is capped there.
	int seconds = 0;
	// This is the largest float below 2^31, so any smaller value survives the cast to int.
	if (remaining >= 2147483520.0f)
		seconds = INT_MAX;
	else if (remaining > 0.0f)
		seconds = static_cast<int>(remaining);
	// A remainder under one second is shown as 1 instead of being dropped as nothing to show.
	if (seconds == 0 && remaining > 0.0f)
		seconds = 1;
	int minutes = 0;
	if (seconds >= 60)
	{
		minutes = seconds / 60;
		seconds -= 60 * minutes;
	}
	if (minutes == 0 && seconds == 0)
		return false;

	ILocalize* localize = GetLocalize();
	char number[16];
	char16_t minutesText[16], secondsText[16];
	snprintf(number, sizeof(number), "%d", minutes);
	localize->ConvertNarrowToWide(number, minutesText, sizeof(minutesText));
	snprintf(number, sizeof(number), "%d", seconds);
	localize->ConvertNarrowToWide(number, secondsText, sizeof(secondsText));

	const char* token;
	if (minutes > 0)
		token = minutes == 1 ? (seconds == 1 ? "#panex_TimeLeftMinuteSecond" : "#panex_TimeLeftMinuteSeconds")
							 : (seconds == 1 ? "#panex_TimeLeftMinutesSecond" : "#panex_TimeLeftMinutesSeconds");
	else
		token = seconds == 1 ? "#panex_TimeLeftSecond" : "#panex_TimeLeftSeconds";
	char tokenName[64];
	// Skips the token's leading '#', as the lookup by name is made without it. The longest result
	// is 37 characters, well within the buffer.
	snprintf(tokenName, sizeof(tokenName), "%s%s", token + 1, addRemainingSuffix ? "Remaining" : "");

	KeyValues* arguments = new KeyValues("TimeLeft");
	// The argument numbering follows the token: seconds are "s2" beside minutes but "s1" alone,
	// and the localised strings must use them the same way.
	if (minutes > 0)
	{
		arguments->SetWString("s1", minutesText);
		arguments->SetWString("s2", secondsText);
	}
	else
		arguments->SetWString("s1", secondsText);
	localize->ConstructString(output, outputSizeBytes, localize->FindIndex(tokenName), arguments);
	arguments->deleteThis();
	return true;
}

// ---- Divider

Divider::Divider(Panel* parent, const char* panelName) : Panel(parent, panelName)
{
	RegisterPanelClass<Divider>();
	SetSize(128, 2);
}

void Divider::ApplySchemeSettings(ISchemeData* scheme)
{
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
	Panel::ApplySchemeSettings(scheme);
}
} // namespace panex
