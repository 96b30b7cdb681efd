#include "client/panex/tooltip.h"

#include <cstring>

#include "client/panex/toolkit.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
Tooltip::Tooltip(const char* text) { SetText(text); }

void Tooltip::SetText(const char* text)
{
	if (!text)
		text = "";
	int length = static_cast<int>(strlen(text));
	m_Text.SetCount(length + 1);
	memcpy(m_Text.Base(), text, static_cast<size_t>(length) + 1);
}

void Tooltip::ResetDelay()
{
	if (ISystem* system = GetSystem())
		m_nShowTime = system->GetTimeMillis() + m_nDelay;
}

void Tooltip::ShowTooltip(Panel* currentPanel) { m_bVisibleRequested = true; }

void Tooltip::HideTooltip() { m_bVisibleRequested = false; }
} // namespace panex
